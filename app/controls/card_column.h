#pragma once

#include <QList>
#include <QWidget>

namespace velto {

// A column of cards, each stretched across the width, 2u apart; as short as
// its content.
class CardColumn : public QWidget {
    Q_OBJECT
public:
    explicit CardColumn(QWidget* parent = nullptr);
    explicit CardColumn(const QList<QWidget*>& children, QWidget* parent = nullptr);

    void addChild(QWidget* child);
};

} // namespace velto
