#pragma once

// The transient alert: a short message in a floating bar at the bottom of the
// window that goes away by itself. A newer alert replaces the one on screen
// at once; alerts never queue.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace velto {

enum class AppAlertTone { success, error };

// How long a bar of the tone stays on screen: 2.6 s or 4.2 s.
int appAlertDurationMs(AppAlertTone tone);

// Shows `message` above everything in `context`'s window and returns at once.
// Without a window (a null context) nothing is shown.
void showAppAlert(QWidget* context, const QString& message, AppAlertTone tone = AppAlertTone::success);

// Hides a bar once its time is up. The host owns one; tests put in a manual
// one instead of waiting seconds.
class AlertTimer {
public:
    virtual ~AlertTimer() = default;
    // Runs `expired` once, `ms` from now, replacing anything started before.
    virtual void start(int ms, std::function<void()> expired) = 0;
    virtual void stop() = 0;
};

// The floating bar.
class AppAlertBar : public QWidget {
    Q_OBJECT
public:
    AppAlertBar(const QString& message, AppAlertTone tone, QWidget* parent);

    const QString& message() const { return m_message; }
    AppAlertTone tone() const { return m_tone; }
    // The message as painted: at most three lines, the third ending with an
    // ellipsis when the text is longer.
    QStringList visibleLines() const;

    // The bar's height for the given width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(int textWidth) const;
    int textWidthFor(int barWidth) const;

    QString m_message;
    AppAlertTone m_tone;
};

// One per window: shows at most one bar, laid over the bottom of the window.
class AppAlertHost : public QObject {
    Q_OBJECT
public:
    // The host of `context`'s window, made on first use; null without a window.
    static AppAlertHost* of(QWidget* context);

    void show(const QString& message, AppAlertTone tone);
    // The bar on screen, or null.
    AppAlertBar* currentBar() const { return m_bar; }
    // Null puts the default QTimer back.
    void setTimer(std::unique_ptr<AlertTimer> timer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppAlertHost(QWidget* window);
    void hideBar();
    void placeBar();

    QWidget* m_window;
    QPointer<AppAlertBar> m_bar;
    std::unique_ptr<AlertTimer> m_timer;
};

} // namespace velto
