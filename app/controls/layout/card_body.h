#pragma once

#include "app/link/paints_nothing.h"

#include <QWidget>

namespace velto {

// The padded body of a card: u left and right, `top` above, nothing below.
class CardBody : public QWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    explicit CardBody(QWidget* child, qreal top = 0, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal top() const { return m_top; }

private:
    QWidget* m_child;
    qreal m_top;
};

} // namespace velto
