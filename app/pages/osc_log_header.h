#pragma once

// The log's header row: six cells, the first two opening the status and
// direction filter menus.
#include "app/link/osc_log_model.h"
#include "app/pages/osc_log_tip.h"

#include <QWidget>

class QMenu;

namespace velto {

class OscLogHeader : public QWidget {
    Q_OBJECT
public:
    explicit OscLogHeader(QWidget* parent = nullptr);

    // Ticks follow the model's filters each time a menu opens.
    void setModel(const OscLogModel* model) { m_model = model; }
    QMenu* statusMenu() const { return m_statusMenu; }
    QMenu* directionMenu() const { return m_directionMenu; }

    QSize sizeHint() const override;

signals:
    void statusToggled(velto::OscStatus status);
    void directionToggled(velto::Direction direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void syncTicks();

    const OscLogModel* m_model = nullptr;
    QMenu* m_statusMenu;
    QMenu* m_directionMenu;
    OscLogTip m_tip;
};

} // namespace velto
