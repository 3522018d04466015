#include "app/storage/flow_dialogs.h"

#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/dialogs/dialog_watch.h"
#include "app/link/network.h"
#include "app/storage/flow_message_bar.h"
#include "app/storage/nor_failure.h"

#include <QCloseEvent>
#include <QCoro/QCoroSignal>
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

const char* kFlowDialogStyle = R"(
QDialog { background: #2A2A2E; }
QLabel { color: #FFFFFF; }
QLineEdit { background: #1F1F22; color: #FFFFFF; border: 1px solid #616161; border-radius: 4px; padding: 6px; }
QPushButton { background: #3A3A40; color: #F2F2F2; border: none; border-radius: 4px; padding: 6px 16px; }
QPushButton:default { background: #4A4A52; }
QProgressBar { background: #1F1F22; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: #FFC400; border-radius: 3px; }
)";

QLabel* titleLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

QWidget* dialogParent(QWidget* context)
{
    return context ? context->window() : nullptr;
}

} // namespace

FlowProgressDialog::FlowProgressDialog(const QString& label, QWidget* parent)
    : QDialog(parent)
    , m_title(titleLabel(label))
    , m_bar(new QProgressBar)
{
    setObjectName(QStringLiteral("flowProgressDialog"));
    setStyleSheet(QString::fromLatin1(kFlowDialogStyle));
    styleDialogButtonSize(this);
    setWindowTitle(label);
    setModal(true);
    m_bar->setRange(0, kSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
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
    const double clamped = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    m_bar->setValue(int(std::lround(clamped * kSteps)));
}

double FlowProgressDialog::progress() const
{
    return double(m_bar->value()) / kSteps;
}

void FlowProgressDialog::finish()
{
    m_finishing = true;
    done(QDialog::Accepted);
    deleteLater();
}

void FlowProgressDialog::keyPressEvent(QKeyEvent* event)
{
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
    setStyleSheet(QString::fromLatin1(kFlowDialogStyle));
    styleDialogButtonSize(this);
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
    m_upload->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_upload, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

QCoro::Task<std::optional<std::pair<QString, QString>>> askFontNames(QWidget* context, QString family,
                                                                     QString variant)
{
    QPointer<QWidget> owner(context);
    QPointer<FontNamesDialog> dialog = new FontNamesDialog(family, variant, dialogParent(context));
    // A screen that goes away takes its open dialog with it.
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QObject::deleteLater);
    std::optional<std::pair<QString, QString>> names;
    const auto taken = QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &names] {
        names = std::pair{dialog->familyField()->text(), dialog->variantField()->text()};
    });
    DialogWatch watch(dialog);
    dialog->open();
    co_await qCoro(&watch, &DialogWatch::done);
    QObject::disconnect(taken);
    if (dialog)
        dialog->deleteLater();
    if (!owner)
        co_return std::nullopt;
    co_return names;
}

QCoro::Task<bool> withProgress(QWidget* context, QString label, FlowTask task)
{
    QPointer<QWidget> owner(context);
    QPointer<FlowProgressDialog> dialog = new FlowProgressDialog(label, dialogParent(context));
    dialog->open();
    const NorClient::Progress onProgress = [dialog](double share) {
        if (dialog)
            dialog->setProgress(share);
    };

    QString error;
    bool ok = true;
    try {
        QCoro::Task<> running = task(onProgress);
        co_await std::move(running);
    } catch (const NorFailure& e) {
        ok = false;
        error = e.printed();
    } catch (const std::exception& e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }

    // Closed on every path, also when the screen went away meanwhile.
    if (dialog)
        dialog->finish();
    if (owner) {
        if (ok)
            showFlowMessage(owner, label + QStringLiteral(" — done"), FlowTone::done);
        else
            showFlowMessage(owner, label + QStringLiteral(" failed: ") + error, FlowTone::failed);
    }
    co_return ok;
}

} // namespace velto

