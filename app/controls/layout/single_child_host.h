#pragma once

#include "app/controls/layout/placing_widget.h"

namespace velto {

// A widget that one child fills, with the child's size hints as its own.
class SingleChildHost : public PlacingWidget {
    Q_OBJECT
public:
    explicit SingleChildHost(QWidget* parent = nullptr);

    // The content, filling the host; the one before is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void place() override;

private:
    QWidget* m_child = nullptr;
};

} // namespace velto
