/*
 * Polls the device for its diagnostics text while the section is active and connected, and shows
 * the latest complete reply. request() sends the query, onShellInfo() collects the chunks that
 * come back, scheduleShow() spaces out the updates, and showCompleted() styles the text in small
 * steps before showText() puts it up. Three members carry a batch along: m_completed holds the
 * newest one waiting, m_building the one being styled, and m_text the one shown and copied.
 */
#include "app/system/setup/device_diagnostics_section.h"

#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/system/setup/diagnostics_text_view.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velto {
namespace {

QFont baseFont(qreal u)
{
    // The size is cut to a whole pixel within 11 to 14: u = 10 gives 9.2 and so 11, u = 14 gives
    // 12.88 and so 12, u = 20 gives 14.
    return monoFont(int(std::clamp(0.92 * u, 11.0, 14.0)));
}

// The page's u can change after the card is made (a wider window, or the
// first time the card lands under the page), so the fonts follow it.
void followUnit(QWidget* section, QWidget* view, QWidget* waiting, QWidget* area)
{
    const QFont font = baseFont(GridProvider::of(section, 1000).u());
    if (view->font() == font)
        return;
    view->setFont(font);
    waiting->setFont(font);
    // The area's height is counted in line heights, so a new font means its size hint has to be
    // asked for again.
    area->updateGeometry();
}

constexpr int kMinArea = 80;
constexpr int kMaxArea = 460;

// The text area: as tall as its text and padding, at least 80 and at most
// 460 high, with the copy button over its top right corner.
class DiagnosticsArea : public PlacingWidget {
public:
    std::function<int()> contentHeight;
    QWidget* copy = nullptr;
    QSize sizeHint() const override
    {
        return {600, std::clamp(contentHeight ? contentHeight() : kMinArea, kMinArea, kMaxArea)};
    }
    QSize minimumSizeHint() const override { return {200, kMinArea}; }

protected:
    void place() override
    {
        // The button is handed over only after the area has been made, so a placing before that
        // has nothing to do.
        if (!copy)
            return;
        const qreal u = GridProvider::of(this, 1000).u();
        const QSize hint = copy->sizeHint();
        const int margin = int(std::lround(1.5 * u));
        // With u = 20 the margin is 30, so in an area 600 wide a button 80 wide starts at x = 490.
        // Raising it keeps it above the text, which fills the same area.
        copy->setGeometry(width() - margin - hint.width(), margin, hint.width(), hint.height());
        copy->raise();
    }
};

} // namespace

DeviceDiagnosticsSection::DeviceDiagnosticsSection(bool active, QWidget* parent)
    : QWidget(parent)
    , m_active(active)
    , m_clock(SharedObjects::clockOf(parent))
    , m_showTimer(new QTimer(this))
    , m_area(new DiagnosticsArea)
    , m_view(new DiagnosticsTextView)
    , m_waiting(new QLabel(kWaiting))
    , m_network(this, {.connected = [this] { onConnected(); }})
{
    const qreal u = GridProvider::of(this, 1000).u();
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setTextFont(baseFont(u));
    m_view->setStyleSheet(QStringLiteral(
        "QScrollBar { background: #29292C; border: none; width: 10px; height: 10px; }"
        " QScrollBar::handle { background: #55555B; border-radius: 4px; min-width: 24px; min-height: 24px; }"
        " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        " QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
    m_waiting->setTextFormat(Qt::PlainText);
    m_waiting->setAlignment(Qt::AlignCenter);
    m_waiting->setFont(baseFont(u));
    m_waiting->setStyleSheet(QStringLiteral("color: #6E6E76;"));

    auto* stackHolder = new QWidget;
    auto* stack = new QStackedLayout(stackHolder);
    stack->setStackingMode(QStackedLayout::StackOne);
    stack->addWidget(m_waiting);
    stack->addWidget(m_view);
    auto* inset = new NeumorphicInset(stackHolder, QColor::fromRgba(palette::kWell), 6, 3, QMarginsF(u, u, u, u));
    auto* al = new QVBoxLayout(m_area);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(inset);
    static_cast<DiagnosticsArea*>(m_area)->contentHeight = [this] {
        const qreal unit = GridProvider::of(this, 1000).u();
        // Without text the height is that of one line, for the waiting label. Capping the count at
        // kMaxArea does not change the hint, which is clamped to that many pixels anyway, but
        // keeps a huge text from overflowing the int.
        const qreal lines = m_text.isEmpty() ? 1 : std::min<qreal>(m_view->styled().lineCount(), kMaxArea);
        return int(std::ceil(lines * m_view->lineHeight() + 2 * unit + m_view->horizontalScrollBar()->sizeHint().height() + 8));
    };
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_copy = new AppButton({.label = QStringLiteral("Copy"),
                            .icon = drawnIcon(Icon::copy),
                            .compact = true,
                            .tooltip = QStringLiteral("Copy diagnostics to clipboard")},
                           m_area);
    static_cast<DiagnosticsArea*>(m_area)->copy = m_copy;

    m_card = new LabeledCard(QStringLiteral("Diagnostics"), m_area);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_card);

    auto& registry = OscRegistry::instance();
    registry.registerAddress(kAddress);
    m_shellInfo = OscSubscription(kAddress, OscListener::bind(this, &DeviceDiagnosticsSection::onShellInfo));
    m_poll = m_clock->createTimer([this] { request(); });
    m_poll->start(std::chrono::milliseconds(kPollMs), true);
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &DeviceDiagnosticsSection::showCompleted);
    // m_text is still empty, so this puts up the waiting label and leaves the copy button without
    // an action.
    showText({});
    // Meeting a link already up counts as its connection: that asks.
    QTimer::singleShot(0, this, [this] { m_network.attach(); });
}

