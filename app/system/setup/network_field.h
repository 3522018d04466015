#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace velto {

// One field of the Network Setup form: its name, a single-line monospaced
// editor that takes only the characters its filter allows, and one line for
// the error under it (16 high once the form was submitted, 6 before).
class NetworkField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label = {};
        std::function<bool(QChar)> allowed = {};
        bool numeric = false;
    };

    explicit NetworkField(Options options, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text when it differs, with the cursor at the end.
    void setText(const QString& text);
    void setFieldEnabled(bool enabled);
    bool fieldEnabled() const { return m_enabled; }
    // The message under the field, or none; `submitted` sets the line's height.
    void setError(const std::optional<QString>& error, bool submitted);
    QString error() const;
    QLineEdit* editor() const { return m_editor; }
    // Applies the grid unit to the value's text size.
    void applyUnit(qreal u);

signals:
    void edited();

private:
    void filter();
    void restyle();

    Options m_options;
    QLabel* m_label;
    QLineEdit* m_editor;
    QLabel* m_error;
    bool m_enabled = true;
    bool m_hasError = false;
};

} // namespace velto
