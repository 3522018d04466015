#pragma once

// The platform's open and save dialogs, behind one small interface so that
// tests (and platforms without dialogs) can stand in for them. Every part of
// the program that asks the user for a file goes through fileDialogs().
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

namespace velto {

// How a dialog ended.
enum class DialogOutcome {
    chosen,       // the user picked a file
    cancelled,    // the user closed the dialog
    unsupported,  // this platform has no such dialog
    failed,       // the dialog could not run; see `error`
};

struct OpenFileRequest {
    QString title;
    // Name filters as QFileDialog takes them ("LUT files (*.cube)"); empty
    // for any file.
    QStringList nameFilters;
    // Whether the chosen file is read and handed back in `bytes`.
    bool readContents = true;
};

struct OpenFileResult {
    DialogOutcome outcome = DialogOutcome::cancelled;
    QString path;
    QByteArray bytes;  // the file's contents when asked for and readable
    QString error;     // why the dialog failed, or why the file could not be read
    bool chosen() const { return outcome == DialogOutcome::chosen; }
};

struct SaveFileRequest {
    QString title;
    QString suggestedName;  // the file name the dialog starts with
    QStringList nameFilters;
};

struct SaveFileResult {
    DialogOutcome outcome = DialogOutcome::cancelled;
    QString path;
    QString error;
    bool chosen() const { return outcome == DialogOutcome::chosen; }
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file. With readContents, a file that cannot be read still
    // counts as chosen: `bytes` stays empty and `error` says why.
    virtual QCoro::Task<OpenFileResult> openFile(QWidget* parent, OpenFileRequest request) = 0;
    // A path to write to. The dialog itself asks before an existing file is
    // replaced.
    virtual QCoro::Task<SaveFileResult> saveFile(QWidget* parent, SaveFileRequest request) = 0;
    // Asks whether the existing file at `path` may be replaced; for callers
    // that picked a path without a save dialog. chosen: replace it;
    // cancelled: the user said no; unsupported or failed: nobody could be
    // asked.
    virtual QCoro::Task<DialogOutcome> confirmReplace(QWidget* parent, QString path) = 0;
};

// The program's dialogs: the QFileDialog ones unless a test put in others.
FileDialogs& fileDialogs();
// Replaces the program's dialogs (not owned; null puts the real ones back).
void setFileDialogs(FileDialogs* dialogs);

// The QFileDialog implementation. Without a widget application, or on a
// platform plugin that cannot show windows to a user ("offscreen",
// "minimal"), it reports unsupported instead of waiting for an answer that
// never comes.
class QtFileDialogs final : public FileDialogs {
public:
    QCoro::Task<OpenFileResult> openFile(QWidget* parent, OpenFileRequest request) override;
    QCoro::Task<SaveFileResult> saveFile(QWidget* parent, SaveFileRequest request) override;
    QCoro::Task<DialogOutcome> confirmReplace(QWidget* parent, QString path) override;

    static bool dialogsAvailable();
};

} // namespace velto
