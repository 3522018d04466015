#include "app/controls/layout/single_child_host.h"

#include <QEvent>

namespace velto {

void SingleChildHost::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        if (isVisible())
            child->show();
    }
    updateGeometry();
}

bool SingleChildHost::event(QEvent* event)
{
    // The child's size hints changed; there is no layout to pass that on.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void SingleChildHost::resizeEvent(QResizeEvent*)
{
    if (m_child)
        m_child->setGeometry(rect());
}

QSize SingleChildHost::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize SingleChildHost::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

bool SingleChildHost::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int SingleChildHost::heightForWidth(int width) const
{
    return m_child ? m_child->heightForWidth(width) : -1;
}

} // namespace velto
