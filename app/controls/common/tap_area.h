#pragma once

// How a widget of the kit acts on a tap. A left press on a part of the
// widget arms the tap, and its release on the same part fires it. Whatever
// takes the press away from the user disarms it for good: the pointer going
// off the part, the focus or the window's activation lost, the widget
// disabled or hidden, the mouse grab lost, or another widget's tap armed.
// Unlike QAbstractButton, coming back onto the part does not arm it again:
// a press that slid off is no tap. Presses of other buttons and presses off
// every part are left to the widget, so they pass on to its parent as
// before. A widget may also take Space or Select while it has the focus:
// the key's press arms a part and its release fires it; only what takes the
// press from the keyboard (focus, activation, disabling, hiding, another tap)
// disarms it then.
#include <QObject>
#include <QPointF>

#include <functional>

class QKeyEvent;
class QWidget;

namespace velto {

class TapArea : public QObject {
    Q_OBJECT
public:
    // The part of the widget under a point (in the widget's coordinates), or
    // -1 where no tap starts.
    using PartAt = std::function<int(QPointF)>;

    // The whole widget is the one part; `onTap` runs for each tap on it.
    TapArea(QWidget* widget, std::function<void()> onTap);
    TapArea(QWidget* widget, PartAt partAt, std::function<void(int part)> onTap);

    bool isPressed() const { return m_part >= 0; }
    // The armed part, or -1.
    int pressedPart() const { return m_part; }
    // Where the armed press began, in the widget's coordinates; the centre
    // for a key.
    QPointF pressPosition() const { return m_pressPosition; }
    // Disarms the tap, as if the press had been taken away.
    void cancel();
    // The part that Space and Select arm on the focused widget now; without
    // one, or where it answers -1, the keys are left to the widget.
    void setKeyPart(std::function<int()> keyPart) { m_keyPart = std::move(keyPart); }

signals:
    // After the widget was repainted for its new pressed look. An unarmed
    // tap never signals, so a widget that is being torn down hears nothing.
    void pressedChanged(bool pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPart(int part);
    bool keyEvent(QKeyEvent* event);
    void fire(int part);

    QWidget* m_widget;
    PartAt m_partAt;
    std::function<void(int)> m_onTap;
    int m_part = -1;
    std::function<int()> m_keyPart;
    // The key that armed the part, or 0 for the pointer.
    int m_key = 0;
    QPointF m_pressPosition;
};

} // namespace velto
