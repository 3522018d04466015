/*
 * Builds a small message dialog and lets a coroutine wait for it to close. The heading, the
 * wrapped message and the OK button stand in one column, and both the button and the dialog's
 * default action end in accept().
 */
#include "app/system/firmware/firmware_message_dialog.h"

#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/layout/grid_tokens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto {

FirmwareMessageDialog::FirmwareMessageDialog(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("FirmwareMessageDialog"));
    setWindowTitle(title);
    styleDialog(this);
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
    // Plain text keeps characters such as "<" in an error message from being read as markup.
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
    setDialogDefault(this, [this] { accept(); });
    layout->addWidget(m_ok, 0, Qt::AlignRight);
}

QString FirmwareMessageDialog::message() const
{
    return m_text->text();
}

// Title and message are taken by value because the coroutine may outlive the caller's strings. The
// context is read only before the wait; a null one leaves the dialog without a parent.
QCoro::Task<> showFirmwareMessage(QWidget* context, QString title, QString message)
{
    co_await runDialog(new FirmwareMessageDialog(title, message, context ? context->window() : nullptr));
}

} // namespace velto
