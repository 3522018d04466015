#pragma once

#include <QWidget>

namespace velto {

// A widget that one child fills, with the child's size hints as its own.
class SingleChildHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The content, filling the host; the one before is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child = nullptr;
};

} // namespace velto
