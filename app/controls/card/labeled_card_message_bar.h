#pragma once

// The cards' transient message bars: each message shows for 2 s and is then
// gone; a message that comes while another shows waits behind it. Unlike the
// app alert, which replaces the bar on screen, nothing here is dropped.
#include "app/controls/dialogs/app_alert.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

namespace velto {

class LabeledCardMessageBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2000;

    // The queue of `context`'s window, made on first use; null without one.
    static LabeledCardMessageBar* of(QWidget* context);
    // Queues `message` in `context`'s window.
    static void show(QWidget* context, const QString& message, AppAlertTone tone = AppAlertTone::success);

    void enqueue(const QString& message, AppAlertTone tone);
    // The bar on screen, or null.
    AppAlertBar* currentBar() const { return m_bar; }
    // Messages waiting behind the one on screen.
    int waiting() const { return int(m_waiting.size()); }
    // Null puts the default QTimer back.
    void setTimer(std::unique_ptr<AlertTimer> timer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Message {
        QString text;
        AppAlertTone tone;
    };

    explicit LabeledCardMessageBar(QWidget* window);
    void showNext();
    void placeBar();

    QWidget* m_window;
    QPointer<AppAlertBar> m_bar;
    std::deque<Message> m_waiting;
    std::unique_ptr<AlertTimer> m_timer;
};

} // namespace velto
