#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace velto {

// A knob's value text split for display: sign and significant rest in the
// value colour, the padding zeros between them dimmed.
struct ValueTextParts {
    QString sign;
    QString zeros;
    QString rest;
};

// The zeros never take the last character, and stop before a "0" that is
// followed by "." so that 0.50 keeps its leading 0 bright.
ValueTextParts splitValueText(const QString& text);

// The monospaced face of the value text at the given pixel size.
QFont knobValueFont(double pixelSize);

// The value text right-aligned in `content` and centred on its height: sign
// and rest amber while a snap point holds the value, else light grey; the
// padding zeros dim.
void paintKnobValueText(QPainter& painter, const QRectF& content, const QString& text, const QFont& font,
                        bool snapCaptured);

} // namespace velto
