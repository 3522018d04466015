#include "app/controls/dialogs/file_dialogs.h"

#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include <QPointer>

namespace velto {

namespace {

FileDialogs* g_override = nullptr;

// The dialogs are top-level: the runner keeps them until the wait is over.
QFileDialog* makeDialog(const QString& title, const QStringList& filters)
{
    auto* dialog = new QFileDialog(nullptr, title);
    styleDialog(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    return dialog;
}

} // namespace

FileDialogs& fileDialogs()
{
    static QtFileDialogs real;
    return g_override ? *g_override : real;
}

void setFileDialogs(FileDialogs* dialogs)
{
    g_override = dialogs;
}

bool QtFileDialogs::dialogsAvailable()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QCoro::Task<OpenFileResult> QtFileDialogs::openFile(QWidget*, OpenFileRequest request)
{
    OpenFileResult result;
    if (!dialogsAvailable()) {
        result.outcome = DialogOutcome::unsupported;
        result.error = QStringLiteral("No open dialog on this platform");
        co_return result;
    }
    QPointer<QFileDialog> dialog = makeDialog(request.title, request.nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const int code = co_await runDialog(dialog);
    const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
    if (code != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return result;
    result.outcome = DialogOutcome::chosen;
    result.path = files.first();
    if (request.readContents) {
        QFile file(result.path);
        if (!file.open(QIODevice::ReadOnly))
            result.error = file.errorString();
        else
            result.bytes = file.readAll();
        if (result.error.isEmpty() && file.error() != QFileDevice::NoError) {
            result.error = file.errorString();
            result.bytes.clear();
        }
    }
    co_return result;
}

QCoro::Task<SaveFileResult> QtFileDialogs::saveFile(QWidget*, SaveFileRequest request)
{
    SaveFileResult result;
    if (!dialogsAvailable()) {
        result.outcome = DialogOutcome::unsupported;
        result.error = QStringLiteral("No save dialog on this platform");
        co_return result;
    }
    QPointer<QFileDialog> dialog = makeDialog(request.title, request.nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    const int code = co_await runDialog(dialog);
    const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
    if (code != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return result;
    result.outcome = DialogOutcome::chosen;
    result.path = files.first();
    co_return result;
}

QCoro::Task<DialogOutcome> QtFileDialogs::confirmReplace(QWidget*, QString path)
{
    if (!dialogsAvailable())
        co_return DialogOutcome::unsupported;
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Replace File"),
        QStringLiteral("%1 already exists. Replace it?").arg(path), QMessageBox::Yes | QMessageBox::No);
    box->setTextFormat(Qt::PlainText);
    styleDialog(box);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::ApplicationModal);
    co_await runDialog(box);
    co_return box && box->standardButton(box->clickedButton()) == QMessageBox::Yes ? DialogOutcome::chosen
                                                                                   : DialogOutcome::cancelled;
}

} // namespace velto
