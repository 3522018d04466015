#pragma once

#include <QObject>

// Marks a widget class that paints nothing of its own (a box that only
// places or names its children), so that a control inside it may paint the
// surface below in its place. Only the class that declares it counts: a
// subclass that paints, and declares Q_OBJECT, is never taken for one.
#define VELTO_PAINTS_NOTHING Q_CLASSINFO("paintsNothing", "true")
