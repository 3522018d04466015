/*
 * Draws a scrolling list of log lines from a model it only reads, and turns pointer positions into
 * hovers, taps and signals. The vertical scroll bar's value is the shared offset: painting, hit
 * testing and the tip all derive their rectangles from it, so they agree on where a line lies.
 * After the model changes, contentChanged must run, since it fits the scroll range to the new line
 * count before a repaint is asked for. Taps travel as integer keys from hitAt through hitKey, and
 * come back through hitFromKey to tapped, which emits the matching signal for the owner to act on.
 */
#include "app/pages/osc_log_list.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace velto {

using namespace osc_log_style;

namespace {

// Separates the cells whose tap copies text from the download cell, whose tap hands over the
// entry's bytes instead. It has to agree with copyText, which returns an empty string for that
// same column.
bool copies(OscLogColumn c)
{
    return c != OscLogColumn::download;
}

} // namespace

// The base class has already created the viewport when m_tip takes it. The model pointer is kept
// and not owned, so the model must outlive the list.
OscLogList::OscLogList(const OscLogModel* model, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_tip(viewport())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // The list paints its own flat base: letting the lit surface beneath
    // repaint with every new row costs several times the rows themselves.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events would arrive only while a button is held, and neither the
    // cursor nor the tip would follow a plain hover.
    viewport()->setMouseTracking(true);
    // A tap counts where it starts and ends on the same banner, toggle or cell.
    new TapArea(
        viewport(), [this](QPointF p) { return hitKey(hitAt(p.toPoint())); },
        [this](int key) { tapped(hitFromKey(key)); });
    // Single shot, because contentChanged arms it for one delayed repaint at a time and reads its
    // active state as "a repaint is already due".
    m_nextPaint.setSingleShot(true);
    m_nextPaint.setTimerType(Qt::PreciseTimer);
    connect(&m_nextPaint, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    verticalScrollBar()->setSingleStep(OscLogGeometry::kLineHeight);
    // A thin bar that sits on the dark surface instead of the platform's.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 3px; min-height: 24px;"
        " margin: 0 1px 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 90); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Scrolling asks for a repaint directly and doesn't wait for m_nextPaint; Qt merges repeated
    // update() calls into one paint event.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &OscLogList::rowsMoved);
}

// Zero when the lines fit in the viewport. With 10 lines of 20 pixels and a viewport 150 high, the
// result is 50.
int OscLogList::maxOffset() const
{
    return std::max(0, m_model->lineCount() * OscLogGeometry::kLineHeight - viewport()->height());
}

// Setting the range clamps the current value, so a shrinking list can emit valueChanged from
// inside this call. The page step stays at least 1 even for a viewport without height.
void OscLogList::updateRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, maxOffset());
}

void OscLogList::setBaseColor(const QColor& color)
{
    m_base = color;
    viewport()->update();
}

// The range is set first because rowsMoved hit-tests with the scroll bar's value, which the new
// range may have clamped. A repaint is then either requested now or left to the timer: with a 17
// ms frame and the last paint 5 ms ago, the timer runs for 12 ms. Before the first paint
// m_sincePaint is invalid, which counts as a full frame elapsed.
void OscLogList::contentChanged()
{
    updateRange();
    // Rows dropped at the front move the others up.
    rowsMoved();
    // However fast rows come, the lines are painted at most once a frame.
    if (m_nextPaint.isActive())
        return;
    const qint64 frame = frameIntervalMs();
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : frame;
    if (since >= frame)
        viewport()->update();
    else
        m_nextPaint.start(int(frame - since));
}

// Rounds up so that the interval is never shorter than the screen's frame: 60 Hz gives 17 ms, 144
// Hz gives 7 ms. Without a screen, or with a rate below 1, it falls back to 16 ms, which also
// avoids dividing by zero.
qint64 OscLogList::frameIntervalMs() const
{
    const QScreen* s = screen();
    const qreal rate = s ? s->refreshRate() : 0;
    return rate >= 1 ? qint64(std::ceil(1000 / rate)) : 16;
}

