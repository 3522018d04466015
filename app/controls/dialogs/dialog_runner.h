#pragma once

// The one way the program waits on a dialog of its own.
#include <QCoro/QCoroTask>
#include <QPointer>

class QDialog;
class QWidget;

namespace velto {

// Opens `dialog` and waits until it finished or went away, whichever comes
// first. From then on the dialog is the runner's: a `context` that goes away
// while it is open takes it along, and it is deleted once the wait is over
// (later, so that the caller can still read it when the wait returns).
// Gives the dialog's result; Rejected when the dialog or the context went
// away.
QCoro::Task<int> runDialog(QDialog* dialog, QPointer<QWidget> context = {});

} // namespace velto
