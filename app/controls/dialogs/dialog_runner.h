#pragma once

// The one way the program opens a dialog of its own, and waits on it.
#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

class QDialog;
class QWidget;

namespace velto {

// Opens `dialog` as every dialog of the program opens: it belongs to
// `context`'s window when it has no parent yet, is modal to that window
// and centred on it (modal to the whole program when there is no window).
// Escape cancels it (Qt's own rule); Enter runs its default action.
void openDialog(QDialog* dialog, QWidget* context = nullptr);

// Enter in `dialog` runs `action`, for dialogs whose buttons are not Qt's
// push buttons; a field that takes Enter itself keeps it.
void setDialogDefault(QDialog* dialog, std::function<void()> action);

// Opens `dialog` with openDialog() and waits until it finished or went
// away, whichever comes first. From then on the dialog is the runner's: a
// `context` that goes away while it is open takes it along, and it is
// deleted once the wait is over (later, so that the caller can still read
// it when the wait returns). Gives the dialog's result; Rejected when the
// dialog or the context went away.
QCoro::Task<int> runDialog(QDialog* dialog, QPointer<QWidget> context = {});

} // namespace velto
