/*
 * Lays out the signal-flow diagram and keeps its arrows in step with the tiles. The area passes
 * its width to layoutDiagram, which picks a scale, places sections and tiles, and records the
 * numbers the arrows depend on. Changes of a send's source, of the layout or of the window's size
 * end in scheduleArrowUpdate, which merges requests and runs updateArrows from the event loop.
 * That reads the tiles' real positions, so it draws nothing before the first layout and postpones
 * its work while the card is hidden.
 */
#include "app/system/overview/system_overview.h"

#include "app/controls/common/palette.h"

#include "app/controls/card/card_content_holder.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/placing_widget.h"
#include "app/link/network_clock.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/system/overview/input_tile.h"
#include "app/system/overview/overview_section_box.h"
#include "app/system/overview/video_format_tile.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kSendsTint = QColor::fromRgba(palette::kSendsTint);
// The tint of the output side's boxes (Out, Return).
const QColor kOutputTint = QColor::fromRgba(0xFF49A0F8);

QString sourceAddress(int send)
{
    return QStringLiteral("/send/%1/input").arg(send);
}

QRect scaled(const QRectF& r, qreal s)
{
    return QRectF(r.topLeft() * s, r.size() * s).toRect();
}

} // namespace

// The card's content: the diagram, sized by the overview for each width.
class SystemOverview::Area : public PlacingWidget {
public:
    explicit Area(SystemOverview* owner) : m_owner(owner)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The parent layout asks for heightForWidth only when the policy says so; the fixed
        // vertical policy then holds the area to that height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_owner->heightFor(width); }
    // The unscaled height: the page's layouts size the card from its hint,
    // and at the narrowest width the diagram is scaled a little, so that
    // hint would cut the bottom of the diagram at any wider one.
    QSize sizeHint() const override { return {int(kMinDiagramWidth), heightForWidth(QWIDGETSIZE_MAX)}; }
    // A zero minimum lets the layout go below the hint's 895, where the diagram scales down
    // instead of being cut off.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void place() override { m_owner->layoutDiagram(width()); }

private:
    SystemOverview* m_owner;
};