void OscLogList::setBannerCount(int count)
{
    if (count == m_banner)
        return;
    m_banner = count;
    viewport()->update();
}

QString OscLogList::bannerText() const
{
    return m_banner > 0 ? QString::number(m_banner) + QStringLiteral(" more messages below") : QString();
}

// The top is negative for a line that starts above the viewport. The index isn't checked against
// the line count.
QRect OscLogList::lineRect(int index) const
{
    const int top = index * OscLogGeometry::kLineHeight - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), OscLogGeometry::kLineHeight);
}

QRect OscLogList::cellRect(int index, OscLogColumn column) const
{
    return OscLogGeometry::cellRect(column, viewport()->width(), lineRect(index).top());
}

QRect OscLogList::toggleRect(int index) const
{
    const QRect line = lineRect(index);
    return QRect(0, line.top() + (line.height() - kToggleAreaHeight) / 2, OscLogGeometry::kToggleWidth, kToggleAreaHeight);
}

QRect OscLogList::bannerRect() const
{
    const QRect v = viewport()->rect();
    return QRect(0, v.height() - OscLogGeometry::kBannerHeight, v.width(), OscLogGeometry::kBannerHeight);
}

QPair<int, int> OscLogList::visibleLines() const
{
    const int lines = m_model->lineCount();
    if (lines == 0)
        return {0, 0};
    const int offset = verticalScrollBar()->value();
    const int first = std::clamp(offset / OscLogGeometry::kLineHeight, 0, lines);
    const int last = std::clamp((offset + viewport()->height() + OscLogGeometry::kLineHeight - 1) / OscLogGeometry::kLineHeight, first, lines);
    return {first, last};
}

QString OscLogList::timeText(const OscLogEntry& entry)
{
    // The zone's offset is read once per minute of the rows shown, not once
    // per row: a lookup reads the zone's rules, and an offset only ever
    // changes on a whole minute.
    constexpr qint64 kMinuteMs = 60'000;
    constexpr qint64 kDayMs = 86'400'000;
    // The starting minute is one that no real time falls in, so the first valid entry always looks
    // up the offset.
    static qint64 offsetMinute = std::numeric_limits<qint64>::min();
    static qint64 offsetMs = 0;
    if (!entry.time.isValid())
        return {};
    const qint64 utcMs = entry.time.toMSecsSinceEpoch();
    // Plain division rounds toward zero, so times before 1970 need the shifted form to round down:
    // -1 ms belongs to minute -1, not minute 0.
    const qint64 minute = utcMs >= 0 ? utcMs / kMinuteMs : (utcMs - kMinuteMs + 1) / kMinuteMs;
    if (minute != offsetMinute) {
        offsetMinute = minute;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * kMinuteMs).offsetFromUtc()) * 1000;
    }
    // The second remainder brings a negative result back into the day. At 1,000 ms UTC with an
    // offset of -1 hour, the sum is -3,599,000, which becomes 82,801,000, or 23:00:01.000.
    const qint64 ofDay = ((utcMs + offsetMs) % kDayMs + kDayMs) % kDayMs;
    return QTime::fromMSecsSinceStartOfDay(int(ofDay)).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString OscLogList::copyText(const OscLogEntry& entry, OscLogColumn column)
{
    switch (column) {
    case OscLogColumn::status: return oscStatusName(entry.status);
    case OscLogColumn::direction: return directionName(entry.direction);
    case OscLogColumn::time: return timeText(entry);
    case OscLogColumn::address: return oscLogWholeAddress(entry);
    case OscLogColumn::args: return oscLogWholeArgsText(entry);
    case OscLogColumn::download: break;
    }
    return {};
}

