/*
 * Keeps one child stretched over the whole host and answers size questions with the child's own
 * answers.
 */
#include "app/controls/layout/single_child_host.h"

namespace velto {

SingleChildHost::SingleChildHost(QWidget* parent)
    : PlacingWidget(parent)
{
}

void SingleChildHost::setChild(QWidget* child)
{
    // Setting the same child again has to stop here, or the delete below would destroy it.
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        // Changing the parent hides a widget, so a host already on screen must show it again.
        if (isVisible())
            child->show();
    }
    updateGeometry();
}

void SingleChildHost::place()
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