// Paints the arrows over the tiles, scaled with the diagram.
class SystemOverview::ArrowLayer : public QWidget {
public:
    explicit ArrowLayer(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setArrows(ArrowList arrows)
    {
        if (m_painter && m_painter->arrows() == arrows)
            return;
        m_painter = std::make_unique<ArrowsPainter>(std::move(arrows));
        update();
    }
    void setScale(qreal s)
    {
        m_scale = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // There is no painter until the first setArrows.
        if (!m_painter || !reaches(event->region()))
            return;
        QPainter p(this);
        p.scale(m_scale, m_scale);
        m_painter->paint(p, QSizeF(size()) / m_scale);
    }

private:
    // Whether an arrow, its shadow or its outline may show in `region`: a
    // tile's new line lies under none, and a paint there costs every curve.
    bool reaches(const QRegion& region) const
    {
        const ArrowList& arrows = m_painter->arrows();
        if (!arrows)
            return false;
        // The shadow's blur, offset and pen reach less than this past a
        // curve's control points.
        constexpr qreal kReach = 16;
        for (const Arrow& a : *arrows) {
            const ArrowsPainter::Geometry g = ArrowsPainter::geometry(a);
            QRectF hull(a.start, a.start);
            for (const QPointF& q : {g.c1, g.c2, g.base, g.p1, g.p2, a.end})
                hull |= QRectF(q, q);
            hull.adjust(-kReach, -kReach, kReach, kReach);
            if (region.intersects(QRectF(hull.topLeft() * m_scale, hull.size() * m_scale).toAlignedRect()))
                return true;
        }
        return false;
    }

    std::unique_ptr<ArrowsPainter> m_painter;
    qreal m_scale = 1;
};

SystemOverview::SystemOverview(QWidget* parent)
    : LabeledCard(QStringLiteral("System Overview"), cardContentHolder(), {}, parent)
    , m_area(nullptr)
    , m_diagram(nullptr)
{
    setObjectName(QStringLiteral("SystemOverview"));
    m_area = new Area(this);
    m_diagram = new QWidget(m_area);
    m_diagram->setObjectName(QStringLiteral("overviewDiagram"));
    using Pos = OverviewSectionBox::LabelPosition;
    const qreal u = GridProvider::of(this).u();
    // Sections are made before the tiles and so lie beneath them, as later siblings stack on top;
    // the arrow layer comes last and covers both.
    m_sections[0] = new OverviewSectionBox(
        {.tint = kWhite, .labelPosition = Pos::top, .label = QStringLiteral("Inputs"), .contentInset = u}, m_diagram);
    m_sections[1] = new OverviewSectionBox(
        {.tint = kSendsTint, .labelPosition = Pos::bottom, .label = QStringLiteral("Sends"), .contentInset = u},
        m_diagram);
    m_sections[2] = new OverviewSectionBox({.tint = kOutputTint, .labelPosition = Pos::top, .label = QStringLiteral("Out"),
                                            .alignLabelRight = true, .hugRight = true},
                                           m_diagram);
    m_sections[3] = new OverviewSectionBox({.tint = kOutputTint, .labelPosition = Pos::bottom,
                                            .label = QStringLiteral("Return"), .alignLabelRight = true,
                                            .hugRight = true},
                                           m_diagram);
    for (int i = 0; i < kInputs; ++i)
        m_inputs[size_t(i)] = new InputTile(i + 1, m_diagram);
    for (int s = 0; s < kSends; ++s)
        m_sends[size_t(s)] = new VideoFormatTile(VideoFormatTileConfig::analogSend(s + 1), m_diagram);
    m_out = new VideoFormatTile(VideoFormatTileConfig::hdmiOut(), m_diagram);
    m_return = new VideoFormatTile(VideoFormatTileConfig::returnPath(), m_diagram);
    m_arrowLayer = new ArrowLayer(m_diagram);
    m_arrowLayer->raise();
    content()->layout()->addWidget(m_area);

    useClock(SharedObjects::clockOf(parent));
    // Sends are numbered from 1 in the addresses, while the arrays start at 0. The listener
    // ignores its arguments because sourceOf reads the registry again when the arrows are built.
    for (int s = 1; s <= kSends; ++s)
        m_sourceListeners.addRegistered(sourceAddress(s), [this](const OscArgs&) { scheduleArrowUpdate(); });
    scheduleArrowUpdate();
}

SystemOverview::~SystemOverview()
{
    // The timer's callback uses this object, so it goes before anything else is torn down.
    m_debounce.reset();
    if (m_window)
        m_window->removeEventFilter(this);
}

void SystemOverview::setClock(std::shared_ptr<NetworkClock> clock)
{
    // Noted before the clock is moved from. A null clock clears the flag, so watchWindow may again
    // pick the window's own clock.
    m_clockGiven = bool(clock);
    useClock(clock ? std::move(clock) : SharedObjects::clockOf(this));
}

void SystemOverview::useClock(std::shared_ptr<NetworkClock> clock)
{
    // watchWindow comes here on each show or change of parent; an unchanged clock keeps its timer
    // and any countdown that is running.
    if (clock == m_clock && m_debounce)
        return;
    m_clock = std::move(clock);
    m_debounce = m_clock->createTimer([this] { scheduleArrowUpdate(); });
}

qreal SystemOverview::diagramWidth(qreal maxWidth)
{
    return std::max(kMinDiagramWidth, maxWidth);
}

qreal SystemOverview::tileWidth(qreal diagramWidth, qreal u)
{
    // The width left after the fixed parts is shared by four input slots, each with 8 of spacing.
    // At width 1200 and u 20 that is 848.5 / 4 - 8 = 204.125; at 895 it is 127.875, which the
    // clamp raises to 151.
    const qreal t = (diagramWidth - 60 - 175 - (112.5 - u) - 24) / 4 - 8;
    return std::clamp(t, kFixedTileWidth, kMaxTileWidth);
}

int SystemOverview::heightFor(int areaWidth) const
{
    // A layout may ask for a height before the sections exist.
    if (!m_sections[0])
        return 0;
    const qreal u = GridProvider::of(this).u();
    const qreal maxWidth = std::max(0.0, areaWidth - u);
    const qreal w = diagramWidth(maxWidth);
    // With no width the scale stays 1 instead of 0, since painting and anchorOf divide by it.
    // layoutDiagram uses the same formula, and the two must agree or the card's height won't fit
    // the diagram.
    const qreal s = maxWidth > 0 ? std::min(1.0, maxWidth / w) : 1.0;
    const QSizeF box = m_sections[0]->boxSize({0, kTileHeight});
    // Each box is 136 high, as boxSize counts the label wherever it sits, and has 8 of outer
    // margin, so the full height is 2 * 144 + 60 = 348. An area 620 wide at u 20 leaves 600, a
    // scale of about 0.67 and a height of 234.
    const qreal height = 2 * (box.height() + 8) + kColumnGap;
    return int(std::ceil(height * s));
}

void SystemOverview::layoutDiagram(int areaWidth)
{
    // The arrow layer is the last child made, so once it is set the sections and tiles exist too.
    if (!m_arrowLayer)
        return;
    const qreal u = GridProvider::of(this).u();
    const qreal maxWidth = std::max(0.0, areaWidth - u);
    const qreal w = diagramWidth(maxWidth);
    const qreal t = tileWidth(w, u);
    const qreal s = maxWidth > 0 ? std::min(1.0, maxWidth / w) : 1.0;
    m_width = w;
    m_tileWidth = t;
    m_scale = s;

    // Takes the corner of the section's outer margins and returns where its content begins and the
    // full height with margins, both unscaled. For the inputs with an inset of 20, the box sits at
    // (0, 4), the content at (12, 32), and the height is 144.
    auto place = [&](OverviewSectionBox* box, QPointF outerTopLeft, QSizeF content) {
        box->setScale(s);
        const QMarginsF out = box->outerMargins();
        const QPointF at = outerTopLeft + QPointF(out.left(), out.top());
        const QSizeF size = box->boxSize(content);
        box->setGeometry(scaled(QRectF(at, size), s));
        return std::pair{at + box->contentOffset(), out.top() + size.height() + out.bottom()};
    };
    auto placeTile = [&](QWidget* tile, QRectF r) {
        tile->setGeometry(scaled(r, s));
        if (auto* st = qobject_cast<StatusTile*>(tile))
            st->setScale(s);
    };

    // Left column: inputs, a gap, sends.
    const auto [inputsAt, inputsHeight] = place(m_sections[0], {0, 0}, {kInputs * (t + 8), kTileHeight});
    // Each tile sits in a slot of t + 8 with 4 on either side. With t 151 and the content at 12,
    // the tiles start at 16, 175, 334 and 493.
    for (int i = 0; i < kInputs; ++i)
        placeTile(m_inputs[size_t(i)], QRectF(inputsAt.x() + i * (t + 8) + 4, inputsAt.y(), t, kTileHeight));
    const qreal lowerTop = inputsHeight + kColumnGap;
    const auto [sendsAt, sendsHeight] = place(m_sections[1], {0, lowerTop}, {kSends * (t + 8), kTileHeight});
    for (int i = 0; i < kSends; ++i)
        placeTile(m_sends[size_t(i)], QRectF(sendsAt.x() + i * (t + 8) + 4, sendsAt.y(), t, kTileHeight));

    // Right column, pushed to the right edge.
    const QSizeF fixed(kFixedTileWidth, kTileHeight);
    const QMarginsF outMargins = m_sections[2]->outerMargins();
    // 4 + 8 + 151 + 8 + 0 = 171, so in a diagram 895 wide this column starts at 724.
    const qreal rightWidth = outMargins.left() + m_sections[2]->boxSize(fixed).width() + outMargins.right();
    const auto [outAt, outHeight] = place(m_sections[2], {w - rightWidth, 0}, fixed);
    placeTile(m_out, QRectF(outAt, fixed));
    const auto [returnAt, returnHeight] = place(m_sections[3], {w - rightWidth, outHeight + kColumnGap}, fixed);
    placeTile(m_return, QRectF(returnAt, fixed));

    const qreal height = std::max(lowerTop + sendsHeight, outHeight + kColumnGap + returnHeight);
    m_diagram->setGeometry(scaled(QRectF(0, 0, w, height), s));
    m_arrowLayer->setGeometry(m_diagram->rect());
    m_arrowLayer->setScale(s);
    m_laidOut = areaWidth > 0;
    // The first arrows wait for the first layout. Later, a layout that moved
    // the tiles while no resize is settling (the page shown again after one,
    // a scroll bar that came or went) moves the arrows with them.
    if (!m_laidOut || !isVisible())
        return;
    // While the debounce runs, a moved layout is left to it, as its end schedules the update
    // anyway.
    if (m_updates == 0 || m_arrowsStale || (layoutKey() != m_arrowsKey && !m_debounce->isActive()))
        scheduleArrowUpdate();
}

std::array<qreal, 4> SystemOverview::layoutKey() const
{
    return {m_width, m_tileWidth, m_scale, GridProvider::of(this).u()};
}

QPointF SystemOverview::anchorOf(const QWidget* tile, QPointF fraction) const
{
    // The tile's size is already in scaled pixels, so the point goes through the window in pixels
    // and only the result is divided by the scale. The tile must be in the diagram's window.
    const QPointF local(tile->width() * fraction.x(), tile->height() * fraction.y());
    const QPointF inWindow = tile->mapTo(tile->window(), local);
    const QPointF inDiagram = m_diagram->mapFrom(m_diagram->window(), inWindow);
    return inDiagram / m_scale;
}

int SystemOverview::sourceOf(int send) const
{
    const OscParam* param = OscRegistry::instance().allParams().find(sourceAddress(send));
    // Without a value a send counts as fed by the input of its own number: send 2 by input 2.
    if (!param || param->value().isEmpty())
        return send;
    const OscArg& first = param->value().first();
    // An integer outside 0 to 5 becomes -1. Text is read as a decimal number, so "4" gives 4 and
    // "abc" gives -1; its range isn't checked here, and updateArrows ignores numbers it has no
    // tile for.
    if (first.isInt())
        return first.toInt() >= 0 && first.toInt() <= 5 ? int(first.toInt()) : -1;
    bool ok = false;
    const int v = first.toText().toInt(&ok, 10);
    return ok ? v : -1;
}

void SystemOverview::scheduleArrowUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    // After the next frame: the tiles have their positions by then.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a request made while the arrows are updated, such as from a slot
        // of arrowsUpdated, queues another run.
        m_updatePending = false;
        updateArrows();
    });
}

