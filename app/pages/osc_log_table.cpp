/*
 * Joins the log model, its header and its list into one page, and decides when the list scrolls by
 * itself. New rows enter the model directly while the page is inactive, wait in m_deferred while
 * the list paints, and otherwise show through redraw. When the page follows the end, added rows
 * request a scroll that starts after the next painted frame; when it doesn't, they raise the
 * banner's count. m_programmatic marks scroll bar changes made by the page, so that onScroll
 * doesn't take them for the user's.
 */
#include "app/pages/osc_log_table.h"

#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/common/palette.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace velto {

namespace {

const QColor kInsetColor(palette::kInset);
constexpr qreal kInsetRadius = 10;
constexpr qreal kInsetDepth = 4;

} // namespace

OscLogTable::OscLogTable(OscLogKey& key, DownloadAction onDownload, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
    , m_onDownload(std::move(onDownload))
{
    setObjectName(QStringLiteral("OscLogTable"));
    m_clear = new AppButton({.onPressed = [this] { clearAll(); }, .label = QStringLiteral("Clear All"), .compact = true}, this);
    m_clear->setObjectName(QStringLiteral("clearAll"));
    auto* table = new QWidget;
    m_header = new OscLogHeader(table);
    m_header->setModel(&m_model);
    m_list = new OscLogList(&m_model, table);
    m_list->setBaseColor(kInsetColor);
    auto* insetColumn = new QVBoxLayout(table);
    insetColumn->setContentsMargins(0, 0, 0, 0);
    insetColumn->setSpacing(0);
    insetColumn->addWidget(m_header);
    insetColumn->addWidget(m_list, 1);
    m_inset = new NeumorphicInset(table, kInsetColor, kInsetRadius, kInsetDepth, QMarginsF(8, 6, 8, 8), this);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_clear);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_inset, 1);
    // Needs the layout created just above, since relayout writes its margins and spacing through
    // layout().
    relayout();

    m_scroll.setDuration(kScrollMs);
    m_scroll.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& v) { m_list->verticalScrollBar()->setValue(v.toInt()); });
    // Runs only when the animation reaches its end, not when onUserScroll stops it. The animation
    // is already stopped by then, so scrollToBottom can start it afresh.
    connect(&m_scroll, &QVariantAnimation::finished, this, [this] {
        // Rows that came during the last steps moved the end on: a list
        // that follows goes after it rather than stopping short.
        if (m_followBottom && !atEnd()) {
            scrollToBottom();
            return;
        }
        setFollow(atEnd());
    });

    QScrollBar* bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &OscLogTable::onScroll);
    // The bar emits actionTriggered before it applies the new value, so onUserScroll has stopped
    // the animation by the time onScroll sees the move. Calls to setValue don't emit it.
    connect(bar, &QScrollBar::actionTriggered, this, &OscLogTable::onUserScroll);
    connect(m_list, &OscLogList::framePainted, this, &OscLogTable::onFramePainted);
    connect(m_list, &OscLogList::bannerTapped, this, &OscLogTable::scrollToBottom);
    connect(m_list, &OscLogList::copyRequested, this, &OscLogTable::copy);
    connect(m_list, &OscLogList::downloadRequested, this, [this](const QByteArray& bytes) {
        if (m_onDownload)
            m_onDownload(bytes);
    });
    connect(m_list, &OscLogList::toggleRequested, this, [this](int run, bool expand) {
        m_model.setExpanded(run, expand);
        redraw();
    });
    connect(m_header, &OscLogHeader::statusToggled, this, &OscLogTable::toggleStatus);
    connect(m_header, &OscLogHeader::directionToggled, this, &OscLogTable::toggleDirection);
    // A running animation is left alone here; its finished handler compares with the new end and
    // goes on if needed.
    connect(m_list, &OscLogList::resized, this, [this] {
        // A list that follows stays at its end when its height changes.
        if (m_followBottom && m_scroll.state() != QAbstractAnimation::Running) {
            m_programmatic = true;
            m_list->verticalScrollBar()->setValue(m_list->maxOffset());
            m_programmatic = false;
        }
    });

    // Attached last, once the widgets and connections that a sink call may reach are in place. The
    // destructor detaches, so the key is left without a pointer to a destroyed page.
    m_key.attach(this);
}

OscLogTable::~OscLogTable()
{
    m_key.detach(this);
}

void OscLogTable::relayout()
{
    const int u = int(std::lround(GridProvider::of(this).u()));
    layout()->setContentsMargins(2 * u, 2 * u, 2 * u, 2 * u);
    layout()->setSpacing(u);
}

// A new parent may bring a different grid unit, so reparenting refreshes the margins just as a
// grid change does.
bool OscLogTable::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        relayout();
    return QWidget::event(event);
}

// --- rows ----------------------------------------------------------------

void OscLogTable::appendOscLogEntry(const OscLogEntry& entry)
{
    if (!m_active) {
        m_model.append(entry);
        return;
    }
    // A paint in progress never sees the rows change under it.
    if (m_list->painting()) {
        // Only the first held row queues applyDeferred; later ones join the same batch. The zero
        // timer fires from the event loop, after the paint has returned.
        m_deferred.push_back(entry);
        if (m_deferred.size() == 1)
            QTimer::singleShot(0, this, &OscLogTable::applyDeferred);
        return;
    }
    appendEntry(entry);
    redraw();
}

