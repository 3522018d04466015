#pragma once

// The dialogs of the upload flows: the modal progress of a long step, and
// "Font names". Both open over the calling screen's window.
#include "app/controls/common/palette.h"
#include "app/storage/failure_note.h"
#include "app/storage/nor_client.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velto {

inline constexpr QRgb kFlowDialogColor = palette::kDialogSurface;

// A title and a bar filled to the share done. A tap outside does not close
// it, and neither does Escape: the step it shows cannot be stopped halfway.
class FlowProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSteps = 1000;

    explicit FlowProgressDialog(const QString& label, QWidget* parent = nullptr);

    QString label() const;
    // 0 to 1; other values are clamped, NaN counts as 0.
    void setProgress(double share);
    double progress() const;
    QProgressBar* bar() const { return m_bar; }
    // Closes the dialog for good; nothing else does.
    void finish();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_title;
    QProgressBar* m_bar;
    bool m_finishing = false;
};

// "Font names": "Family" and "Variant", filled with the defaults, and
// "Cancel" and "Upload".
class FontNamesDialog : public QDialog {
    Q_OBJECT
public:
    FontNamesDialog(const QString& family, const QString& variant, QWidget* parent = nullptr);

    QLineEdit* familyField() const { return m_family; }
    QLineEdit* variantField() const { return m_variant; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* uploadButton() const { return m_upload; }

private:
    QLineEdit* m_family;
    QLineEdit* m_variant;
    QPushButton* m_cancel;
    QPushButton* m_upload;
};

// The names as typed (not trimmed, empty allowed), or nothing when the
// dialog closed without "Upload" or `context` went away.
QCoro::Task<std::optional<std::pair<QString, QString>>> askFontNames(QWidget* context, QString family,
                                                                     QString variant);

// What a long step gets to report its share done, and to tell a failed
// store write as it happens, before the device is asked what it now holds.
using FlowTask = std::function<QCoro::Task<RequestResult<void>>(NorClient::Progress, FailureReport)>;

// Runs `task` under a progress dialog titled `label`, then shows
// "<label> — done" or "<label> failed: <error>" while `context` is still
// there. A failure told through the report closes the dialog and shows its
// bar at once; what the device then holds follows in a bar of its own,
// "<label>: <what it holds>", after the failure's. The dialog is closed on
// every path. Never fails; true when the task succeeded.
QCoro::Task<bool> withProgress(QWidget* context, QString label, FlowTask task);

} // namespace velto
