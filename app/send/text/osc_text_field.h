#pragma once

#include "app/controls/common/palette.h"
#include "app/formats/osc_types.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace velto {

class NetworkClock;
class OscBinding;

// The multi-line overlay text bound to the address of its path. Every edit
// sends the whole text as one string; device values are dropped for a while
// after the user's last edit, so typing is never overwritten by a value
// that was on its way before the keystroke.
class OscTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEditHold{1500};
    static constexpr QRgb kFocusBorder = palette::kPrimary;

    OscTextField(QString initialText, QString hintText, bool flag = true, QWidget* parent = nullptr);
    ~OscTextField() override;

    QString text() const;
    QPlainTextEdit* editor() const;
    QString hint() const;
    QFont hintFont() const;
    OscBinding* binding() const { return m_binding; }

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);

    // The clock of the edit hold; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

protected:
    bool event(QEvent* event) override;

private:
    void onChanged();
    void followTokens();

    class HintedEditor;
    HintedEditor* m_editor;
    OscBinding* m_binding;
    std::shared_ptr<NetworkClock> m_clock;
    std::optional<std::chrono::microseconds> m_lastEdit;
    bool m_setting = false;
};

} // namespace velto