DeviceDiagnosticsSection::~DeviceDiagnosticsSection()
{
    // The poll's callback uses this object, so the timer goes before the members that request()
    // reads.
    m_poll.reset();
}

// A null clock returns to the shared one. The poll belongs to a clock, so it is made anew on the
// chosen one and its interval starts over.
void DeviceDiagnosticsSection::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = clock ? std::move(clock) : SharedObjects::clockOf(this);
    m_poll = m_clock->createTimer([this] { request(); });
    m_poll->start(std::chrono::milliseconds(kPollMs), true);
}

void DeviceDiagnosticsSection::setActive(bool active)
{
    // Only the change from inactive to active asks at once, instead of waiting for the next poll.
    // Going inactive leaves the timer running and the text in place; request() then returns early.
    const bool opened = active && !m_active;
    m_active = active;
    if (opened)
        request();
}

// The poll, activation and a new connection all come through here, so this one test decides
// whether a query goes out. The answer arrives through the subscription, not as a result of this
// call.
void DeviceDiagnosticsSection::request()
{
    if (!m_active || !m_network || !m_network->isConnected())
        return;
    (void)DeviceRequests(m_network.get()).query(kAddress);
}

void DeviceDiagnosticsSection::onShellInfo(const OscArgs& args)
{
    if (m_chunks.accept(args)) {
        // Replaces a batch that is still waiting, so only the newest one is styled next.
        m_completed = m_chunks.batch();
        scheduleShow();
    }
}

void DeviceDiagnosticsSection::scheduleShow()
{
    // A running timer or an unfinished build already leads back to showCompleted(), which picks up
    // m_completed by itself.
    if (m_showTimer->isActive() || m_building)
        return;
    // Before anything has been shown the full gap counts as elapsed, so the first batch is shown
    // without delay. If 300 ms have passed since the last one, the wait is kMinShowGapMs less 300.
    const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : kMinShowGapMs;
    m_showTimer->start(int(std::max<qint64>(0, kMinShowGapMs - since)));
}

void DeviceDiagnosticsSection::showCompleted()
{
    // A batch completed while another is being made ready waits for it: a
    // device that completes batches faster than they are read still gets
    // one shown.
    if (!m_building) {
        if (m_completed.isEmpty())
            return;
        // The exchange leaves m_completed empty, so a batch found there later is one that arrived
        // during this build.
        m_building = std::make_unique<diag::StyledTextBuilder>(std::exchange(m_completed, {}));
    }
    // Does a limited piece of the work and, if some is left, comes back through a zero timer, so
    // that input and painting get their turn between pieces of a long text.
    if (!m_building->step(kBuildStepChars)) {
        m_showTimer->start(0);
        return;
    }
    // Clears m_building before the end of the method, where scheduleShow() would otherwise see a
    // build in progress and leave the next batch waiting.
    const std::unique_ptr<diag::StyledTextBuilder> built = std::move(m_building);
    m_sinceShown.start();
    // Has to be set before showText(), which reads m_text to choose between the waiting label and
    // the view.
    m_text = built->takeText();
    showText(built->takeStyled());
    if (!m_completed.isEmpty())
        scheduleShow();
}

void DeviceDiagnosticsSection::showText(diag::StyledText styled)
{
    const bool empty = m_text.isEmpty();
    // The waiting label's parent is the holder whose layout is the stack made in the constructor;
    // the cast depends on that.
    auto* stack = static_cast<QStackedLayout*>(m_waiting->parentWidget()->layout());
    stack->setCurrentWidget(empty ? static_cast<QWidget*>(m_waiting) : m_view);
    if (empty)
        m_copy->setOnPressed({});
    else
        m_copy->setOnPressed([this] { copy(); });
    if (empty)
        return;
    m_view->setText(std::move(styled));
    // The new line count may change the area's height, so the layout has to ask for the hint
    // again.
    m_area->updateGeometry();
    m_copy->raise();
}

void DeviceDiagnosticsSection::copy()
{
    if (m_text.isEmpty())
        return;
    // m_text keeps its ANSI sequences; they are removed only in the copy that goes to the
    // clipboard. Where no bottom bar host is found, the text is copied without a message.
    QGuiApplication::clipboard()->setText(diag::stripAnsi(m_text));
    if (auto* host = BottomBarHost::of(this))
        host->show({.message = QStringLiteral("Diagnostics copied to clipboard"),
                    .durationMs = 2000,
                    .objectName = QStringLiteral("diagnosticsCopiedBar")});
}

bool DeviceDiagnosticsSection::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange || e->type() == GridProvider::changeEventType())
        followUnit(this, m_view, m_waiting, m_area);
    // A grid change alters only sizes, so it does not attach again; showing or reparenting does
    // both.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        m_network.attach();
    return QWidget::event(e);
}

void DeviceDiagnosticsSection::onConnected()
{
    // A device that started again counts from 0.
    m_chunks.reset();
    // Asked after the reset, so the reply meets an empty collector. The text on show and a batch
    // already completed are kept until a newer one replaces them.
    request();
}

} // namespace velto
