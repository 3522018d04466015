#pragma once

#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

class QWidget;

namespace velto {

class NetworkClock;
class NetworkTimer;

// The process-wide notice that a window resize has settled: 220 ms after
// the last metrics change. Created at first use, never released.
class GlobalRectResizeSignal : public QObject {
    Q_OBJECT
public:
    static GlobalRectResizeSignal* instance();
    // A change reported by `root` times its settling on the clock of that
    // root's shared objects; without a root, on the clock it has.
    void handleMetricsChanged(const QWidget* root = nullptr);
    // The clock of the settle timer; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

signals:
    void settled();

private:
    explicit GlobalRectResizeSignal(QObject* parent);
    ~GlobalRectResizeSignal() override;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
};

// Keeps a widget's rectangle in window coordinates for the lighting, which
// depends on where a surface sits in the window. Measured at show, at most
// once per event-loop turn after a move or resize, and after a window
// resize settles; changedRect() fires only when the rectangle differs.
class GlobalRectTracking : public QObject {
    Q_OBJECT
public:
    explicit GlobalRectTracking(QWidget* tracked);

    // Absent until first measured.
    std::optional<QRectF> globalRect() const { return m_rect; }
    bool isUpdateScheduled() const { return m_scheduled; }

    void scheduleGlobalRectUpdate();
    void updateGlobalRectNow();

signals:
    void globalRectChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    std::optional<QRectF> m_rect;
    bool m_scheduled = false;
};

} // namespace velto
