#pragma once

// The window's one host for transient bars at its bottom edge: the alerts
// and the cards' message bars. It shows one bar at a time, so two bars never
// stand over each other. A bar either replaces the one on screen at once or
// waits its turn behind it.
#include "app/controls/dialogs/app_alert_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace velto {

// Hides a bar once its time is up. The host owns one; tests put in a manual
// one instead of waiting seconds.
class AlertTimer {
public:
    virtual ~AlertTimer() = default;
    // Runs `expired` once, `ms` from now, replacing anything started before.
    virtual void start(int ms, std::function<void()> expired) = 0;
    virtual void stop() = 0;
};

enum class BarPolicy {
    // Takes the screen at once. A waiting bar it cuts short goes back to the
    // front of the line, so nothing that queued is lost.
    replace,
    // Shows when every bar before it has had its time.
    queue,
};

struct BarRequest {
    QString message;
    AppAlertTone tone = AppAlertTone::success;
    BarPolicy policy = BarPolicy::replace;
    int durationMs = 0;
    // 0: the box spans the window less the insets; else it is centred and at
    // most this wide.
    int maxBoxWidth = 0;
    QString objectName = {};
};

class BottomBarHost : public QObject {
    Q_OBJECT
public:
    // The host of `context`'s window, made on first use; null without a window.
    static BottomBarHost* of(QWidget* context);

    void show(const BarRequest& request);
    // The bar on screen, or null.
    AppAlertBar* currentBar() const { return m_bar; }
    // Bars waiting behind the one on screen.
    int waiting() const { return int(m_waiting.size()); }
    // Null puts the default QTimer back.
    void setTimer(std::unique_ptr<AlertTimer> timer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BottomBarHost(QWidget* window);
    void present(const BarRequest& request);
    void hideBar();
    void showNext();
    void placeBar();

    QWidget* m_window;
    QPointer<AppAlertBar> m_bar;
    BarRequest m_shown;
    std::deque<BarRequest> m_waiting;
    std::unique_ptr<AlertTimer> m_timer;
};

} // namespace velto
