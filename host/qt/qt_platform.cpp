/*
 * Plays the part of the Win32 window layer with Qt widgets. Calls such as createWindow and
 * destroyWindow build messages themselves, while the event filter and signal handlers turn Qt's
 * events into messages; deliver passes them all to Win32Window::windowProcedure. The tables are
 * keyed by window id: m_topLevels holds the windows that count as alive, m_owners the host object
 * behind a window, and m_lastDpi the DPI last seen for a window whose screen is watched. A window
 * is created first and shown next, and its DPI changes are followed from then on.
 */
#include "host/qt/qt_platform.h"

#include "host/qt/qt_window_ids.h"
#include "host/utf16.h"
#include "host/win32_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace velto::host {
namespace {

int descriptorOf(Platform::Stream stream) { return stream == Platform::Stream::Output ? 1 : 2; }

QScreen* screenOf(QWidget* widget)
{
    // A null widget, or one without a screen, falls back to the primary screen, which is itself
    // null when there are no screens; dpiOf then answers 96.
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

unsigned dpiOf(QScreen* screen)
{
    if (!screen)
        return 96;
    const double dpi = screen->logicalDotsPerInch();
    // The range check comes before the cast because converting a NaN or a huge double to an
    // integer has no defined result. A DPI of 95.6 passes and is rounded to 96.
    if (!std::isfinite(dpi) || dpi < 1.0 || dpi > 4800.0)
        return 96;
    return static_cast<unsigned>(std::lround(dpi));
}

} // namespace

QtPlatform::QtPlatform()
{
    // Font installs and removals reach every window as a font change, as
    // the system broadcasts them on Windows.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        for (auto it = m_topLevels.cbegin(); it != m_topLevels.cend(); ++it) {
            Message message;
            message.kind = MessageKind::FontChange;
            deliver(it.key(), message);
        }
    });
}

QtPlatform::~QtPlatform()
{
    // Windows still open here are deleted outright, without the Destroy and NcDestroy messages
    // that destroyWindow sends. A widget that is already gone reads as null, and deleting null
    // does nothing.
    for (const auto& window : std::as_const(m_topLevels))
        delete window.data();
}

// A Linux process has its parent's standard streams from the start.
bool QtPlatform::attachParentConsole() { return true; }
bool QtPlatform::isDebuggerPresent() { return false; }
bool QtPlatform::allocateConsole() { return false; }

// F_GETFD reads the descriptor's flags and changes nothing; it fails when the descriptor is not
// open.
bool QtPlatform::isStreamConnected(Stream stream) { return ::fcntl(descriptorOf(stream), F_GETFD) != -1; }

bool QtPlatform::reopenOnConsole(Stream stream)
{
    std::FILE* file = stream == Stream::Output ? stdout : stderr;
    return std::freopen("/dev/tty", "w", file) != nullptr;
}

// Makes the stream's descriptor a copy of the one behind stdout, closing what it referred to
// before. For Output both are normally 1, and dup2 then changes nothing.
void QtPlatform::duplicateStandardOutput(Stream stream) { ::dup2(::fileno(stdout), descriptorOf(stream)); }

void QtPlatform::syncWithStdio() { std::ios::sync_with_stdio(true); }

std::optional<std::vector<std::u16string>> QtPlatform::commandLineArguments()
{
    std::vector<std::u16string> result;
    // QChar and char16_t are both 16-bit code units, so the text is copied as it is. Passing the
    // size keeps the copy independent of a terminator.
    for (const QString& argument : QCoreApplication::arguments())
        result.emplace_back(reinterpret_cast<const char16_t*>(argument.utf16()), argument.size());
    return result;
}

std::optional<std::string> QtPlatform::wideToUtf8(std::u16string_view text) { return utf16ToUtf8(text); }

bool QtPlatform::registerWindowClass(std::u16string_view) { return true; }
void QtPlatform::unregisterWindowClass(std::u16string_view) {}

// Gives the screen that contains the point, or else the nearest one, as its list index plus 1; 0
// is left to mean that there is no screen.
MonitorId QtPlatform::monitorFromPoint(Point point)
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 0;
    const QPoint p(point.x, point.y);
    qsizetype nearest = 0;
    qint64 best = -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect g = screens.at(i)->geometry();
        if (g.contains(p))
            return MonitorId(i + 1);
        // The distance to a screen is zero along an axis where the point lies within its span.
        // With screens at x 0 to 1919 and 1920 to 3839, the point (-10, 5) has dx 10 and 1930, so
        // the first wins with 100 and the id is 1. The 64-bit type gives the squares room.
        const qint64 dx = p.x() < g.left() ? g.left() - p.x() : (p.x() > g.right() ? p.x() - g.right() : 0);
        const qint64 dy = p.y() < g.top() ? g.top() - p.y() : (p.y() > g.bottom() ? p.y() - g.bottom() : 0);
        const qint64 d = dx * dx + dy * dy;
        // A negative best means that no screen has been measured yet. The strict comparison lets
        // the earlier screen win a tie.
        if (best < 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    return MonitorId(nearest + 1);
}

