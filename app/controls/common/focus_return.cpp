/*
 * Moves keyboard focus into a transient and back, working on the window's focus widget, which is
 * remembered even while the window is inactive. take() must come before giveBack(), and giveBack()
 * before hiding.
 */
#include "app/controls/common/focus_return.h"

#include <QApplication>
#include <QWidget>

namespace velto {
namespace {

bool holdsFocus(const QWidget* w)
{
    const QWidget* focus = w->window()->focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
}

} // namespace

void FocusReturn::take(QWidget* transient, Qt::FocusReason reason)
{
    // If the focus is already inside, the earlier remembered widget is kept rather than replaced
    // by one of the transient's own.
    if (!holdsFocus(transient))
        m_previous = transient->window()->focusWidget();
    transient->setFocus(reason);
}

void FocusReturn::giveBack(QWidget* transient)
{
    if (!holdsFocus(transient))
        return;
    QWidget* previous = m_previous;
    if (previous && previous != transient && !transient->isAncestorOf(previous) && previous->isVisible()
        && previous->isEnabled() && previous->window() == transient->window()) {
        previous->setFocus(Qt::OtherFocusReason);
        return;
    }
    dropFocus(transient);
}

void dropFocus(QWidget* w)
{
    if (QWidget* focus = w->window()->focusWidget(); focus && (focus == w || w->isAncestorOf(focus)))
        focus->clearFocus();
}

} // namespace velto
