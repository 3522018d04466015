#pragma once

// The small spinning arc that stands for "busy".
#include <QColor>
#include <QWidget>

#include <memory>

namespace velto {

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
