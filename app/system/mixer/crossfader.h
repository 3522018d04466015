#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velto {

class NeumorphicSlider;
class NetworkClock;
class NetworkTimer;

// The steps of an automatic crossfade: one second from `from` to `to` on a
// quadratic ease-in-out, at most one value per 33 ms and the end value
// twice.
struct AutoFade {
    static constexpr std::chrono::microseconds kMinStep{33000};
    static constexpr std::chrono::microseconds kDuration{1000000};

    double from = 0;
    double to = 0;
    bool running = false;
    std::chrono::microseconds lastTick{0};

    void start(double fromValue, double target);
    // The values to report for a frame `elapsed` after the start; none when
    // the frame comes too soon after the last applied one.
    std::vector<double> tick(std::chrono::microseconds elapsed);
    static double ease(double t);
};

// A row's crossfader: "A" and its AUTO button (to 0), the slider, "B" and
// its AUTO button (to 1). Every value the user or a fade makes goes to
// onChanged; the owner decides and hands back the value in force with
// setValue, which the thumb shows once no pointer holds it.
class Crossfader : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::microseconds kFrame{16667};

    struct Config {
        double value = 0.5;
        std::function<void(double)> onChanged;
        // Asked with the target of a fade; true refuses it.
        std::function<bool(double)> guard;
    };

    explicit Crossfader(Config config, QWidget* parent = nullptr);
    ~Crossfader() override;

    double value() const { return m_value; }
    void setValue(double value);
    NeumorphicSlider* slider() const { return m_slider; }
    // The AUTO button toward 0 (A) or 1 (B).
    QWidget* autoButton(double target) const;
    bool isFading() const { return m_fade.running; }

    void startAuto(double target);
    void stopAuto();
    // The frame clock; null is the one its root shares. Tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

protected:
    bool event(QEvent* event) override;

private:
    void onTick();
    void onSliderChanged(double v);
    void applyTokens();
    void showValue();

    Config m_config;
    double m_value;
    NeumorphicSlider* m_slider;
    QWidget* m_autoA;
    QWidget* m_autoB;
    QWidget* m_labelA;
    QWidget* m_labelB;
    AutoFade m_fade;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_ticker;
    std::chrono::microseconds m_startedAt{0};
};

} // namespace velto
