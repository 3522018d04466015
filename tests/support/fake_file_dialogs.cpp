/*
 * Answers file dialogs from three separate queues, for save, open and replace, so the order of
 * answers matters only within one kind. The constructor registers the object through
 * setFileDialogs() and the destructor passes null instead of an earlier object, so two of these
 * should not overlap. The dialog coroutines never suspend: their result is ready as soon as the
 * call returns.
 */
#include "tests/support/fake_file_dialogs.h"

#include <QFile>

namespace velto::test {

FakeFileDialogs::FakeFileDialogs()
{
    setFileDialogs(this);
}

FakeFileDialogs::~FakeFileDialogs()
{
    setFileDialogs(nullptr);
}

void FakeFileDialogs::answerSave(const QString& path)
{
    m_saves << SaveFileResult{DialogOutcome::chosen, path, {}};
}

void FakeFileDialogs::cancelSave()
{
    m_saves << SaveFileResult{DialogOutcome::cancelled, {}, {}};
}

void FakeFileDialogs::saveUnsupported()
{
    m_saves << SaveFileResult{DialogOutcome::unsupported, {}, QStringLiteral("No save dialog on this platform")};
}

void FakeFileDialogs::saveFails(const QString& error)
{
    m_saves << SaveFileResult{DialogOutcome::failed, {}, error};
}

void FakeFileDialogs::answerOpen(const QString& path)
{
    OpenFileResult r;
    r.outcome = DialogOutcome::chosen;
    r.path = path;
    m_opens << r;
}

void FakeFileDialogs::cancelOpen()
{
    // A default-built result serves as cancelled, the same one openFile() gives on an empty queue.
    m_opens << OpenFileResult{};
}

void FakeFileDialogs::openFails(const QString& error)
{
    OpenFileResult r;
    r.outcome = DialogOutcome::failed;
    r.error = error;
    m_opens << r;
}

void FakeFileDialogs::answerReplace(DialogOutcome outcome)
{
    m_replaces << outcome;
}

QCoro::Task<OpenFileResult> FakeFileDialogs::openFile(QWidget*, OpenFileRequest request)
{
    openRequests << request;
    OpenFileResult r = m_opens.isEmpty() ? OpenFileResult{} : m_opens.takeFirst();
    // The file is read when the dialog is asked, so a test may still write it after scripting the
    // answer. If it can't be opened, the outcome stays chosen and the reason goes into the error.
    if (r.chosen() && request.readContents) {
        QFile file(r.path);
        if (file.open(QIODevice::ReadOnly))
            r.bytes = file.readAll();
        else
            r.error = file.errorString();
    }
    co_return r;
}

QCoro::Task<SaveFileResult> FakeFileDialogs::saveFile(QWidget*, SaveFileRequest request)
{
    saveRequests << request;
    co_return m_saves.isEmpty() ? SaveFileResult{} : m_saves.takeFirst();
}

QCoro::Task<DialogOutcome> FakeFileDialogs::confirmReplace(QWidget*, QString path)
{
    replaceQuestions << path;
    co_return m_replaces.isEmpty() ? DialogOutcome::cancelled : m_replaces.takeFirst();
}

} // namespace velto::test
