#pragma once

#include <QWidget>

namespace velto {

// The field's parameters on the device, send 1's "Color Field" tab: the
// on/off toggle, the basis and eleven whole-number knobs in a grid four
// wide, bound below "color/field/" of the page's path.
class ColorFieldPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColorFieldPanel(QWidget* parent = nullptr);
};

} // namespace velto
