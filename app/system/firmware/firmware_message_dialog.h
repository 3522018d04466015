#pragma once

// The firmware card's dialogs: a title, a message shown as plain text and one
// compact "OK" that closes it. Window-modal over the card's window.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

class QLabel;

namespace velto {

class AppButton;

class FirmwareMessageDialog : public QDialog {
    Q_OBJECT
public:
    inline static const QString kErrorTitle = QStringLiteral("Firmware Update Error");
    inline static const QString kRebootTitle = QStringLiteral("Firmware Update");
    inline static const QString kRebootText = QStringLiteral(
        "The firmware was uploaded successfully. The device is now rebooting to apply the update.");

    FirmwareMessageDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    QString message() const;
    AppButton* okButton() const { return m_ok; }

private:
    QLabel* m_text;
    AppButton* m_ok;
};

// Opens the dialog over `context`'s window and completes when it has closed.
QCoro::Task<> showFirmwareMessage(QWidget* context, QString title, QString message);

} // namespace velto
