/*
 * Shows Qt's file dialogs and a yes-or-no box as coroutines and turns the way they end into result
 * values. A request first asks dialogsAvailable(), then builds a styled dialog, awaits runDialog()
 * and reads the answer through a QPointer, because the dialog may be gone by then. Callers get
 * their implementation from fileDialogs(): the replacement set last, or else one shared real
 * object.
 */
#include "app/controls/dialogs/file_dialogs.h"

#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include <QPointer>

#include <optional>

namespace velto {

namespace {

// Not owned: whoever sets it has to put null back before the object dies, since fileDialogs()
// dereferences it.
FileDialogs* g_override = nullptr;

// The runner opens them over the asking widget's window and keeps them
// until the wait is over.
QFileDialog* makeDialog(const QString& title, const QStringList& filters, QFileDialog::AcceptMode accept,
                        QFileDialog::FileMode files)
{
    auto* dialog = new QFileDialog(nullptr, title);
    styleDialog(dialog);
    // An empty list is skipped, which leaves the dialog on its own default of showing all files.
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    dialog->setAcceptMode(accept);
    dialog->setFileMode(files);
    return dialog;
}

// Runs the dialog: the file picked, or nothing when it was cancelled or
// went away.
QCoro::Task<std::optional<QString>> pickedFile(QPointer<QFileDialog> dialog, QPointer<QWidget> parent)
{
    const int code = co_await runDialog(dialog, parent);
    // The dialog may have been destroyed while the coroutine was suspended. The list is then
    // empty, and the test below treats that as nothing picked.
    const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
    // An accepted dialog without a usable name counts as nothing picked too, so a returned path is
    // never empty.
    if (code != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

// Fits a result struct that has an `outcome` and an `error`; "open" gives "No open dialog on this
// platform".
template <class Result>
Result unsupported(const char* what)
{
    Result result;
    result.outcome = DialogOutcome::unsupported;
    result.error = QStringLiteral("No %1 dialog on this platform").arg(QLatin1String(what));
    return result;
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
    // The cast also gives null when there is no application object yet, so platformName() is not
    // asked too early.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QCoro::Task<OpenFileResult> QtFileDialogs::openFile(QWidget* parent, OpenFileRequest request)
{
    if (!dialogsAvailable())
        co_return unsupported<OpenFileResult>("open");
    QFileDialog* dialog =
        makeDialog(request.title, request.nameFilters, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    OpenFileResult result;
    const std::optional<QString> path = co_await pickedFile(dialog, parent);
    // The result still has its default outcome here, which is cancelled.
    if (!path)
        co_return result;
    result.outcome = DialogOutcome::chosen;
    result.path = *path;
    if (request.readContents) {
        QFile file(result.path);
        if (!file.open(QIODevice::ReadOnly))
            result.error = file.errorString();
        else
            result.bytes = file.readAll();
        // readAll() returns no error itself, so the file's state is asked afterwards. Bytes that
        // came before a read error are dropped, so a caller never gets half a file. A failed open
        // has set `error` already and skips this.
        if (result.error.isEmpty() && file.error() != QFileDevice::NoError) {
            result.error = file.errorString();
            result.bytes.clear();
        }
    }
    co_return result;
}

QCoro::Task<SaveFileResult> QtFileDialogs::saveFile(QWidget* parent, SaveFileRequest request)
{
    if (!dialogsAvailable())
        co_return unsupported<SaveFileResult>("save");
    // The plain pointer is for the setup before the await; from there on pickedFile() follows the
    // dialog with a QPointer.
    QFileDialog* dialog = makeDialog(request.title, request.nameFilters, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    SaveFileResult result;
    if (const std::optional<QString> path = co_await pickedFile(dialog, parent)) {
        result.outcome = DialogOutcome::chosen;
        result.path = *path;
    }
    co_return result;
}

QCoro::Task<DialogOutcome> QtFileDialogs::confirmReplace(QWidget* parent, QString path)
{
    if (!dialogsAvailable())
        co_return DialogOutcome::unsupported;
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Replace File"),
        QStringLiteral("%1 already exists. Replace it?").arg(path), QMessageBox::Yes | QMessageBox::No);
    // The path is part of the message; as plain text, a name with tags in it, such as "<b>a", is
    // shown as written.
    box->setTextFormat(Qt::PlainText);
    styleDialog(box);
    // The Enter key then answers No, so a hasty key press keeps the existing file.
    box->setDefaultButton(QMessageBox::No);
    co_await runDialog(box, parent);
    // Just Yes counts as chosen. No, closing the box, or losing it during the wait gives
    // cancelled.
    co_return box && box->standardButton(box->clickedButton()) == QMessageBox::Yes ? DialogOutcome::chosen
                                                                                   : DialogOutcome::cancelled;
}

} // namespace velto
