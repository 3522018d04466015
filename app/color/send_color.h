#pragma once

#include "app/controls/layout/placing_widget.h"

#include <QString>

#include <array>
#include <optional>

namespace velto {

class GradeWheels;
class GridRow;
class LUTEditor;
class OscRotaryKnob;
class Panel;

// The body of a video path's "Color" card: the "Global" panel with the
// brightness, contrast, saturation and hue knobs (under "color/<key>" of
// the enclosing path), the grade wheels below it when grading is on, and
// the curves editor on the right under "color/lut".
class SendColor : public PlacingWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 400;
    static constexpr int kMaxHeight = 700;

    // Grading needs a grade base; without one no grade wheels are built.
    explicit SendColor(bool grading = false, std::optional<QString> gradeBase = std::nullopt,
                       QWidget* parent = nullptr);

    // Shows or removes the grade wheels; the four knobs stay as they are.
    void setGrading(bool grading, std::optional<QString> gradeBase = std::nullopt);
    bool grading() const { return m_grading; }
    const std::optional<QString>& gradeBase() const { return m_gradeBase; }

    // Brightness, contrast, saturation, hue.
    const std::array<OscRotaryKnob*, 4>& knobs() const { return m_knobs; }
    Panel* globalPanel() const { return m_global; }
    // Null while grading is off.
    GradeWheels* gradeWheels() const { return m_gradeWheels; }
    // The curves editor under "color/lut", with the grade handles while the
    // grade wheels are shown, and the OKLCH picker in its region dialog.
    LUTEditor* lutEditor() const { return m_lutEditor; }

    // 0.45 of the width, between 400 and 700; an unbounded width gets 700.
    [[nodiscard]] static int bodyHeight(double availableWidth);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return bodyHeight(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void place() override;

private:
    void applyTokens();

    bool m_grading = false;
    std::optional<QString> m_gradeBase;
    std::array<OscRotaryKnob*, 4> m_knobs{};
    Panel* m_global = nullptr;
    QWidget* m_leftColumn = nullptr;
    GradeWheels* m_gradeWheels = nullptr;
    LUTEditor* m_lutEditor = nullptr;
    GridRow* m_row = nullptr;
};

} // namespace velto