// Paints one line over the base colour that paintEvent has already filled in. The painter must
// arrive with the log font set, as fm is measured from it and fixes both the baseline and how text
// is fitted.
void OscLogList::paintLine(
    QPainter& p, const QFontMetrics& fm, const OscLogGlyphs& glyphs, int index, const QRect& rect) const
{
    const OscLogLine line = m_model->line(index);
    const OscLogEntry& e = m_model->lineEntry(line);
    const int width = rect.width();

    // The toggle column.
    const QRect toggle = toggleRect(index);
    if (line.kind == OscLogLine::Kind::collapsed) {
        glyphs.draw(p, glyphs.expand, QRectF(toggle).center());
    } else if (line.kind != OscLogLine::Kind::single) {
        // Lines of an expanded run each get a piece of the accent bar on the last pixel column of
        // the toggle area; only the first also gets the compress glyph.
        p.fillRect(QRect(toggle.right(), toggle.top(), 1, toggle.height()), kAccent);
        if (line.kind == OscLogLine::Kind::expandedFirst)
            glyphs.draw(p, glyphs.compress, QRectF(toggle).center() - QPointF(0.5, 0));
    }

    const auto cell = [&](OscLogColumn c) { return OscLogGeometry::cellRect(c, width, rect.top()); };
    const qreal midY = rect.top() + rect.height() / 2.0;

    const QRect status = cell(OscLogColumn::status);
    glyphs.draw(p, glyphs.dot[size_t(e.status)], QPointF(status.left() + kCellPad + 4, midY));
    const QRect dir = cell(OscLogColumn::direction);
    glyphs.draw(p, e.direction == Direction::sent ? glyphs.sent : glyphs.received, QPointF(dir.left() + kCellPad + 6, midY));

    p.setPen(kRowText);
    const int baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    for (OscLogColumn c : {OscLogColumn::time, OscLogColumn::address, OscLogColumn::args}) {
        const QRect r = cell(c).adjusted(kCellPad, 0, -kCellPad, 0);
        // For the time column this binds to a temporary string, which the const reference keeps
        // alive until the end of the loop step.
        const QString& text = c == OscLogColumn::time ? timeText(e) : c == OscLogColumn::address ? e.address : e.argsText;
        p.drawText(QPoint(r.left(), baseline), glyphs.fit(text, r.width(), fm));
    }

    const QRect download = cell(OscLogColumn::download);
    glyphs.draw(p, glyphs.download, QPointF(download.left() + kCellPad + 6, midY));

    p.fillRect(QRect(OscLogGeometry::kToggleWidth, rect.bottom(), width - OscLogGeometry::kToggleWidth, 1), kRowLine);
}

void OscLogList::paintEvent(QPaintEvent*)
{
    // Restarted by each paint, whatever caused it, so contentChanged measures its wait from the
    // latest one.
    m_sincePaint.start();
    // While this is set, the page holds back new rows, so the model's lines stay put during the
    // loop below.
    m_painting = true;
    {
        // The inner scope ends the painter before m_painting is cleared and framePainted goes out,
        // so listeners run with painting finished.
        QPainter p(viewport());
        // The whole viewport must be filled, because WA_OpaquePaintEvent tells Qt not to clear it
        // beforehand.
        p.fillRect(viewport()->rect(), m_base);
        p.setFont(logFont());
        const QFontMetrics fm(p.font());
        const OscLogGlyphs& glyphs = OscLogGlyphs::forRatio(viewport()->devicePixelRatioF());
        const auto [first, last] = visibleLines();
        for (int i = first; i < last; ++i)
            paintLine(p, fm, glyphs, i, lineRect(i));
        p.setRenderHint(QPainter::Antialiasing);

        // Drawn last so that it covers the rows beneath; hitAt tests the banner first for the same
        // reason.
        if (m_banner > 0) {
            const QRect banner = bannerRect();
            p.fillRect(banner, kAccent);
            QFont bold = logFont(true);
            bold.setFamily(QStringLiteral("DINPro"));
            bold.setPixelSize(12);
            p.setFont(bold);
            p.setPen(Qt::black);
            p.drawText(banner, Qt::AlignCenter, bannerText());
        }
    }
    m_painting = false;
    emit framePainted();
}

