#pragma once

// The two dialogs of a card's presets: the name to save under, and the
// choice among the stored names. Both open window-modal over the card's
// window and are awaited; closing the card closes its dialog.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velto {

// "Save <card> preset": a name field (at most 31 characters, with its
// count) and "Cancel" and "Save".
class PresetNameDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 31;

    explicit PresetNameDialog(const QString& cardTitle, QWidget* parent = nullptr);

    // The field's text, trimmed.
    QString name() const;
    QLineEdit* field() const { return m_field; }
    QLabel* counter() const { return m_counter; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

private:
    QLineEdit* m_field;
    QLabel* m_counter;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

// "Load <card> preset": one option per name, in the order given.
class PresetListDialog : public QDialog {
    Q_OBJECT
public:
    PresetListDialog(const QString& cardTitle, const QStringList& names, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The option chosen, once the dialog closed with one.
    const std::optional<QString>& chosen() const { return m_chosen; }

private:
    QListWidget* m_list;
    std::optional<QString> m_chosen;
};

// The trimmed name, or nothing when the dialog was closed without one (or
// `context` went away meanwhile).
QCoro::Task<std::optional<QString>> askPresetName(QWidget* context, QString cardTitle);
// The chosen name, or nothing.
QCoro::Task<std::optional<QString>> askPresetChoice(QWidget* context, QString cardTitle, QStringList names);

} // namespace velto
