/*
 * Guards Qt's event dispatch: an exception that escapes a handler is logged and passed to the
 * error guard, and the event loop carries on.
 */
#include "engine/application.h"

#include "engine/error_guard.h"

#include <QDebug>
#include <QEvent>

namespace velto::engine {

// argc is taken by reference because QApplication keeps using it, so it must outlive this object.
Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const auto error = std::current_exception();
        // The toolkit's own report first, then the guard's line.
        qWarning().noquote() << QStringLiteral("Exception caught while dispatching event %1 to %2: %3")
                                    .arg(int(event ? event->type() : QEvent::None))
                                    .arg(receiver ? QString::fromLatin1(receiver->metaObject()->className())
                                                  : QStringLiteral("(null)"))
                                    .arg(describeError(error));
        reportZoneError(error);
        // The sender sees the event as not handled; work the handler did before throwing stays
        // done.
        return false;
    }
}

} // namespace velto::engine
