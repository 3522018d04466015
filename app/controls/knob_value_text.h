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

// The value text at the centre of `square`, right-aligned in a box as wide as
// its characters; amber while a snap point holds the value.
void paintKnobValueText(QPainter& painter, const QRectF& square, const QString& text, double fontSize,
                        bool snapCaptured);

} // namespace velto
