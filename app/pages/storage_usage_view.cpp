/*
 * Draws flash usage as a segmented bar with a wrapping legend below. setRegions() turns the
 * regions into a UsageBar, from which both the segments and the legend items are read, in the same
 * order and with the free space last. legendLayout() is the one place that wraps the legend;
 * heightForWidth() and paintEvent() both call it, so the height asked for matches what is drawn.
 */
#include "app/pages/storage_usage_view.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace velto {
namespace {

constexpr qreal kSwatch = 10;
constexpr qreal kInsetPad = 3;

// The page has no grid provider: the default unit.
const GridTokens& usageTokens()
{
    static const GridTokens t(1200);
    return t;
}

QFont legendFont()
{
    // Keeps the label style and changes only its size, to 1.1 units.
    TextStyle s = usageTokens().textLabel();
    s.size = 1.1 * usageTokens().u();
    return s.font();
}

} // namespace

StorageUsageView::StorageUsageView(QWidget* parent) : QWidget(parent)
{
    // An empty list still goes through usageBar(), so the bar is set up before the first real
    // data.
    setRegions({});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StorageUsageView::setRegions(const QList<RegionUsage>& regions)
{
    m_bar = usageBar(regions);
    // New texts may wrap onto more or fewer lines, so the parent layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

QList<StorageUsageView::Item> StorageUsageView::legendItems() const
{
    QList<Item> items;
    for (const UsageSegment& s : m_bar.regions)
        items.append({s.color, s.name + QLatin1Char(' ') + formatSize(s.used)});
    items.append({QColor::fromRgba(kFreeColor), QStringLiteral("free ") + formatSize(m_bar.freeBytes)});
    return items;
}

QStringList StorageUsageView::legendTexts() const
{
    QStringList out;
    for (const Item& i : legendItems())
        out << i.text;
    return out;
}

// Returns one point per legend item, in item order, and writes the full height, bar included, to
// `height`. With a unit of 10 and texts 75 wide, an item takes 10 + 5 + 75 = 90 and the next
// starts 105 further on; at a width of 200 the second ends at 195 and fits, and the third wraps.
QList<QPointF> StorageUsageView::legendLayout(int width, qreal* height) const
{
    const qreal u = usageTokens().u();
    const QFontMetricsF fm(legendFont());
    const qreal line = std::max(kSwatch, fm.height());
    qreal x = 0;
    qreal y = kBarHeight + 2 * kInsetPad + u;
    QList<QPointF> out;
    for (const Item& item : legendItems()) {
        const qreal w = kSwatch + 0.5 * u + fm.horizontalAdvance(item.text);
        // The test x > 0 keeps an item wider than the whole view on its line instead of leaving an
        // empty line before it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += line + 0.5 * u;
        }
        out << QPointF(x, y);
        x += w + 1.5 * u;
    }
    *height = y + line;
    return out;
}

int StorageUsageView::heightForWidth(int width) const
{
    qreal h = 0;
    legendLayout(width, &h);
    return int(std::ceil(h));
}

QSize StorageUsageView::sizeHint() const
{
    return {480, heightForWidth(480)};
}

void StorageUsageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The sunken inset around the bar: darker face, shade on top, light below.
    const QRectF inset(0, 0, width(), kBarHeight + 2 * kInsetPad);
    QPainterPath insetPath;
    insetPath.addRoundedRect(inset, kBarRadius + kInsetPad, kBarRadius + kInsetPad);
    p.fillPath(insetPath, QColor::fromRgba(palette::kInset));
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.drawLine(QPointF(inset.left() + 6, inset.top() + 0.5), QPointF(inset.right() - 6, inset.top() + 0.5));
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.drawLine(QPointF(inset.left() + 6, inset.bottom() - 0.5), QPointF(inset.right() - 6, inset.bottom() - 0.5));

    const QRectF track = inset.adjusted(kInsetPad, kInsetPad, -kInsetPad, -kInsetPad);
    QPainterPath clip;
    clip.addRoundedRect(track, kBarRadius, kBarRadius);
    p.save();
    p.setClipPath(clip);
    // Segment widths come from the weights, while the legend shows byte sizes. Weights of 1 and 1
    // with a free weight of 2 split a track of 400 into 100, 100 and 200.
    qint64 total = m_bar.freeWeight;
    for (const UsageSegment& s : m_bar.regions)
        total += s.weight;
    qreal x = track.left();
    // x is captured by reference, so each call starts where the last one ended. A total of zero
    // draws nothing and avoids the division.
    const auto segment = [&](qint64 weight, const QColor& c) {
        if (total <= 0 || weight <= 0)
            return;
        const qreal w = track.width() * qreal(weight) / qreal(total);
        p.fillRect(QRectF(x, track.top(), w, track.height()), c);
        x += w;
    };
    for (const UsageSegment& s : m_bar.regions)
        segment(s.weight, s.color);
    segment(m_bar.freeWeight, QColor::fromRgba(kFreeColor));
    // Lifts the clip to the track, which would otherwise hide the legend.
    p.restore();

    qreal height = 0;
    const QList<QPointF> at = legendLayout(width(), &height);
    const QList<Item> items = legendItems();
    const QFont font = legendFont();
    const QFontMetricsF fm(font);
    // Must equal the line height in legendLayout(), or swatches and texts would drift from their
    // rows.
    const qreal line = std::max(kSwatch, fm.height());
    p.setFont(font);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QPointF o = at[i];
        p.fillRect(QRectF(o.x(), o.y() + (line - kSwatch) / 2, kSwatch, kSwatch), items[i].color);
        p.setPen(QColor::fromRgba(kLegendText));
        // The box is simply wide, as legendLayout() has already settled the line breaks.
        p.drawText(QRectF(o.x() + kSwatch + 0.5 * usageTokens().u(), o.y(), 1000, line), Qt::AlignVCenter | Qt::AlignLeft,
                   items[i].text);
    }
}

} // namespace velto
