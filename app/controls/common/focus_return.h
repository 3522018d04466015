#pragma once

#include <QPointer>
#include <Qt>

class QWidget;

namespace velto {

// The keyboard focus of a transient (a menu, an overlay page): taken where
// it was and handed back there when the transient closes. Qt passes the
// focus of a widget that hides to the next one in the tab chain, which may
// be any field of the window; a transient that closes leaves it where the
// user had it, or nowhere.
class FocusReturn {
public:
    // Remembers the focus of `transient`'s window and gives it to `transient`.
    void take(QWidget* transient, Qt::FocusReason reason);
    // Before `transient` hides: the focus goes back to where it was taken
    // from when that can still hold it, else nowhere. Nothing when the
    // focus is no longer inside `transient`.
    void giveBack(QWidget* transient);

private:
    QPointer<QWidget> m_previous;
};

// Takes the focus away from `w` or a widget inside it without passing it on.
void dropFocus(QWidget* w);

} // namespace velto
