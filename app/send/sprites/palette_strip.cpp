/*
 * Converts sprite palette bytes to and from displayable colours and draws them as a row of
 * tappable swatches. A strip sorts the entries once, when it is built; painting and hit testing
 * both place them by that order through swatchRect, so a tap lands on what was drawn. The strip
 * has no way to change its palette or copper entry afterwards, so a change takes a new strip.
 * Reads and writes of an entry go through hasPaletteEntry first.
 */
#include "app/send/sprites/palette_strip.h"

#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr int kEntryBytes = 4;
constexpr qreal kSwatchRadius = 4;
constexpr int kChecker = 5;
constexpr QRgb kCheckerLight = 0xFFB4B4B8;
constexpr QRgb kCheckerDark = 0xFF6E6E74;

struct Shown {
    int r, g, b;
};

// The caller must have checked hasPaletteEntry. The quint8 casts keep bytes above 127 from turning
// negative where char is signed.
Shown shownOf(const QByteArray& palette, int i)
{
    const int at = i * kEntryBytes;
    return {paletteFull(quint8(palette[at])), paletteFull(quint8(palette[at + 3])),
            paletteFull(quint8(palette[at + 2]))};
}

} // namespace

int paletteFull(int v)
{
    // 16 gives 0 and 235 gives 255. A byte of 0 comes out at -19 and is clamped to 0.
    const double full = std::round((v - 16) * 255.0 / 219.0);
    return int(std::clamp(full, 0.0, 255.0));
}

int paletteLim(int v)
{
    const int c = std::clamp(v, 0, 255);
    // Adding 127 rounds the integer division to nearest: 128 gives 28159 / 255 = 110, plus 16 is
    // 126, which paletteFull turns back into 128.
    return (c * 219 + 127) / 255 + 16;
}

bool hasPaletteEntry(const QByteArray& palette, int i)
{
    // The last byte of the entry must exist: entry 15 needs byte 63, so 63 bytes hold only entries
    // 0 to 14.
    return i >= 0 && i < kPaletteEntries && qsizetype(kEntryBytes) * i + 3 < palette.size();
}

QColor swatchColor(const QByteArray& palette, int i)
{
    if (!hasPaletteEntry(palette, i))
        return QColor(0, 0, 0, 0);
    const Shown s = shownOf(palette, i);
    return QColor(s.r, s.g, s.b, quint8(palette[i * kEntryBytes + 1]));
}

QList<int> paletteOrder(const QByteArray& palette)
{
    struct Key {
        int entry;
        double luma;
        int chroma;
    };
    QList<Key> keys;
    for (int i = 1; i < kPaletteEntries; ++i) {
        // An entry the bytes do not hold sorts as black, so the order has 15 entries even for an
        // empty palette.
        Shown s{0, 0, 0};
        if (hasPaletteEntry(palette, i))
            s = shownOf(palette, i);
        const int chroma = std::max({s.r, s.g, s.b}) - std::min({s.r, s.g, s.b});
        keys.append({i, 0.299 * s.r + 0.587 * s.g + 0.114 * s.b, chroma});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.luma != b.luma)
            return a.luma < b.luma;
        return a.chroma < b.chroma;
    });
    QList<int> order;
    for (const Key& k : keys)
        order.append(k.entry);
    return order;
}

bool writePaletteEntry(QByteArray& palette, int i, const QColor& colour, int alpha)
{
    if (!hasPaletteEntry(palette, i))
        return false;
    const int at = i * kEntryBytes;
    palette[at] = char(paletteLim(colour.red()));
    // The alpha comes from the argument; the one inside the colour is ignored.
    palette[at + 1] = char(std::clamp(alpha, 0, 255));
    palette[at + 2] = char(paletteLim(colour.blue()));
    palette[at + 3] = char(paletteLim(colour.green()));
    return true;
}

void paintChecker(QPainter& p, const QRectF& area)
{
    p.save();
    // The squares overshoot the area, so they are clipped: a width of 12 draws three columns,
    // reaching 15. Intersecting keeps the rounded clip set by paintEvent.
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    for (int r = 0; r * kChecker < area.height(); ++r) {
        for (int c = 0; c * kChecker < area.width(); ++c) {
            p.setBrush(QColor::fromRgba((c + r) % 2 == 0 ? kCheckerLight : kCheckerDark));
            p.drawRect(QRectF(area.left() + c * kChecker, area.top() + r * kChecker, kChecker, kChecker));
        }
    }
    p.restore();
}

PaletteStrip::PaletteStrip(QByteArray palette, std::optional<int> copper, std::function<void(int)> onTap,
                           QWidget* parent)
    : QWidget(parent)
    , m_palette(std::move(palette))
    , m_copper(copper)
    , m_onTap(std::move(onTap))
    , m_order(paletteOrder(m_palette))
{
    new TapArea(
        this,
        [this](QPointF p) {
            // The gaps between swatches belong to no entry and give -1, which tapEntry would turn
            // away.
            for (int entry : std::as_const(m_order)) {
                if (swatchRect(entry).contains(p))
                    return entry;
            }
            return -1;
        },
        [this](int entry) { tapEntry(entry); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal PaletteStrip::margin() const
{
    return 0.25 * GridProvider::of(this).u();
}

QRectF PaletteStrip::swatchRect(int entry) const
{
    const int at = int(m_order.indexOf(entry));
    if (at < 0)
        return {};
    const qreal share = qreal(width()) / m_order.size();
    // With a width of 300 and a margin of 2, each share is 20 and each side 16. Shares narrower
    // than two margins give 0, not a negative side.
    const qreal side = std::clamp<qreal>(share - 2 * margin(), 0, height());
    return {at * share + (share - side) / 2, (height() - side) / 2, side, side};
}

QSize PaletteStrip::sizeHint() const
{
    // A share of 4.5u less two margins of 0.25u leaves 4u, so at the hinted size the squares fill
    // the height.
    const qreal u = GridProvider::of(this).u();
    return {int(std::ceil((kPaletteEntries - 1) * 4.5 * u)), int(std::ceil(4 * u))};
}

QSize PaletteStrip::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

bool PaletteStrip::event(QEvent* event)
{
    // The hint is measured in grid units, so the layout must ask for it again when the grid
    // changes.
    if (event->type() == GridProvider::changeEventType())
        updateGeometry();
    return QWidget::event(event);
}

void PaletteStrip::tapEntry(int entry)
{
    // The copy keeps the handler alive even if the call destroys this strip.
    const auto onTap = m_onTap;
    if (onTap && m_order.contains(entry))
        onTap(entry);
}

void PaletteStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int entry : std::as_const(m_order)) {
        const QRectF box = swatchRect(entry);
        QPainterPath shape;
        shape.addRoundedRect(box, kSwatchRadius, kSwatchRadius);
        p.save();
        p.setClipPath(shape);
        paintChecker(p, box);
        p.fillRect(box, swatchColor(m_palette, entry));
        // The clip ends here, before the border is drawn. The inset below is half the pen width,
        // which keeps the stroke inside the box.
        p.restore();
        const bool copper = m_copper == entry;
        p.setBrush(Qt::NoBrush);
        p.setPen(copper ? QPen(QColor::fromRgba(kCopperBorder), 2) : QPen(QColor(255, 255, 255, 61), 1));
        const qreal inset = copper ? 1 : 0.5;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kSwatchRadius, kSwatchRadius);
    }
}

} // namespace velto
