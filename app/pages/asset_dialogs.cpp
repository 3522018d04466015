#include "app/pages/asset_dialogs.h"

#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/dialogs/dialog_watch.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {
namespace {

const char* kNameDialogStyle = R"(
QDialog { background: #2A2A2E; }
QLabel { color: #FFFFFF; }
QLineEdit { background: #1F1F22; color: #FFFFFF; border: 1px solid #616161; border-radius: 4px; padding: 6px; }
QPushButton { background: #3A3A40; color: #F2F2F2; border: none; border-radius: 4px; padding: 6px 16px; }
QPushButton:default { background: #4A4A52; }
)";

QLabel* title(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    ok->setDefault(true);
    return row;
}

// Opens `dialog` over `context`'s window and waits until it closes; its
// result, or Rejected when it or the context went away.
QCoro::Task<int> runDialog(QPointer<QDialog> dialog, QPointer<QWidget> context)
{
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QObject::deleteLater);
    int result = QDialog::Rejected;
    const auto taken = QObject::connect(dialog, &QDialog::finished, dialog, [&result](int r) { result = r; });
    DialogWatch watch(dialog);
    dialog->open();
    co_await qCoro(&watch, &DialogWatch::done);
    QObject::disconnect(taken);
    if (dialog)
        dialog->deleteLater();
    co_return context ? result : int(QDialog::Rejected);
}

} // namespace

AssetNameDialog::AssetNameDialog(const QString& titleText, const QString& initial, QWidget* parent)
    : QDialog(parent)
    , m_field(new QLineEdit(initial))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_ok(new QPushButton(QStringLiteral("OK")))
{
    setObjectName(QStringLiteral("assetNameDialog"));
    setStyleSheet(QString::fromLatin1(kNameDialogStyle));
    styleDialogButtonSize(this);
    setWindowTitle(titleText);
    m_field->setMaxLength(kMaxName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(title(titleText));
    column->addWidget(m_field);
    column->addLayout(buttonRow(m_cancel, m_ok));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_field->setFocus();
    setMinimumWidth(360);
}

AssetConfirmDialog::AssetConfirmDialog(const QString& question, QWidget* parent)
    : QDialog(parent)
    , m_text(title(question))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_ok(new QPushButton(QStringLiteral("OK")))
{
    setObjectName(QStringLiteral("assetConfirmDialog"));
    setStyleSheet(QString::fromLatin1(kNameDialogStyle));
    styleDialogButtonSize(this);
    setWindowTitle(question.section(QLatin1Char('\n'), 0, 0));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    column->addWidget(m_text);
    column->addLayout(buttonRow(m_cancel, m_ok));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

QString AssetConfirmDialog::question() const
{
    return m_text->text();
}

QCoro::Task<std::optional<QString>> askAssetName(QWidget* context, QString titleText, QString initial)
{
    QPointer<QWidget> owner(context);
    QPointer<AssetNameDialog> dialog = new AssetNameDialog(titleText, initial, context ? context->window() : nullptr);
    QString typed;
    const auto keep = QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &typed] { typed = dialog->field()->text(); });
    const int result = co_await runDialog(dialog.get(), owner);
    QObject::disconnect(keep);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return typed.trimmed();
}

QCoro::Task<bool> askAssetConfirm(QWidget* context, QString question)
{
    QPointer<QWidget> owner(context);
    QPointer<AssetConfirmDialog> dialog = new AssetConfirmDialog(question, context ? context->window() : nullptr);
    const int result = co_await runDialog(dialog.get(), owner);
    co_return result == QDialog::Accepted;
}

} // namespace velto

