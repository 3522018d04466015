/*
 * Asks for a preset's name or for a choice among stored names, and hands the answer back through a
 * coroutine. Each ask function creates its dialog over the context's window, waits for it to
 * finish and reads the result only if it was accepted and the dialog still exists. The dialogs
 * themselves only collect input; sending anything to the device is left to the caller.
 */
#include "app/controls/card/labeled_card_dialogs.h"

#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {
namespace {

// The dialog belongs to the whole window, not to the card inside it; without a context it has no
// parent.
QWidget* dialogParent(QWidget* context)
{
    return context ? context->window() : nullptr;
}

} // namespace

PresetNameDialog::PresetNameDialog(const QString& cardTitle, QWidget* parent)
    : QDialog(parent)
    , m_field(new QLineEdit)
    , m_counter(new QLabel)
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_save(new QPushButton(QStringLiteral("Save")))
{
    setWindowTitle(QStringLiteral("Save ") + cardTitle + QStringLiteral(" preset"));
    styleDialog(this);
    m_field->setPlaceholderText(QStringLiteral("preset name"));
    m_field->setMaxLength(kMaxName);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignRight);
    // Counts the raw text, so spaces that name() trims are included: " abc " shows 5/31 but gives
    // a name of 3 characters.
    auto count = [this] { m_counter->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(kMaxName)); };
    connect(m_field, &QLineEdit::textChanged, this, count);
    // Nothing has changed yet, so the first "0/31" has to be set by hand.
    count();

    m_save->setDefault(true);
    // Keeps Cancel from taking over as the default button when it gets the focus.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_field);
    column->addWidget(m_counter);
    column->addLayout(buttons);
    setMinimumWidth(320);
    m_field->setFocus();
}

QString PresetNameDialog::name() const
{
    return m_field->text().trimmed();
}

PresetListDialog::PresetListDialog(const QString& cardTitle, const QStringList& names, QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget)
{
    setWindowTitle(QStringLiteral("Load ") + cardTitle + QStringLiteral(" preset"));
    styleDialog(this);
    // Items show their text as it is; device names are never markup.
    m_list->addItems(names);
    auto choose = [this](QListWidgetItem* item) {
        if (!item)
            return;
        // Stored before accept(), so that the choice is there when the waiting coroutine goes on.
        m_chosen = item->text();
        accept();
    };
    connect(m_list, &QListWidget::itemClicked, this, choose);
    // Activation covers the keyboard, where Enter on an item brings no click.
    connect(m_list, &QListWidget::itemActivated, this, choose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_list);
    setMinimumWidth(320);
}

QCoro::Task<std::optional<QString>> askPresetName(QWidget* context, QString cardTitle)
{
    QPointer<PresetNameDialog> dialog = new PresetNameDialog(cardTitle, dialogParent(context));
    // The dialog can be destroyed with its parent window during the wait. The pointer is therefore
    // tested after the await, and before it is read below.
    if (co_await runDialog(dialog, context) != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    // A blank field that was accepted gives an empty string, not nullopt.
    co_return dialog->name();
}

QCoro::Task<std::optional<QString>> askPresetChoice(QWidget* context, QString cardTitle, QStringList names)
{
    QPointer<PresetListDialog> dialog = new PresetListDialog(cardTitle, names, dialogParent(context));
    if (co_await runDialog(dialog, context) != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->chosen();
}

} // namespace velto

