#pragma once

// What the return input's ADC panels share: they talk to the device on
// absolute addresses of their own, keep the values themselves, and use their
// knobs and checkboxes only to show values and hear the user.
#include "app/controls/knob/knob_spec.h"
#include "app/controls/text/text_style.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace velto {

class OscBinding;
class OscCheckbox;

namespace adc {

// The knobs' size and the checkboxes' share of it.
inline constexpr double kKnobUnits = 4;
inline constexpr double kCheckboxShare = 0.42;

// A device argument as a number: whole numbers, and reals that are finite
// and within the whole-number range; anything else is none.
[[nodiscard]] std::optional<double> number(const OscArg& arg);
// The same, truncated toward zero.
[[nodiscard]] std::optional<int> truncated(const OscArg& arg);
// The first `count` arguments, truncated; none when there are fewer or one
// of them is not a number.
[[nodiscard]] std::optional<QList<int>> truncatedList(const OscArgs& args, int count);
// roundedInt32 clamped into [min, max]; min where there is no int32.
[[nodiscard]] int roundedInto(double v, int min, int max);

} // namespace adc

// A line of text in the grid's label or caption style, or at a fixed size,
// following the tokens above it.
class AdcText : public QWidget {
    Q_OBJECT
public:
    enum class Style { label, caption, fixed14 };

    AdcText(QString text, Style style, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setGrey(bool grey);
    bool isGrey() const { return m_grey; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle textStyle() const;

    QString m_text;
    Style m_style;
    bool m_grey = false;
};

// Draws `target` and its children as if at an opacity: a veil of the panel's
// colour over them that lets the pointer through. (A graphics effect would
// do the same, but is lost where the page scrolls under an offscreen render.)
class AdcVeil : public QWidget {
    Q_OBJECT
public:
    // Made last, above the target's other children.
    explicit AdcVeil(QWidget* target);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity = 1.0;
};

class AdcPanel : public QWidget {
    Q_OBJECT
public:
    explicit AdcPanel(QWidget* parent = nullptr);
    ~AdcPanel() override;

protected:
    // Registers the address and listens there until the panel goes.
    void listen(const QString& address, OscListener listener);
    // The same for a value that is the first argument, truncated; a message
    // without a number there is ignored.
    void listenWhole(const QString& address, std::function<void(int)> take);
    // Sends to the device (refused while not connected) and echoes locally,
    // which also reaches the panel's own listener.
    void send(const QString& address, const OscArgs& args);

    // The knob `spec` describes, at the panel's knob size and following it,
    // with no address of its own and sending nothing: its changes go to
    // `spec.onChanged`, and the panel sends.
    OscRotaryKnob* makeKnob(KnobSpec spec);
    // A checkbox without binding, reporting taps to `onChanged`.
    OscCheckbox* makeCheckbox(bool value, std::function<void(bool)> onChanged);
    // Shows `value` on the checkbox without telling anyone.
    static void showChecked(OscCheckbox* box, bool value);

    bool event(QEvent* event) override;

private:
    void applyTokens();

    OscBinding* m_sender;
    QList<OscRotaryKnob*> m_knobs;
    QList<OscCheckbox*> m_checkboxes;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
