#include "app/controls/card/labeled_card_message_bar.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace velto {
namespace {

// The bar's box sits this far from the window's edges; the widget is wider
// by the bar's shadow margin on each side.
constexpr int kInset = 16;
constexpr int kShadow = 8;
constexpr int kMaxWidth = 560;

class QtBarTimer final : public AlertTimer {
public:
    explicit QtBarTimer(QObject* owner)
        : m_timer(new QTimer(owner))
    {
        m_timer->setObjectName(QStringLiteral("CardMessageBarTimer"));
        m_timer->setSingleShot(true);
    }
    ~QtBarTimer() override { delete m_timer; }
    void start(int ms, std::function<void()> expired) override
    {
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

LabeledCardMessageBar::LabeledCardMessageBar(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_timer(std::make_unique<QtBarTimer>(this))
{
    setObjectName(QStringLiteral("LabeledCardMessageBar"));
    window->installEventFilter(this);
}

LabeledCardMessageBar* LabeledCardMessageBar::of(QWidget* context)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    if (auto* bar = window->findChild<LabeledCardMessageBar*>(QString(), Qt::FindDirectChildrenOnly))
        return bar;
    return new LabeledCardMessageBar(window);
}

void LabeledCardMessageBar::show(QWidget* context, const QString& message, AppAlertTone tone)
{
    if (auto* bar = of(context))
        bar->enqueue(message, tone);
}

void LabeledCardMessageBar::setTimer(std::unique_ptr<AlertTimer> timer)
{
    if (m_timer)
        m_timer->stop();
    m_timer = timer ? std::move(timer) : std::make_unique<QtBarTimer>(this);
}

void LabeledCardMessageBar::enqueue(const QString& message, AppAlertTone tone)
{
    m_waiting.push_back({message, tone});
    if (!m_bar)
        showNext();
}

void LabeledCardMessageBar::showNext()
{
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    if (m_waiting.empty())
        return;
    const Message next = m_waiting.front();
    m_waiting.pop_front();
    m_bar = new AppAlertBar(next.text, next.tone, m_window);
    m_bar->setObjectName(QStringLiteral("CardMessage"));
    placeBar();
    m_bar->show();
    m_bar->raise();
    m_timer->start(kShowMs, [this] { showNext(); });
}

void LabeledCardMessageBar::placeBar()
{
    if (!m_bar)
        return;
    const int free = std::max(0, m_window->width() - 2 * (kInset - kShadow));
    const int width = std::min(free, kMaxWidth + 2 * kShadow);
    const int height = m_bar->heightForWidth(width);
    m_bar->setGeometry((m_window->width() - width) / 2, m_window->height() - (kInset - kShadow) - height, width,
                       height);
}

bool LabeledCardMessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        placeBar();
    // New children of the window would otherwise cover the bar.
    if (watched == m_window && event->type() == QEvent::ChildAdded && m_bar)
        QTimer::singleShot(0, m_bar, [bar = m_bar] { bar->raise(); });
    return QObject::eventFilter(watched, event);
}

} // namespace velto
