/*
 * Puts a long storage step behind a modal progress bar, and asks the user for a font's family and
 * variant, both over the caller's window. withProgress opens the dialog, starts the task with one
 * callback for the share done and a report for failures, and waits for the outcome. A flag shared
 * by the report and the ending keeps a failure from being shown twice. Dialog and calling widget
 * may vanish during a wait, so QPointers hold them and are tested before use.
 */
#include "app/storage/flow_dialogs.h"

#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/link/network.h"
#include "app/storage/flow_message_bar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

QLabel* titleLabel(const QString& text)
{
    // Plain text, since a caller's label could hold characters that Qt would otherwise take for
    // markup.
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

QWidget* dialogParent(QWidget* context)
{
    // The top-level window becomes the parent, so the dialog belongs to the whole window and not
    // to one widget inside it.
    return context ? context->window() : nullptr;
}

} // namespace

FlowProgressDialog::FlowProgressDialog(const QString& label, QWidget* parent)
    : QDialog(parent)
    , m_title(titleLabel(label))
    , m_bar(new QProgressBar)
{
    setObjectName(QStringLiteral("flowProgressDialog"));
    styleDialog(this);
    setWindowTitle(label);
    setModal(true);
    m_bar->setRange(0, kSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    // Title and bar were made without a parent; adding them to this dialog's layout makes the
    // dialog their owner.
    column->addWidget(m_title);
    column->addWidget(m_bar);
    setMinimumWidth(360);
}

QString FlowProgressDialog::label() const
{
    return m_title->text();
}

void FlowProgressDialog::setProgress(double share)
{
    // NaN would pass through std::clamp, and rounding it gives no defined result. Infinity also
    // fails the test and empties the bar rather than filling it. A share of 0.3337 becomes step
    // 334, which progress() gives back as 0.334.
    const double clamped = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    m_bar->setValue(int(std::lround(clamped * kSteps)));
}

double FlowProgressDialog::progress() const
{
    return double(m_bar->value()) / kSteps;
}

void FlowProgressDialog::finish()
{
    if (m_finishing)
        return;
    // Set before done(), so that a close event from here on is let through. withProgress can call
    // a second time when a failure has ended the dialog but its deferred deletion has not run yet.
    m_finishing = true;
    done(QDialog::Accepted);
    deleteLater();
}

void FlowProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FlowProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finishing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

FontNamesDialog::FontNamesDialog(const QString& family, const QString& variant, QWidget* parent)
    : QDialog(parent)
    , m_family(new QLineEdit(family))
    , m_variant(new QLineEdit(variant))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_upload(new QPushButton(QStringLiteral("Upload")))
{
    setObjectName(QStringLiteral("fontNamesDialog"));
    styleDialog(this);
    setWindowTitle(QStringLiteral("Font names"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    column->addWidget(titleLabel(QStringLiteral("Font names")));
    for (auto [text, field] : {std::pair{QStringLiteral("Family"), m_family}, std::pair{QStringLiteral("Variant"), m_variant}}) {
        column->addWidget(new QLabel(text));
        column->addWidget(field);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_upload);
    column->addSpacing(6);
    column->addLayout(buttons);
    // Enter in either field then presses "Upload".
    m_upload->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_upload, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

QCoro::Task<std::optional<std::pair<QString, QString>>> askFontNames(QWidget* context, QString family,
                                                                     QString variant)
{
    QPointer<FontNamesDialog> dialog = new FontNamesDialog(family, variant, dialogParent(context));
    // The dialog can be destroyed along with its parent window during the wait, so the pointer is
    // tested again before the fields are read.
    if (co_await runDialog(dialog, context) != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return std::pair{dialog->familyField()->text(), dialog->variantField()->text()};
}

QCoro::Task<bool> withProgress(QWidget* context, QString label, FlowTask task)
{
    QPointer<QWidget> owner(context);
    QPointer<FlowProgressDialog> dialog = new FlowProgressDialog(label, dialogParent(context));
    openDialog(dialog, context);
    const NorClient::Progress onProgress = [dialog](double share) {
        if (dialog)
            dialog->setProgress(share);
    };
    // A failure told while the device is still being asked what it holds
    // ends the dialog and shows its bar now; the note comes after it.
    auto told = std::make_shared<bool>(false);
    FailureReport report;
    report.failed = [owner, dialog, label, told](const QString& printed) {
        *told = true;
        if (dialog)
            dialog->finish();
        if (owner)
            showFlowMessage(owner, label + QStringLiteral(" failed: ") + printed, FlowTone::failed);
    };
    report.noted = [owner, label, told](const QString& note) {
        if (!*told || !owner || note.isEmpty())
            return;
        // The note is worded to follow the failure's message, so its leading "; " goes: "; slot 3
        // is empty" is shown as "<label>: slot 3 is empty".
        QString held = note;
        if (held.startsWith(QLatin1String("; ")))
            held.remove(0, 2);
        showFlowMessageAfter(owner, label + QStringLiteral(": ") + held, FlowTone::failed);
    };

    QCoro::Task<RequestResult<void>> running = task(onProgress, report);
    const RequestResult<void> outcome = co_await std::move(running);
    const bool ok = outcome.ok();
    const QString error = ok ? QString() : printedFailure(outcome.failure());

    // Closed on every path, also when the screen went away meanwhile.
    if (dialog)
        dialog->finish();
    // A told failure already has its bar, and another one here would push it off the screen. A
    // failure that never reached the report, such as a message that could not be built, is shown
    // here.
    if (owner && !*told) {
        if (ok)
            showFlowMessage(owner, label + QStringLiteral(" — done"), FlowTone::done);
        else
            showFlowMessage(owner, label + QStringLiteral(" failed: ") + error, FlowTone::failed);
    }
    co_return ok;
}

} // namespace velto

