#pragma once

#include <QList>
#include <QWidget>

namespace velto {

// A column of cards, each stretched across the width, 2u apart; as short as
// its content.
class CardColumn : public QWidget {
    Q_OBJECT
public:
    // No bare-parent constructor: CardColumn({card}) must mean one child.
    CardColumn();
    explicit CardColumn(const QList<QWidget*>& children, QWidget* parent = nullptr);

    void addChild(QWidget* child);
};

} // namespace velto
