#pragma once

// The Files page's small dialogs: a name to type, and a question to confirm.
// Both open window-modal over the page's window and are awaited; a page
// that goes away takes its dialog with it.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {

// A title, one field (at most 31 characters) and "Cancel" and "OK".
class AssetNameDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 31;
    AssetNameDialog(const QString& title, const QString& initial, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_ok;
};

// The question as its title, "Cancel" and "OK".
class AssetConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit AssetConfirmDialog(const QString& question, QWidget* parent = nullptr);

    QString question() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_text;
    QPushButton* m_cancel;
    QPushButton* m_ok;
};

// The field's text trimmed after "OK" or Enter; nothing otherwise.
QCoro::Task<std::optional<QString>> askAssetName(QWidget* context, QString title, QString initial = {});
// True only after "OK".
QCoro::Task<bool> askAssetConfirm(QWidget* context, QString question);

} // namespace velto