void OscLogTable::appendOscLogEntries(OscLogRows rows)
{
    if (rows.empty())
        return;
    if (!m_active) {
        m_model.append(std::move(rows));
        return;
    }
    if (m_list->painting()) {
        const bool first = m_deferred.empty();
        std::move(rows.begin(), rows.end(), std::back_inserter(m_deferred));
        if (first)
            QTimer::singleShot(0, this, &OscLogTable::applyDeferred);
        return;
    }
    appendEntries(std::move(rows));
    redraw();
}

void OscLogTable::applyDeferred()
{
    if (m_deferred.empty())
        return;
    // The exchange empties m_deferred before the rows are added, so a row held back later starts a
    // new batch with its own timer.
    appendEntries(std::exchange(m_deferred, {}));
    redraw();
}

void OscLogTable::appendEntry(const OscLogEntry& entry)
{
    m_model.append(entry);
    followAdded(1);
}

void OscLogTable::appendEntries(OscLogRows rows)
{
    // Counted before the move, which may leave rows empty.
    const int added = int(rows.size());
    m_model.append(std::move(rows));
    followAdded(added);
}

// Either asks for a scroll after the next frame or adds to the count that redraw shows in the
// banner. It changes no widget itself, so a redraw has to follow.
void OscLogTable::followAdded(int rows)
{
    if (!m_active || m_followBottom)
        m_scrollAfterFrame = true;
    else
        m_newBelow += rows;
}

void OscLogTable::redraw()
{
    // Range changes are not the user's scrolling: they leave following alone.
    m_programmatic = true;
    // Clearing or filtering can shorten the range and clamp the bar's value, which calls onScroll
    // at once, while the flag is still set.
    m_list->contentChanged();
    m_programmatic = false;
    m_list->setBannerCount(!m_followBottom && m_newBelow > 0 ? m_newBelow : 0);
}

// The flag is cleared first, so one request leads to one scroll. The user's scroll count is
// captured when the scroll is queued: if it was 3 and a wheel turn makes it 4 before the timer
// fires, the scroll is dropped.
void OscLogTable::onFramePainted()
{
    if (!m_scrollAfterFrame)
        return;
    m_scrollAfterFrame = false;
    QTimer::singleShot(0, this, [this, scrolls = m_userScrolls] {
        if (scrolls == m_userScrolls)
            scrollToBottom();
    });
}

// The explicit update makes sure a frame is painted even if contentChanged only armed its timer,
// as the scroll to the end waits for framePainted.
void OscLogTable::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active)
        return;
    redraw();
    m_scrollAfterFrame = true;
    m_list->viewport()->update();
}

// Rows held back during a paint are dropped too; an applyDeferred still queued then finds nothing
// and returns.
void OscLogTable::clearAll()
{
    m_model.clear();
    m_newBelow = 0;
    m_deferred.clear();
    redraw();
}

void OscLogTable::toggleStatus(OscStatus status)
{
    m_model.setStatusShown(status, !m_model.statusShown(status));
    redraw();
}

void OscLogTable::toggleDirection(Direction direction)
{
    m_model.setDirectionShown(direction, !m_model.directionShown(direction));
    redraw();
}

void OscLogTable::copy(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    showAppAlert(this, QStringLiteral("Copied to clipboard"));
}

// --- following -------------------------------------------------------------

bool OscLogTable::atEnd() const
{
    return m_list->verticalScrollBar()->value() >= m_list->maxOffset() - kEndSlack;
}

// Redraws even though no row changed, because the banner depends on following. Starting to follow
// resets the count of rows below, which hides it.
void OscLogTable::setFollow(bool follow)
{
    if (follow == m_followBottom)
        return;
    m_followBottom = follow;
    if (follow)
        m_newBelow = 0;
    redraw();
}

void OscLogTable::onScroll()
{
    if (m_programmatic)
        return;
    // On its way down the animation may reach the end, but its steps short
    // of the end are not the user scrolling away.
    if (m_scroll.state() == QAbstractAnimation::Running) {
        if (atEnd())
            setFollow(true);
        return;
    }
    setFollow(atEnd());
}

void OscLogTable::onUserScroll()
{
    // The user takes over: neither a running nor a pending scroll to the end
    // may pull the list back down.
    m_scroll.stop();
    m_scrollAfterFrame = false;
    ++m_userScrolls;
}

// Already at the end there is nothing to animate and finished would not come, so following is
// switched on directly. Otherwise onScroll or the finished handler does so on arrival.
void OscLogTable::scrollToBottom()
{
    const int target = m_list->maxOffset();
    const int from = m_list->verticalScrollBar()->value();
    if (m_scroll.state() == QAbstractAnimation::Running) {
        // Rows came while on the way: aim at the new end without starting over.
        m_scroll.setEndValue(target);
        return;
    }
    if (from >= target) {
        setFollow(true);
        return;
    }
    m_scroll.setStartValue(from);
    m_scroll.setEndValue(target);
    m_scroll.start();
}

} // namespace velto