void SystemOverview::updateArrows()
{
    // Nothing needs to be remembered here before the first arrows: layoutDiagram asks for an
    // update as long as m_updates is 0.
    if (!m_laidOut)
        return;
    if (!isVisible()) {
        // The next show event sees this flag and schedules the update again.
        m_arrowsStale = true;
        return;
    }
    auto list = std::make_shared<QList<Arrow>>();
    const QPointF top(0.5, 0.0);
    const QPointF bottom(0.5, 1.0);
    auto connectTiles = [&](const QWidget* from, const QWidget* to, QPointF fromAnchor, QPointF toAnchor,
                            qreal arcUp) {
        if (!from || !to)
            return;
        list->append(Arrow{anchorOf(from, fromAnchor), anchorOf(to, toAnchor), arcUp});
    };
    for (int s = 1; s <= kSends; ++s) {
        const int source = sourceOf(s);
        // Inputs 1 to 4 run from their bottom edge down to the send's top. Source 5 is the Return
        // tile, whose arrow joins two top edges and so gets an arc of 30. Other values, 0 and -1
        // among them, draw no arrow.
        if (source >= 1 && source <= kInputs)
            connectTiles(inputTile(source), sendTile(s), bottom, top, 0);
        else if (source == 5)
            connectTiles(m_return, sendTile(s), top, top, 30);
    }
    connectTiles(m_return, m_out, top, bottom, 0);
    m_arrowsStale = false;
    // Stored with the arrows it belongs to, so that layoutDiagram can tell whether the tiles have
    // moved since.
    m_arrowsKey = layoutKey();
    m_arrows = std::move(list);
    m_arrowLayer->setArrows(m_arrows);
    ++m_updates;
    // Emitted last, so a slot already reads the new arrows and count.
    emit arrowsUpdated();
}

