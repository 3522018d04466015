#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"
#include "app/link/osc_subscription.h"

#include <QString>

class QLineEdit;

namespace velto {

class OscBinding;

// The editable name of video input n, held by the device at
// "/input/<n>/label". A click edits it in place; Enter or leaving the field
// commits, and a changed name is sent and, once the link took it, shown and
// echoed to every other control on the address. The address is absolute; the
// field listens through the registry itself, so received names are not
// logged, and sends through a send-only binding.
class InputLabelField : public PlacingWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 16;
    static constexpr int kHeight = 17;
    static constexpr int kIconRoom = 16;
    static constexpr int kIconSize = 11;
    static constexpr int kIconRight = 4;
    static constexpr QRgb kTextColor = palette::kGoodGreen;

    explicit InputLabelField(int input, QWidget* parent = nullptr);
    ~InputLabelField() override;

    int input() const { return m_input; }
    const QString& address() const { return m_address; }
    // The name shown.
    const QString& label() const { return m_label; }
    bool isEditing() const { return m_editing; }
    QLineEdit* editor() const { return m_editor; }

    // Puts the name into the editor, selected, and starts editing.
    void startEdit();
    // Ends editing; sends the trimmed name, cut to 16 characters, when it
    // differs from the one shown.
    void commit();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    void onDeviceName(const OscArgs& args);
    void applyIncoming(const QString& text);
    QRect textRect() const;

    int m_input;
    QString m_address;
    QString m_label;
    QLineEdit* m_editor;
    bool m_editing = false;
    OscBinding* m_binding = nullptr;
    // Last, so that it goes before the members its listener uses.
    OscSubscriptions m_listeners;
};

} // namespace velto
