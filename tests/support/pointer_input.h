#pragma once

// Left-button mouse input sent straight to a widget, in the order and with
// the button states Qt's own delivery uses, at sub-pixel positions (QTest's
// mouse functions take whole pixels). Every suite whose control reacts to
// double taps drives it through doubleTap(), so none can rely on an event
// Qt never sends.
#include <QEvent>
#include <QString>
#include <QPointF>
#include <Qt>

class QWidget;

namespace velto::test {

// One event at `local` in `target`'s coordinates: the window and screen
// positions follow from where the widget sits. A move carries the held
// left button; a release carries no buttons.
void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::KeyboardModifiers modifiers = {});

// A move with no button held: the pointer passing over `target`.
void hover(QWidget* target, QPointF local);
// A press or release of another `button` while `held` are down (a release
// leaves `held` down), as when a second button is pressed during a left drag.
void sendOtherButton(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
                     Qt::MouseButtons held);

void press(QWidget* target, QPointF local);
void release(QWidget* target, QPointF local);
// A press and its release.
void tap(QWidget* target, QPointF local);
// What Qt delivers for a double click: press, release, double-click,
// release. The second press arrives as the double-click alone.
void doubleTap(QWidget* target, QPointF local);
// A press and its release with `between` in the middle: "deactivate", the
// window hears that another window took the activation; "disable", `area`
// is disabled and enabled again; anything else, nothing.
void tapWith(QWidget* target, QPointF local, const QString& between, QWidget* area);
// The columns "between" and "taps" of a tapWith() table and its rows, each
// name starting with `prefix`: the plain tap, and the two that take the
// press away.
void addTapWithRows(const QString& prefix = {});

// Scrolls every area that holds `w` until `w` is in view, as a user scrolls
// to it before a click through the window reaches it.
void scrollIntoView(QWidget* w);

} // namespace velto::test
