#include "app/controls/dialogs/dialog_runner.h"

#include "app/controls/dialogs/dialog_watch.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QKeyEvent>

namespace velto {
namespace {

class DefaultOnEnter final : public QObject {
public:
    DefaultOnEnter(QDialog* dialog, std::function<void()> action)
        : QObject(dialog)
        , m_action(std::move(action))
    {
        dialog->installEventFilter(this);
    }

protected:
    // Sees the key once no widget inside the dialog took it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (m_action)
            m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void openDialog(QDialog* dialog, QWidget* context)
{
    if (!dialog->parentWidget() && context && context->window())
        dialog->setParent(context->window(), dialog->windowFlags() | Qt::Dialog);
    if (!dialog->parentWidget()) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setResult(0);
        dialog->show();
        return;
    }
    // Window-modal to its parent's window; Qt centres a dialog on its parent
    // when it first shows.
    dialog->open();
}

void setDialogDefault(QDialog* dialog, std::function<void()> action)
{
    new DefaultOnEnter(dialog, std::move(action));
}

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
    openDialog(dialog, context);
    co_await qCoro(&watch, &DialogWatch::done);
    QObject::disconnect(taken);
    if (!guard)
        co_return int(QDialog::Rejected);
    guard->deleteLater();
    co_return hadContext && !context ? int(QDialog::Rejected) : result;
}

} // namespace velto
