#include "app/controls/card/labeled_card_dialogs.h"

#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/dialogs/dialog_watch.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {
namespace {

const char* kDialogStyle = R"(
QDialog { background: #2B2B2F; }
QLabel { color: #ACACB2; }
QLineEdit { background: #1F1F22; color: #F2F2F2; border: 1px solid #616161; border-radius: 4px; padding: 6px; }
QListWidget { background: #1F1F22; color: #F2F2F2; border: 1px solid #616161; border-radius: 4px; }
QListWidget::item { padding: 6px; }
QListWidget::item:hover { background: #3A3A40; }
QPushButton { background: #3A3A40; color: #F2F2F2; border: none; border-radius: 4px; padding: 6px 16px; }
QPushButton:default { background: #4A4A52; }
)";

QCoro::Task<> runDialog(QPointer<QDialog> dialog, QWidget* context)
{
    // A card that goes away takes its open dialog with it.
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QObject::deleteLater);
    DialogWatch watch(dialog);
    dialog->open();
    co_await qCoro(&watch, &DialogWatch::done);
}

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
    setStyleSheet(QString::fromLatin1(kDialogStyle));
    styleDialogButtonSize(this);
    m_field->setPlaceholderText(QStringLiteral("preset name"));
    m_field->setMaxLength(kMaxName);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignRight);
    auto count = [this] { m_counter->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(kMaxName)); };
    connect(m_field, &QLineEdit::textChanged, this, count);
    count();

    m_save->setDefault(true);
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
    setStyleSheet(QString::fromLatin1(kDialogStyle));
    styleDialogButtonSize(this);
    // Items show their text as it is; device names are never markup.
    m_list->addItems(names);
    auto choose = [this](QListWidgetItem* item) {
        if (!item)
            return;
        m_chosen = item->text();
        accept();
    };
    connect(m_list, &QListWidget::itemClicked, this, choose);
    connect(m_list, &QListWidget::itemActivated, this, choose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_list);
    setMinimumWidth(320);
}

QCoro::Task<std::optional<QString>> askPresetName(QWidget* context, QString cardTitle)
{
    QPointer<QWidget> owner(context);
    QPointer<PresetNameDialog> dialog = new PresetNameDialog(cardTitle, dialogParent(context));
    std::optional<QString> name;
    const auto taken = QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &name] { name = dialog->name(); });
    co_await runDialog(dialog.get(), context);
    QObject::disconnect(taken);
    if (dialog)
        dialog->deleteLater();
    if (!owner)
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<std::optional<QString>> askPresetChoice(QWidget* context, QString cardTitle, QStringList names)
{
    QPointer<QWidget> owner(context);
    QPointer<PresetListDialog> dialog = new PresetListDialog(cardTitle, names, dialogParent(context));
    std::optional<QString> chosen;
    const auto taken = QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->chosen(); });
    co_await runDialog(dialog.get(), context);
    QObject::disconnect(taken);
    if (dialog)
        dialog->deleteLater();
    if (!owner)
        co_return std::nullopt;
    co_return chosen;
}

} // namespace velto

