#pragma once

#include <QList>
#include <QWidget>

namespace velto {

// Controls flowing left to right in their order, wrapped onto further lines
// when the width runs out; u apart across and between lines, each line's
// controls centred vertically against each other. A control wider than the
// whole width gets a line of its own at that width.
class ControlFlow : public QWidget {
    Q_OBJECT
public:
    explicit ControlFlow(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);

    void addChild(QWidget* child);
};

} // namespace velto
