#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

namespace velto {

class TapArea;

// The kit's one button base. A tap (see TapArea) clicks it, and so does
// Space or Select while it has the focus: pressed, then released. A press
// that slid off stays cancelled, as everywhere else in the window.
// Subclasses paint; assistive tools see a push button with a press action.
class TapButton : public QWidget {
    Q_OBJECT
public:
    explicit TapButton(QWidget* parent = nullptr);
    ~TapButton() override;

    // The button's caption, for the subclass that paints one and for
    // assistive tools.
    QString text() const { return m_text; }
    void setText(const QString& text);

    // Held down by the pointer or a key now.
    bool isDown() const;
    // Where the press that holds it down began (the centre for a key).
    QPointF pressPosition() const;
    // Clicks it as a tap does, if it takes taps.
    void click();

signals:
    void clicked();
    // After the widget was repainted for its new look.
    void downChanged(bool down);

protected:
    // Whether it takes taps at all now; one that does not lets every press
    // pass on to its parent.
    virtual bool takesTaps() const { return true; }
    // Lets go of a press that is down, without a click.
    void cancelPress();

private:
    TapArea* m_tap;
    QString m_text;
};

} // namespace velto
