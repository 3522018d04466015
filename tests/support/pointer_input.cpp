/*
 * Builds mouse events by hand and gives them to a widget synchronously, so its handlers have run
 * by the time a helper returns. The mouse helpers all end in deliverMouseEvent(), which derives
 * the window and screen positions from the local one. Nothing is remembered between calls: whoever
 * sends a press also has to send its release.
 */
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

namespace velto::test {

namespace {

void deliverMouseEvent(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
                       Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    const QPointF scene = target->mapTo(target->window(), local);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent e(type, local, scene, global, button, held, modifiers, QPointingDevice::primaryPointingDevice());
    // Sending directly skips hit testing, so the target gets the event even where another widget
    // covers it or it is scrolled out of view.
    QApplication::sendEvent(target, &e);
}

} // namespace

void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::KeyboardModifiers modifiers)
{
    // `button` is what this event changes, `held` what is down after it: a press gives left and
    // left, a release left and none, a move none and left.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    deliverMouseEvent(target, type, local, button, held, modifiers);
}

void hover(QWidget* target, QPointF local)
{
    deliverMouseEvent(target, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, {});
}

void sendOtherButton(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
                     Qt::MouseButtons held)
{
    deliverMouseEvent(target, type, local, button, held, {});
}

void press(QWidget* target, QPointF local)
{
    sendMouse(target, QEvent::MouseButtonPress, local);
}

void release(QWidget* target, QPointF local)
{
    sendMouse(target, QEvent::MouseButtonRelease, local);
}

void tap(QWidget* target, QPointF local)
{
    press(target, local);
    release(target, local);
}

void addTapWithRows(const QString& prefix)
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("taps");
    QTest::newRow(qPrintable(prefix + QStringLiteral("nothing in between: a tap"))) << QStringLiteral("nothing") << true;
    QTest::newRow(qPrintable(prefix + QStringLiteral("window deactivated"))) << QStringLiteral("deactivate") << false;
    QTest::newRow(qPrintable(prefix + QStringLiteral("disabled and enabled again"))) << QStringLiteral("disable") << false;
}

void tapWith(QWidget* target, QPointF local, const QString& between, QWidget* area)
{
    press(target, local);
    if (between == QLatin1String("deactivate")) {
        // Only the event is sent, the real activation stays as it is; QWidget passes it on to
        // visible children, which is how `target` hears of it.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(target->window(), &deactivate);
    } else if (between == QLatin1String("disable")) {
        // `area` is used in this branch alone, so it may be null for the other values.
        area->setEnabled(false);
        area->setEnabled(true);
    }
    release(target, local);
}

void doubleTap(QWidget* target, QPointF local)
{
    tap(target, local);
    sendMouse(target, QEvent::MouseButtonDblClick, local);
    release(target, local);
}

void scrollIntoView(QWidget* w)
{
    // Goes from the innermost area outwards, so each outer one scrolls to where `w` sits after the
    // inner ones have moved it.
    for (QWidget* at = w->parentWidget(); at; at = at->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(at))
            area->ensureWidgetVisible(w, 0, 0);
    }
    QCoreApplication::processEvents();
}

} // namespace velto::test
