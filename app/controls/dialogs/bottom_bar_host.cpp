/*
 * Shows one bar at a time at the bottom of a window and keeps the queue behind it. show() either
 * lines a request up or presents it at once; present() creates the bar and starts the timer, whose
 * expiry calls showNext() to remove the bar and present the next in line. m_shown describes the
 * bar in m_bar and is read both to requeue it and to place it. An event filter on the window keeps
 * the bar in position and on top.
 */
#include "app/controls/dialogs/bottom_bar_host.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace velto {
namespace {

// The box's distance from the window's left, right and bottom edges; the bar
// widget is larger by the box's shadow margin on each side.
constexpr int kInset = 16;

// A QTimer owned by the host, named so that a test can read its time.
class QtAlertTimer final : public AlertTimer {
public:
    explicit QtAlertTimer(QObject* owner)
        : m_timer(new QTimer(owner))
    {
        m_timer->setObjectName(QStringLiteral("BottomBarTimer"));
        m_timer->setSingleShot(true);
    }
    // The timer is also a child of the host, but the host's members are destroyed before QObject
    // deletes its children, so it is deleted only once.
    ~QtAlertTimer() override { delete m_timer; }
    void start(int ms, std::function<void()> expired) override
    {
        // Without this, each start would add a connection and earlier callbacks would run again.
        m_timer->disconnect();
        QObject::connect(m_timer, &QTimer::timeout, [expired = std::move(expired)] { expired(); });
        m_timer->start(ms);
    }
    void stop() override
    {
        m_timer->stop();
        m_timer->disconnect();
    }

private:
    QTimer* m_timer;
};

} // namespace

BottomBarHost::BottomBarHost(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_timer(std::make_unique<QtAlertTimer>(this))
{
    setObjectName(QStringLiteral("BottomBarHost"));
    window->installEventFilter(this);
}

BottomBarHost* BottomBarHost::of(QWidget* context)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // Direct children only: a dialog parented to this window is a window of its own, and its host
    // must not be found here.
    if (auto* host = window->findChild<BottomBarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new BottomBarHost(window);
}

// Stopping drops the pending callback and the new timer is not started, so swap timers before a
// bar is shown.
void BottomBarHost::setTimer(std::unique_ptr<AlertTimer> timer)
{
    if (m_timer)
        m_timer->stop();
    m_timer = timer ? std::move(timer) : std::make_unique<QtAlertTimer>(this);
}

void BottomBarHost::show(const BarRequest& request)
{
    if (request.policy == BarPolicy::queue) {
        m_waiting.push_back(request);
        if (!m_bar)
            showNext();
        return;
    }
    // With queued A on screen and B waiting, an alert puts A back in front; afterwards A gets its
    // full time again, then B. A bar shown by `replace` is dropped instead.
    if (m_bar && m_shown.policy == BarPolicy::queue)
        m_waiting.push_front(m_shown);
    hideBar();
    present(request);
}

void BottomBarHost::present(const BarRequest& request)
{
    m_shown = request;
    m_bar = new AppAlertBar(request.message, request.tone, m_window);
    if (!request.objectName.isEmpty())
        m_bar->setObjectName(request.objectName);
    placeBar();
    m_bar->show();
    m_bar->raise();
    QPointer<AppAlertBar> bar = m_bar;
    m_timer->start(request.durationMs, [this, bar] {
        // Only the bar this timer was started for goes.
        if (bar && bar == m_bar)
            showNext();
    });
}

void BottomBarHost::hideBar()
{
    m_timer->stop();
    if (m_bar) {
        m_bar->hide();
        // Deletion is deferred, but m_bar is cleared at once, so currentBar() does not return a
        // bar on its way out.
        m_bar->deleteLater();
        m_bar = nullptr;
    }
}

void BottomBarHost::showNext()
{
    hideBar();
    if (m_waiting.empty())
        return;
    // A copy, because pop_front() destroys the element.
    const BarRequest next = m_waiting.front();
    m_waiting.pop_front();
    present(next);
}

// In a window 1000 wide the margin is 16 - 8 = 8 and the widget 984, which puts the box 16 from
// each side. With maxBoxWidth 400 the widget is 416 wide at 292, and the box runs from 300 to 700.
void BottomBarHost::placeBar()
{
    if (!m_bar)
        return;
    const int margin = kInset - AppAlertBar::kShadow;
    const int free = std::max(0, m_window->width() - 2 * margin);
    const int max = m_shown.maxBoxWidth;
    const int width = max > 0 ? std::min(free, max + 2 * AppAlertBar::kShadow) : free;
    const int height = m_bar->heightForWidth(width);
    const int left = max > 0 ? (m_window->width() - width) / 2 : margin;
    m_bar->setGeometry(left, m_window->height() - margin - height, width, height);
}

bool BottomBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        placeBar();
    // New children of the window would otherwise cover the bar.
    if (watched == m_window && event->type() == QEvent::ChildAdded && m_bar)
        QTimer::singleShot(0, m_bar, [bar = m_bar] { bar->raise(); });
    return QObject::eventFilter(watched, event);
}

} // namespace velto
