#pragma once

// Stands in for the platform's file dialogs while it lives: each dialog takes
// the next scripted answer (cancelled when none is left) and records what it
// was asked.
#include "app/controls/dialogs/file_dialogs.h"

#include <QList>

namespace velto::test {

class FakeFileDialogs final : public FileDialogs {
public:
    FakeFileDialogs();
    ~FakeFileDialogs() override;
    FakeFileDialogs(const FakeFileDialogs&) = delete;
    FakeFileDialogs& operator=(const FakeFileDialogs&) = delete;

    // Scripting.
    void answerSave(const QString& path);
    void cancelSave();
    void saveUnsupported();
    void saveFails(const QString& error);
    // The open dialog picks `path`; with readContents the real file is read.
    void answerOpen(const QString& path);
    void cancelOpen();
    void openFails(const QString& error);
    void answerReplace(DialogOutcome outcome);

    // What was asked, oldest first.
    QList<SaveFileRequest> saveRequests;
    QList<OpenFileRequest> openRequests;
    QStringList replaceQuestions;

    QCoro::Task<OpenFileResult> openFile(QWidget* parent, OpenFileRequest request) override;
    QCoro::Task<SaveFileResult> saveFile(QWidget* parent, SaveFileRequest request) override;
    QCoro::Task<DialogOutcome> confirmReplace(QWidget* parent, QString path) override;

private:
    QList<SaveFileResult> m_saves;
    QList<OpenFileResult> m_opens;
    QList<DialogOutcome> m_replaces;
};

} // namespace velto::test
