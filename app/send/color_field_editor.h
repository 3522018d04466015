#pragma once

#include <QWidget>

namespace velto {

// What is left where the colour field's own frame stood: the field is now
// painted and dragged on send 1's shape canvas, so this holds nothing and
// takes no room. Kept only for the places that still build it.
class ColorFieldEditor : public QWidget {
    Q_OBJECT
public:
    explicit ColorFieldEditor(QWidget* parent = nullptr);
};

} // namespace velto
