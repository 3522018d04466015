#pragma once

// The line icons of the connection field and the disconnected overlay,
// drawn with the painter so they scale and take any colour; and the small
// spinning arc that stands for "busy".
#include <QColor>
#include <QRectF>
#include <QWidget>

#include <memory>

class QPainter;

namespace velto {

enum class DiscoveryIcon {
    refresh,
    lan,           // network symbol: a box above three linked boxes
    circuitBoard,
    chevronRight,
    playCircle,
    ethernet,
    hub,
    bolt,
    window,
};

void paintDiscoveryIcon(QPainter& p, DiscoveryIcon icon, const QRectF& box, const QColor& colour);

// An icon as a fixed-size widget.
class DiscoveryIconWidget : public QWidget {
    Q_OBJECT
public:
    DiscoveryIconWidget(DiscoveryIcon icon, QColor colour, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DiscoveryIcon m_icon;
    QColor m_colour;
};

class NetworkClock;
class NetworkTimer;

// A small indeterminate circular progress indicator.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QColor colour, QWidget* parent = nullptr);
    ~BusyIndicator() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor m_colour;
    std::unique_ptr<NetworkTimer> m_ticker;
    int m_phase = 0;
};

} // namespace velto
