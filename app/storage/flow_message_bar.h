#pragma once

// The message bar that ends a storage flow: white text on green after
// success, on red after a failure, at the bottom of the window, gone after
// its time. A newer bar replaces the one on screen.
#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace velto {

enum class FlowTone { done, failed };

class FlowMessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDoneColor = 0xFF2E7D32;
    static constexpr QRgb kFailedColor = 0xFFC62828;
    // How long a bar stays when the caller names no time.
    static constexpr int kDefaultMs = 4000;

    FlowMessageBar(const QString& text, FlowTone tone, int durationMs, QWidget* window);

    const QString& text() const { return m_text; }
    FlowTone tone() const { return m_tone; }
    QColor background() const { return QColor::fromRgba(m_tone == FlowTone::done ? kDoneColor : kFailedColor); }
    int durationMs() const { return m_durationMs; }
    // Ends the bar's time now; for tests that do not wait seconds.
    void expire();

    // The bar on screen in `context`'s window, or null.
    static FlowMessageBar* current(QWidget* context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QString m_text;
    FlowTone m_tone;
    int m_durationMs;
    QTimer m_timer;
};

// Shows `text` in `context`'s window; nothing without a context.
void showFlowMessage(QWidget* context, const QString& text, FlowTone tone, int durationMs = FlowMessageBar::kDefaultMs);
// The same once the bar on screen, if any, has had its time, so a message
// that follows another does not take its place; nothing once `context` has
// gone.
void showFlowMessageAfter(QWidget* context, const QString& text, FlowTone tone,
                          int durationMs = FlowMessageBar::kDefaultMs);

} // namespace velto