bool SystemOverview::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        watchWindow();
    if (e->type() == QEvent::Show && m_arrowsStale)
        scheduleArrowUpdate();
    // A new grid unit changes the tile widths even when the area keeps its width, so no resize can
    // be relied on to lay them out again.
    if (e->type() == GridProvider::changeEventType() && m_area)
        layoutDiagram(m_area->width());
    return LabeledCard::event(e);
}

void SystemOverview::watchWindow()
{
    // Made before it had a parent, the card found no clock of the window's
    // then.
    if (!m_clockGiven)
        useClock(SharedObjects::clockOf(this));
    QWidget* w = window();
    // Shows within the same window end here and keep the filter already installed.
    if (w == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
}

bool SystemOverview::eventFilter(QObject* watched, QEvent* e)
{
    // Size and pixel ratio: Qt tells a window of a new screen's ratio with
    // its screen-change event.
    if (watched == m_window && (e->type() == QEvent::Resize || e->type() == QEvent::ScreenChangeInternal))
        onMetricsChanged();
    return LabeledCard::eventFilter(watched, e);
}

void SystemOverview::onMetricsChanged()
{
    // A continuous resize recomputes the arrows once, after it settles.
    m_debounce->start(std::chrono::milliseconds(kDebounceMs), false);
}

} // namespace velto
