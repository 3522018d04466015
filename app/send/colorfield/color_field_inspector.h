#pragma once

#include "app/controls/common/tap_button.h"
#include "app/controls/layout/placing_widget.h"

#include <QSpacerItem>
#include <QWidget>

#include <array>
#include <functional>

namespace velto {

class ColorFieldState;

// A small button of the field's header: a mode ("Falloff", "Fill") drawn in
// the accent colour while current, or the grey "Clear" caption.
class ColorFieldButton : public TapButton {
    Q_OBJECT
public:
    enum class Look { mode, caption };

    ColorFieldButton(const QString& label, Look look, QWidget* parent = nullptr);

    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_current = false;
};

// One labelled fader of the inspector, 22 px high; the shown value is held
// inside its range. The hue fader's track runs through the hues.
class ColorFieldSlider : public QWidget {
    Q_OBJECT
public:
    ColorFieldSlider(QString label, double min, double max, bool hueTrack, std::function<void(double)> onChanged,
                     QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    const QString& label() const { return m_label; }
    // The value at a position along the track, in the slider's coordinates.
    double valueAt(double x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF track() const;

    QString m_label;
    double m_min;
    double m_max;
    bool m_hue;
    double m_value = 0;
    std::function<void(double)> m_onChanged;
};

// The header of the field: the two mode buttons and, while there are
// points, "Clear".
class ColorFieldHeader : public QWidget {
    Q_OBJECT
public:
    explicit ColorFieldHeader(ColorFieldState* state, QWidget* parent = nullptr);

    ColorFieldButton* falloffButton() const { return m_falloff; }
    ColorFieldButton* fillButton() const { return m_fill; }
    ColorFieldButton* clearButton() const { return m_clear; }
    // The room before "Clear", u on the canvas.
    void setClearGap(int gap);
    void refresh();

private:
    ColorFieldState* m_state;
    ColorFieldButton* m_falloff;
    ColorFieldButton* m_fill;
    ColorFieldButton* m_clear;
    QSpacerItem* m_clearGap;
    int m_gap = 12;
};

// The selected point's row: its colour, "Point <n>", the "Colour", "Amount"
// and "Falloff" faders, and a delete button. Hidden without a selection.
class ColorFieldInspector : public PlacingWidget {
    Q_OBJECT
public:
    explicit ColorFieldInspector(ColorFieldState* state, QWidget* parent = nullptr);

    const std::array<ColorFieldSlider*, 3>& sliders() const { return m_sliders; }
    TapButton* deleteButton() const { return m_delete; }
    QString title() const;
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    double gap() const;

    ColorFieldState* m_state;
    std::array<ColorFieldSlider*, 3> m_sliders{};
    TapButton* m_delete;
};

} // namespace velto
