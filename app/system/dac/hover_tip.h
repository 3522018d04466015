#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QWidget;

namespace velto {

class NetworkClock;
class NetworkTimer;

// A help text that shows beside a control once the pointer has rested on it
// for kDelayMs, and goes when the pointer leaves or presses. The tip belongs
// to the control and goes with it.
class HoverTip : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 400;

    // Attaches a tip to `control` (a second call replaces the text).
    static HoverTip* attach(QWidget* control, const QString& text);
    // The tip on `control`, or null.
    static HoverTip* of(const QWidget* control);

    ~HoverTip() override;

    const QString& text() const { return m_text; }
    bool isShowing() const;
    // The bubble while it shows, else null.
    QLabel* bubble() const;

    // The clock of the rest time; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverTip(QWidget* control, QString text);
    void arm();
    void show();
    void hide();

    QWidget* m_control;
    QString m_text;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
    QPointer<QLabel> m_bubble;
};

} // namespace velto