// The range is updated before resized is emitted, since a listener that moves the bar to its end
// needs the new maximum in place.
void OscLogList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    emit resized();
}

OscLogList::Hit OscLogList::hitAt(const QPoint& pos) const
{
    Hit hit;
    if (m_banner > 0 && bannerRect().contains(pos)) {
        hit.kind = Hit::Kind::banner;
        return hit;
    }
    const int offset = verticalScrollBar()->value();
    if (pos.y() < 0 || pos.x() < 0)
        return hit;
    const int index = (pos.y() + offset) / OscLogGeometry::kLineHeight;
    if (index >= m_model->lineCount())
        return hit;
    // The line is set even when the kind stays none, as in the toggle column of a single line.
    // Callers must go by the kind, not the line.
    hit.line = index;
    if (pos.x() < OscLogGeometry::kToggleWidth) {
        if (toggleRect(index).contains(pos) && m_model->line(index).kind != OscLogLine::Kind::single)
            hit.kind = Hit::Kind::toggle;
        return hit;
    }
    for (int c = 0; c < 6; ++c) {
        if (cellRect(index, OscLogColumn(c)).contains(pos)) {
            hit.kind = Hit::Kind::cell;
            hit.column = OscLogColumn(c);
            break;
        }
    }
    return hit;
}

void OscLogList::hoverAt(const QPoint& pos)
{
    const Hit hit = hitAt(pos);
    const bool clickable = hit.kind == Hit::Kind::banner || hit.kind == Hit::Kind::toggle
        || (hit.kind == Hit::Kind::cell && (copies(hit.column) || hit.column == OscLogColumn::download));
    if (clickable)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    // Only these two columns offer a tip, as their text may be cut to fit the cell; the tip
    // receives the entry's own string.
    if (hit.kind == Hit::Kind::cell && (hit.column == OscLogColumn::address || hit.column == OscLogColumn::args)) {
        const OscLogEntry& e = m_model->lineEntry(m_model->line(hit.line));
        m_tip.hover(cellRect(hit.line, hit.column), hit.column == OscLogColumn::address ? e.address : e.argsText);
    } else {
        m_tip.hide();
    }
}

void OscLogList::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position().toPoint();
    hoverAt(*m_pointer);
}

void OscLogList::leaveEvent(QEvent*)
{
    m_pointer.reset();
    m_tip.hide();
}

// Moving from the viewport onto the scroll bar stays inside the list, so leaveEvent doesn't run
// then. Catching the viewport's own Leave here ends the hover in that case too.
bool OscLogList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        m_pointer.reset();
        m_tip.hide();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Acts only when a tip is shown or pending, so rows streaming past a resting pointer don't start
// one by themselves.
void OscLogList::rowsMoved()
{
    if (m_pointer && (m_tip.isShown() || m_tip.isPending()))
        hoverAt(*m_pointer);
}

int OscLogList::hitKey(const Hit& hit)
{
    if (hit.kind == Hit::Kind::none)
        return -1;
    return (hit.line + 1) << 5 | int(hit.column) << 2 | int(hit.kind);
}

// Takes only keys that stand for a hit: the low bits of -1 would read as the banner.
OscLogList::Hit OscLogList::hitFromKey(int key)
{
    return {Hit::Kind(key & 3), (key >> 5) - 1, OscLogColumn((key >> 2) & 7)};
}

void OscLogList::tapped(const Hit& hit)
{
    switch (hit.kind) {
    case Hit::Kind::banner: emit bannerTapped(); break;
    case Hit::Kind::toggle: {
        const OscLogLine line = m_model->line(hit.line);
        emit toggleRequested(line.run, line.kind == OscLogLine::Kind::collapsed);
        break;
    }
    case Hit::Kind::cell: {
        const OscLogEntry& e = m_model->lineEntry(m_model->line(hit.line));
        if (hit.column == OscLogColumn::download)
            emit downloadRequested(e.bytes);
        else
            emit copyRequested(copyText(e, hit.column));
        break;
    }
    case Hit::Kind::none: break;
    }
}

} // namespace velto
