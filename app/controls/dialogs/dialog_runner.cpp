#include "app/controls/dialogs/dialog_runner.h"

#include "app/controls/dialogs/dialog_watch.h"

#include <QCoro/QCoroSignal>
#include <QDialog>

namespace velto {

QCoro::Task<int> runDialog(QDialog* dialog, QPointer<QWidget> context)
{
    QPointer<QDialog> guard(dialog);
    const bool hadContext = context;
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QObject::deleteLater);
    int result = QDialog::Rejected;
    const auto taken = QObject::connect(dialog, &QDialog::finished, dialog, [&result](int r) { result = r; });
    // The wait resumes through a queued call on what it waits on: the watch
    // lives here, so the dialog may go at any time.
    DialogWatch watch(dialog);
    dialog->open();
    co_await qCoro(&watch, &DialogWatch::done);
    QObject::disconnect(taken);
    if (!guard)
        co_return int(QDialog::Rejected);
    guard->deleteLater();
    co_return hadContext && !context ? int(QDialog::Rejected) : result;
}

} // namespace velto
