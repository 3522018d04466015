/*
 * Turns taps, keys and assistive actions into one clicked signal. A TapArea filters the widget's
 * events and holds the pressed state, which isDown and the accessible interface both read. On a
 * tap the press is released first, so downChanged(false) comes before clicked.
 */
#include "app/controls/common/tap_button.h"

#include "app/controls/common/tap_area.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace velto {
namespace {

class TapButtonAccessible : public QAccessibleWidget {
public:
    explicit TapButtonAccessible(TapButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // Most of the kit's buttons are icons that say what they do only in
        // their tooltip.
        if (t == QAccessible::Name && s.isEmpty())
            s = button()->text().isEmpty() ? button()->toolTip() : button()->text();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Read afresh on each query, so it also covers a press held by a key.
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TapButton* button() const { return static_cast<TapButton*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    // Qt asks the factory for each class name up the inheritance chain, so a subclass without an
    // interface of its own still matches here, which also makes the static cast valid.
    if (className == QLatin1String(TapButton::staticMetaObject.className()) && object->isWidgetType())
        return new TapButtonAccessible(static_cast<TapButton*>(object));
    return nullptr;
}

} // namespace

TapButton::TapButton(QWidget* parent)
    : QWidget(parent)
    , m_tap(new TapArea(
          this, [this](QPointF p) { return takesTaps() && QRectF(rect()).contains(p) ? 0 : -1; },
          // The slots may delete the button: nothing may follow the signal.
          [this](int) { emit clicked(); }))
{
    // The static runs the installation once, at the first button; the comma operator supplies a
    // value, as installFactory returns none.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
    // takesTaps is asked at each key press, not now, so the subclass's override answers.
    m_tap->setKeyPart([this] { return takesTaps() ? 0 : -1; });
    connect(m_tap, &TapArea::pressedChanged, this, [this](bool down) {
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            // The flag names which state changed, not its new value; the reader gets that from
            // state().
            changed.pressed = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
        emit downChanged(down);
    });
}

TapButton::~TapButton()
{
    // What the base class's tear-down sends the tap must not reach the
    // subclass's state, which is gone by then.
    m_tap->blockSignals(true);
}

void TapButton::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // A subclass may size itself by its caption, so the layout is told as well.
    updateGeometry();
    update();
}

bool TapButton::isDown() const
{
    return m_tap->isPressed();
}

QPointF TapButton::pressPosition() const
{
    return m_tap->pressPosition();
}

void TapButton::click()
{
    // No press is armed here, so downChanged stays silent and isDown does not change.
    if (isEnabled() && takesTaps())
        emit clicked();
}

void TapButton::cancelPress()
{
    // With a press down this emits downChanged(false); otherwise it does nothing.
    m_tap->cancel();
}

} // namespace velto
