#pragma once

#include "app/controls/common/palette.h"

#include <QColor>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace velto {

class AppButton;
class NeumorphicSlider;
class OklchColorPicker;

// The editor of one palette entry: its colour, its opacity and the copper
// mark. Every change goes to the owner at once; "Done" closes it.
class PaletteEntryDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb kCopperAccent = palette::kCopper;
    static constexpr int kPickerSide = 150;
    static constexpr int kContentWidth = 300;

    struct Hooks {
        std::function<void(const QColor&, int alpha)> onEdit;
        std::function<void()> onCopper;
        std::function<bool()> isCopper;
    };

    PaletteEntryDialog(int entry, QColor colour, int alpha, Hooks hooks, QWidget* parent = nullptr);

    int entry() const { return m_entry; }
    QColor workingColour() const { return m_colour; }
    int workingAlpha() const { return m_alpha; }
    OklchColorPicker* picker() const { return m_picker; }
    NeumorphicSlider* slider() const { return m_slider; }
    AppButton* copperButton() const { return m_copper; }
    QLabel* percentLabel() const { return m_percent; }
    QPushButton* doneButton() const { return m_done; }

    // What the picker and the slider report.
    void pickColour(const QColor& colour);
    void slideAlpha(double value);
    void pressCopper();

    // The opacity as a whole percentage.
    [[nodiscard]] static int percentOf(int alpha);

private:
    void refresh();

    int m_entry;
    QColor m_colour;
    int m_alpha;
    Hooks m_hooks;
    OklchColorPicker* m_picker;
    NeumorphicSlider* m_slider;
    QLabel* m_percent;
    AppButton* m_copper;
    QPushButton* m_done;
};

} // namespace velto