WindowId QtPlatform::createWindow(std::u16string_view, std::u16string_view title, Point position, Size size,
                                  Win32Window* creator)
{
    auto* widget = new QWidget(nullptr, Qt::Window);
    widget->setWindowTitle(QString::fromUtf16(title.data(), qsizetype(title.size())));
    widget->setGeometry(position.x, position.y, size.width, size.height);
    // The filter goes on after the title and geometry are set, so those first changes send no
    // messages to a handler that has not yet seen NcCreate.
    widget->installEventFilter(this);
    const WindowId id = windowIdFor(widget);
    // The window must be in the table before NcCreate goes out, so that calls the handler makes on
    // this id find it; applyMinimumSize looks it up there too.
    m_topLevels.insert(id, widget);

    Message create;
    create.kind = MessageKind::NcCreate;
    create.creator = creator;
    deliver(id, create);
    applyMinimumSize(id);
    return id;
}

void QtPlatform::destroyWindow(WindowId window)
{
    QWidget* widget = m_topLevels.value(window);
    if (!widget)
        return;
    // Leaving the table first makes a nested destroyWindow from a handler return at once. The
    // filter comes off before hide, so hiding sends nothing to the handler.
    m_topLevels.remove(window);
    widget->removeEventFilter(this);
    widget->hide();
    Message destroy;
    destroy.kind = MessageKind::Destroy;
    deliver(window, destroy);
    Message ncDestroy;
    ncDestroy.kind = MessageKind::NcDestroy;
    deliver(window, ncDestroy);
    // The owner entry outlasts both messages, so windowOwner still answers while the handler deals
    // with them.
    m_owners.remove(window);
    m_lastDpi.remove(window);
    // Destroying may start inside one of the widget's own events.
    widget->deleteLater();
}

bool QtPlatform::showWindow(WindowId window)
{
    QWidget* widget = m_topLevels.value(window);
    if (!widget)
        return false;
    // Read before show, because the result is the earlier state, as with ShowWindow on Windows.
    const bool wasVisible = widget->isVisible();
    widget->show();
    // The widget's native window is certain to exist only after show, and watchScreen needs it to
    // connect to.
    watchScreen(window);
    return wasVisible;
}

bool QtPlatform::isWindowVisible(WindowId window)
{
    QWidget* widget = m_topLevels.value(window);
    return widget && widget->isVisible();
}

void QtPlatform::postMessage(WindowId window, std::uint32_t messageId)
{
    QWidget* widget = m_topLevels.value(window);
    if (!widget)
        return;
    // The widget is the timer's context, so a message still waiting when the widget is deleted is
    // dropped.
    QTimer::singleShot(0, widget, [this, window, messageId] {
        Message message;
        message.id = messageId;
        deliver(window, message);
    });
}

