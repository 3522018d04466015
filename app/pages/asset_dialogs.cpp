/*
 * Builds two small dialogs and wraps each in a coroutine that hands its answer to the caller. The
 * coroutine creates the dialog over the context widget's window, gives it to runDialog and waits;
 * the buttons, and Enter in the name field, end it through QDialog's accept and reject. A
 * cancelled name comes back as nothing, which differs from an accepted empty one.
 */
#include "app/pages/asset_dialogs.h"

#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/bundled_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {
namespace {

QLabel* title(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text, so an asset name such as "<b>x</b>" is shown as typed and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

// The page's face for every text of a dialog. Under a style sheet a
// dialog's own font does not reach its children; the sheet's does.
void useBundledFace(QWidget* dialog)
{
    // Registered first, so that the sheet's family can be found. The rule is appended to keep a
    // sheet the dialog already has, which is why both constructors call styleDialog before this.
    registerBundledFonts();
    dialog->setStyleSheet(dialog->styleSheet() + QStringLiteral("* { font-family: \"%1\"; }").arg(GridTokens::kFamily));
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

} // namespace

AssetNameDialog::AssetNameDialog(const QString& titleText, const QString& initial, QWidget* parent)
    : QDialog(parent)
    , m_field(new QLineEdit(initial))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_ok(new QPushButton(QStringLiteral("OK")))
{
    setObjectName(QStringLiteral("assetNameDialog"));
    styleDialog(this);
    useBundledFace(this);
    setWindowTitle(titleText);
    // This also cuts an initial name that is too long: of 40 characters the field keeps the first
    // 31.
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
    styleDialog(this);
    useBundledFace(this);
    // A question may have several lines; the window title takes the first, the label shows them
    // all.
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
    QPointer<AssetNameDialog> dialog = new AssetNameDialog(titleText, initial, context ? context->window() : nullptr);
    // The dialog can be destroyed during the wait, so the guarded pointer is checked before the
    // field is read.
    if (co_await runDialog(dialog, context) != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->field()->text().trimmed();
}

QCoro::Task<bool> askAssetConfirm(QWidget* context, QString question)
{
    auto* dialog = new AssetConfirmDialog(question, context ? context->window() : nullptr);
    co_return co_await runDialog(dialog, context) == QDialog::Accepted;
}

} // namespace velto

