#pragma once

#include "app/link/osc_path_segment.h"

#include "app/controls/common/tap_button.h"

#include <QWidget>

#include <functional>

namespace velto {

class CscWheels;
class OscCheckbox;
class OscRotaryKnob;
class UnitColumnLayout;

// A register control's cell, as wide as a knob: 4u, or 55 px without grid
// tokens.
class DacCell : public OscPathSegment {
    Q_OBJECT
public:
    static constexpr double kUnits = 4;
    static constexpr double kWithoutTokens = 55;

    DacCell(const QString& key, QWidget* control, QWidget* parent = nullptr);

    // The side of a knob, the width of a cell.
    [[nodiscard]] static double sideFor(const QWidget* context);

protected:
    bool event(QEvent* event) override;
    virtual void followTokens() {}
};

// One register bit: its label (at most two lines, in a box two lines high)
// above an OscCheckbox of 22 px, 0.5u below it.
class DacToggle : public DacCell {
    Q_OBJECT
public:
    DacToggle(const QString& label, const QString& key, QWidget* parent = nullptr);

    OscCheckbox* checkbox() const { return m_box; }
    const QString& label() const { return m_label; }

protected:
    void followTokens() override;

private:
    class Face;

    QString m_label;
    OscCheckbox* m_box;
    Face* m_face;
};

struct DacKnobSpec {
    QString label;
    QString key;
    double min = 0;
    double max = 1;
    double initial = 0;
    bool bipolar = false;
    int precision = 2;  // 0: integer, "%.0f"
    bool readOnly = false;
    bool hasDefault = true;  // a long press restores `initial`
};

// A register knob: it sends on every change (int32 at precision 0, else
// float32). A read-only knob takes no pointer input and only follows.
class DacKnob : public DacCell {
    Q_OBJECT
public:
    explicit DacKnob(const DacKnobSpec& spec, QWidget* parent = nullptr);

    OscRotaryKnob* knob() const { return m_knob; }
    bool isReadOnly() const { return m_readOnly; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void followTokens() override;

private:
    OscRotaryKnob* m_knob;
    bool m_readOnly;
};

// The outlined "Line Types" button and, while expanded, the table it
// builds: the table is made anew on every expand and dropped on collapse,
// so its controls bind again and show what the registry holds.
class LineTypeExpander : public QWidget {
    Q_OBJECT
public:
    explicit LineTypeExpander(std::function<QWidget*()> buildTable, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    TapButton* button() const { return m_button; }
    // Null while collapsed.
    QWidget* table() const { return m_table; }

private:
    std::function<QWidget*()> m_build;
    bool m_expanded = false;
    TapButton* m_button;
    QWidget* m_table = nullptr;
    UnitColumnLayout* m_layout;
};

// The "DAC" card's body: the register controls of one send's video DAC in
// seven panels, bound below the path above it ("dac/<n>"). It keeps no
// register values itself; every control sends what the user sets and
// follows the device.
class DacParameters : public QWidget {
    Q_OBJECT
public:
    explicit DacParameters(QWidget* parent = nullptr);

    CscWheels* wheels() const { return m_wheels; }
    LineTypeExpander* lineTypes() const { return m_lineTypes; }

    // `control`, with the key's help text attached when there is one.
    static QWidget* tip(const QString& key, QWidget* control);
    // The sixteen breakpoint rows of DTG2.
    static QWidget* buildLineTypeTable();

private:
    CscWheels* m_wheels = nullptr;
    LineTypeExpander* m_lineTypes = nullptr;
};

} // namespace velto
