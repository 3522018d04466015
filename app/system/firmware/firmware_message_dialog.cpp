#include "app/system/firmware/firmware_message_dialog.h"

#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_tokens.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace velto {

FirmwareMessageDialog::FirmwareMessageDialog(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("FirmwareMessageDialog"));
    setWindowTitle(title);
    setStyleSheet(QStringLiteral("QDialog { background: #2C2C30; } QLabel { color: #E9E9EC; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    const GridTokens tokens(1200);
    QFont headingFont = tokens.textHeading().font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(tokens.textBody().font());
    m_text->setWordWrap(true);
    m_text->setText(message);
    m_text->setMinimumWidth(320);
    layout->addWidget(m_text);
    AppButton::Options ok;
    ok.label = QStringLiteral("OK");
    ok.compact = true;
    ok.onPressed = [this] { accept(); };
    m_ok = new AppButton(ok, this);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
}

QString FirmwareMessageDialog::message() const
{
    return m_text->text();
}

namespace {

// Says when the dialog is gone either way: closed, or destroyed with its
// window, which emits no "finished".
class DialogEnd : public QObject {
    Q_OBJECT
signals:
    void ended();
};

} // namespace

QCoro::Task<> showFirmwareMessage(QWidget* context, QString title, QString message)
{
    auto* dialog = new FirmwareMessageDialog(title, message, context ? context->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<FirmwareMessageDialog> guard(dialog);
    const auto end = std::make_unique<DialogEnd>();
    QObject::connect(dialog, &QDialog::finished, end.get(), &DialogEnd::ended, Qt::QueuedConnection);
    QObject::connect(dialog, &QObject::destroyed, end.get(), &DialogEnd::ended, Qt::QueuedConnection);
    dialog->open();
    co_await qCoro(end.get(), &DialogEnd::ended);
    if (guard)
        guard->deleteLater();
}

} // namespace velto

#include "firmware_message_dialog.moc"
