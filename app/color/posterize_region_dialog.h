#pragma once

// The dialog of one posterize region: its colour, its pattern and the
// zebra stripes shared by all regions. It keeps nothing itself: every
// change goes to the owner at once.
#include <QDialog>

#include <functional>

namespace velto {

class RotaryKnob;
template <class T>
class NeumorphicDropdown;

// Makes the colour picker shown at the top of the dialog, starting at
// `initial` (0xRRGGBB) and calling `onChange` with each new colour.
using RegionColorPickerFactory =
    std::function<QWidget*(int initial, std::function<void(int rgb)> onChange, QWidget* parent)>;

struct RegionDialogSetup {
    int region = 0;
    int color = 0xFFFFFF;
    int type = 7;
    int zebraWidth = 2;
    int zebraRepeat = 10;
    RegionColorPickerFactory colorPicker;
    std::function<void(int rgb)> onColor;
    std::function<void(int type)> onType;
    std::function<void(int width)> onZebraWidth;
    std::function<void(int repeat)> onZebraRepeat;
};

class PosterizeRegionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 300;
    static constexpr double kDisabledOpacity = 0.35;

    PosterizeRegionDialog(RegionDialogSetup setup, QWidget* parent);

    // Types in the order the menu lists them, and their names.
    static const QList<int>& patternOrder();
    static QString patternName(int type);

    int type() const { return m_type; }
    RotaryKnob* widthKnob() const { return m_width; }
    RotaryKnob* repeatKnob() const { return m_repeat; }
    NeumorphicDropdown<int>* patternDropdown() const { return m_pattern; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setType(int type);
    void refreshKnobs();

    RegionDialogSetup m_setup;
    int m_type;
    int m_color;
    QWidget* m_swatch = nullptr;
    NeumorphicDropdown<int>* m_pattern;
    RotaryKnob* m_width;
    RotaryKnob* m_repeat;
};

} // namespace velto