void QtPlatform::postQuitMessage(int exitCode)
{
    // QCoreApplication::exit has no effect when no loop is running, so the request is also kept
    // for runMessageLoop to find.
    m_quitPosted = true;
    m_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

std::intptr_t QtPlatform::defaultProcedure(WindowId window, Message& message)
{
    if (message.kind == MessageKind::Close)
        destroyWindow(window);
    return 0;
}

int QtPlatform::runMessageLoop()
{
    // A quit posted before the loop starts must still end it.
    if (m_quitPosted)
        return m_exitCode;
    return QApplication::exec();
}

// Ids start at 0xC000, where Windows starts its registered messages: the first name gets 0xC000,
// the second 0xC001, and a repeated name gets its earlier id. Entries are not removed, so the
// table's size is the next free offset.
std::uint32_t QtPlatform::registerMessage(std::u16string_view name)
{
    const QString key = QString::fromUtf16(name.data(), qsizetype(name.size()));
    auto it = m_messages.find(key);
    if (it == m_messages.end())
        it = m_messages.insert(key, 0xC000u + std::uint32_t(m_messages.size()));
    return *it;
}

void QtPlatform::setWindowOwner(WindowId window, Win32Window* owner) { m_owners.insert(window, owner); }

Win32Window* QtPlatform::windowOwner(WindowId window) { return m_owners.value(window); }

unsigned QtPlatform::dpiForWindow(WindowId window) { return dpiOf(screenOf(widgetFor(window))); }

void QtPlatform::resizeWindow(WindowId window, Size size)
{
    // Looked up through widgetFor rather than m_topLevels, so the engine's view can be addressed
    // as well as a top-level window.
    if (QWidget* widget = widgetFor(window))
        widget->resize(size.width, size.height);
}

void QtPlatform::setWindowRect(WindowId window, Rect rect)
{
    if (QWidget* widget = widgetFor(window))
        widget->setGeometry(rect.left, rect.top, rect.width(), rect.height());
}

Rect QtPlatform::clientRect(WindowId window)
{
    QWidget* widget = widgetFor(window);
    return widget ? Rect{0, 0, widget->width(), widget->height()} : Rect{};
}

void QtPlatform::moveWindow(WindowId window, Rect rect)
{
    if (QWidget* widget = widgetFor(window)) {
        widget->setGeometry(rect.left, rect.top, rect.width(), rect.height());
        widget->update();
    }
}

void QtPlatform::setParent(WindowId child, WindowId parent)
{
    QWidget* c = widgetFor(child);
    if (!c)
        return;
    // An unknown parent id gives null here, which turns the child into a window of its own.
    c->setParent(widgetFor(parent));
    // Qt hides a widget that changes parent; a child window stays visible.
    c->show();
}

void QtPlatform::setFocus(WindowId window)
{
    if (QWidget* widget = widgetFor(window))
        widget->setFocus();
}

// There is no such setting here: the title bar is the window manager's.
std::optional<std::uint32_t> QtPlatform::readAppsUseLightTheme() { return std::nullopt; }

QSize QtPlatform::minimumSizeOf(QWidget* window) { return window ? window->minimumSize() : QSize(); }

// The message is a copy, so a caller sees the handler's answer through the return value or through
// a pointer inside the message, as applyMinimumSize does with minTrackSize.
std::intptr_t QtPlatform::deliver(WindowId window, Message message)
{
    return Win32Window::windowProcedure(*this, window, message);
}

void QtPlatform::applyMinimumSize(WindowId window)
{
    QWidget* widget = m_topLevels.value(window);
    if (!widget)
        return;
    // Qt asks nothing while the user resizes, so the handler's answer is
    // taken once and handed to Qt as the widget's minimum.
    Size minimum;
    Message query;
    query.kind = MessageKind::GetMinMaxInfo;
    query.minTrackSize = &minimum;
    deliver(window, query);
    widget->setMinimumSize(minimum.width, minimum.height);
}

void QtPlatform::watchScreen(WindowId window)
{
    QWidget* widget = m_topLevels.value(window);
    // An entry in m_lastDpi marks a window that is already connected, so showing it again does not
    // add a second handler that would repeat the work.
    if (!widget || !widget->windowHandle() || m_lastDpi.contains(window))
        return;
    m_lastDpi.insert(window, dpiForWindow(window));
    connect(widget->windowHandle(), &QWindow::screenChanged, this, [this, window](QScreen* screen) {
        QWidget* w = m_topLevels.value(window);
        if (!w)
            return;
        const unsigned dpi = dpiOf(screen);
        // Moving between screens with equal DPI is no DPI change, and the handler is not told.
        if (dpi == m_lastDpi.value(window))
            return;
        m_lastDpi.insert(window, dpi);
        // Qt has rescaled the window itself; the suggestion is where it is.
        const QRect g = w->geometry();
        Message changed;
        changed.kind = MessageKind::DpiChanged;
        // Right and bottom are one past the last pixel, while QRect::right() is the last pixel
        // itself: left 100 and width 800 give 900 here, where right() would give 899.
        changed.suggested = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        deliver(window, changed);
        applyMinimumSize(window);
    });
}

// Returning false lets the widget handle the event as well. Close alone returns true, which keeps
// Qt's own closing from running after the handler has decided.
bool QtPlatform::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const WindowId window = windowIdFor(widget);
    if (!m_topLevels.contains(window))
        return false;
    Message message;
    switch (event->type()) {
    case QEvent::Close:
        // Closing goes the way it goes on Windows: the handler decides, and
        // by default the window is destroyed.
        event->ignore();
        message.kind = MessageKind::Close;
        deliver(window, message);
        return true;
    case QEvent::Resize:
        message.kind = MessageKind::Size;
        deliver(window, message);
        return false;
    case QEvent::WindowActivate:
        message.kind = MessageKind::Activate;
        deliver(window, message);
        return false;
    case QEvent::ThemeChange:
        message.kind = MessageKind::ColorizationChanged;
        deliver(window, message);
        return false;
    default:
        return false;
    }
}

} // namespace velto::host
