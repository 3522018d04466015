// The one dialog runner: every way a dialog can end ends the wait with the
// right result, and the dialog never outlives it.
#include "app/controls/dialogs/dialog_runner.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QtTest>

using namespace velto;

class TestDialogRunner : public QObject {
    Q_OBJECT
private slots:
    void endings_data();
    void endings();
    void theDialogCanBeReadWhenTheWaitReturns();
};

void TestDialogRunner::endings_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << "accept" << true << int(QDialog::Accepted);
    QTest::newRow("rejected") << "reject" << true << int(QDialog::Rejected);
    QTest::newRow("accepted, no context") << "accept" << false << int(QDialog::Accepted);
    QTest::newRow("the dialog deleted") << "delete dialog" << true << int(QDialog::Rejected);
    // No context is passed here because it is a child of the window and would be deleted with it.
    // This way the end of the dialog alone has to finish the wait.
    QTest::newRow("the window goes and takes the dialog") << "delete window" << false << int(QDialog::Rejected);
    QTest::newRow("the context goes") << "delete context" << true << int(QDialog::Rejected);
    // The dialog has already been accepted, but a context that is gone when the wait resumes turns
    // the result into a rejection.
    QTest::newRow("accepted, then the context goes before the wait resumes")
        << "accept, delete context" << true << int(QDialog::Rejected);
}

void TestDialogRunner::endings()
{
    QFETCH(QString, how);
    QFETCH(bool, withContext);
    QFETCH(int, result);

    // The window is on the heap because one row deletes it in mid-test. The guard then becomes
    // null, and the delete at the end does nothing.
    auto* window = new QWidget;
    QPointer<QWidget> windowGuard(window);
    window->resize(300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<QWidget> context = new QWidget(window);
    QPointer<QDialog> dialog = new QDialog(window);
    auto task = runDialog(dialog, withContext ? context.data() : nullptr);
    // The dialog is already open before anything waits for the task, so the steps below can end it
    // right away.
    QVERIFY(dialog->isVisible());

    if (how == QLatin1String("accept")) {
        dialog->accept();
    } else if (how == QLatin1String("reject")) {
        dialog->reject();
    } else if (how == QLatin1String("delete dialog")) {
        delete dialog.data();
    } else if (how == QLatin1String("delete window")) {
        delete window;
    } else if (how == QLatin1String("delete context")) {
        delete context.data();
    } else if (how == QLatin1String("accept, delete context")) {
        dialog->accept();
        delete context.data();
    }
    // waitFor() runs the event loop until the task is done. A way of ending that the runner missed
    // would hang here.
    QCOMPARE(QCoro::waitFor(task), result);
    // The result can be there before the dialog is deleted, so its end is awaited.
    QTRY_VERIFY(dialog.isNull());
    delete windowGuard.data();
}

namespace {

QCoro::Task<QString> askName(QWidget* window)
{
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("typed"));
    // The timer fires only when the event loop runs again, after the dialog has been opened and
    // the coroutine has been suspended.
    QTimer::singleShot(0, dialog, &QDialog::accept);
    // The dialog can be gone once the wait is over, so the pointer is checked before it is read.
    if (co_await runDialog(dialog) != QDialog::Accepted || !dialog)
        co_return QString();
    co_return dialog->objectName();
}

} // namespace

void TestDialogRunner::theDialogCanBeReadWhenTheWaitReturns()
{
    QWidget window;
    window.show();
    QCOMPARE(QCoro::waitFor(askName(&window)), QStringLiteral("typed"));
    // Reading the dialog after the wait must not keep it alive for good.
    QTRY_VERIFY(window.findChildren<QDialog*>().isEmpty());
}

QTEST_MAIN(TestDialogRunner)
#include "tst_dialog_runner.moc"
