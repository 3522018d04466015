/*
 * Shows one tile per source and keeps at most one value highlighted. A tap goes through select(),
 * which moves the highlight and sends the number; a message from the device goes through
 * onOscMessage() and moves the highlight without sending. The outer segment classes pick the path
 * key and the arrangement, and place() lays the tiles out for either one.
 */
#include "app/send/sources/send_source_selector.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_binding.h"
#include "app/send/sources/source_tile.h"
#include "app/send/sources/source_tile_bodies.h"

#include <climits>
#include <cmath>

namespace velto {
namespace {

SourceTile* makeTile(int value)
{
    if (value == SourceSelectorInner::kReturnValue)
        return new SourceTile(value, QStringLiteral("R"), new ReturnTileBody);
    return new SourceTile(value, QString::number(value), new InputTileBody(value));
}

} // namespace

SourceSelectorInner::SourceSelectorInner(int send, Arrangement arrangement, QWidget* parent)
    : PlacingWidget(parent, Also::newParent)
    , m_send(send)
    , m_arrangement(arrangement)
    , m_selected(send)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    // The two by two form has no tile for 4, so that its tiles fill four cells. The first
    // selection is the send's own number, so send 4 starts there with no highlight.
    const QList<int> values = arrangement == Arrangement::row ? QList<int>{1, 2, 3, 4, kReturnValue}
                                                              : QList<int>{1, 2, 3, kReturnValue};
    for (int value : values) {
        SourceTile* tile = makeTile(value);
        tile->setParent(this);
        tile->setSelected(value == m_selected);
        connect(tile, &SourceTile::tapped, this, &SourceSelectorInner::select);
        m_tiles << tile;
    }
    setSizePolicy(QSizePolicy::Expanding,
                  arrangement == Arrangement::row ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

SourceTile* SourceSelectorInner::tileFor(int value) const
{
    for (SourceTile* t : m_tiles) {
        if (t->value() == value)
            return t;
    }
    return nullptr;
}

void SourceSelectorInner::setSelected(int value)
{
    // A value without a tile is still stored, and simply leaves every tile unselected.
    m_selected = value;
    for (SourceTile* t : m_tiles)
        t->setSelected(t->value() == value);
}

void SourceSelectorInner::select(int value)
{
    // The highlight moves at once, without waiting for the device to answer.
    setSelected(value);
    (void)m_binding->sendOsc(OscArg(value));
}

OscStatus SourceSelectorInner::onOscMessage(const OscArgs& args)
{
    // The device holds a whole number here; a real or a text is some other
    // parameter's value and must not move the highlight.
    if (args.isEmpty() || !args.first().isInt())
        return OscStatus::error;
    const qint64 v = args.first().toInt();
    // A number too large for int becomes 0 instead of wrapping round to some other source.
    setSelected(v >= INT_MIN && v <= INT_MAX ? int(v) : 0);
    return OscStatus::ok;
}

QSize SourceSelectorInner::sizeHint() const
{
    if (m_arrangement == Arrangement::row)
        return {600, kRowHeight};
    return {240, 200};
}

QSize SourceSelectorInner::minimumSizeHint() const
{
    if (m_arrangement == Arrangement::row)
        return {100, kRowHeight};
    return {80, 80};
}

void SourceSelectorInner::place()
{
    const qreal u = GridProvider::of(this).u();
    if (m_arrangement == Arrangement::row) {
        // Five cells of equal span with the grid's 2u gutter, 1u in from
        // either side.
        const qreal inset = u;
        const qreal gutter = 2 * u;
        const int n = int(m_tiles.size());
        // With a width of 600 and a unit of 10, the five cells are (600 - 20 - 80) / 5 = 100 wide
        // and start at 10, 130, 250, 370 and 490. Too narrow a widget gives cells of width 0, not
        // a negative one.
        const qreal cell = std::max(0.0, (width() - 2 * inset - (n - 1) * gutter) / n);
        for (int i = 0; i < n; ++i) {
            const qreal x = inset + i * (cell + gutter);
            m_tiles[i]->setGeometry(QRectF(x, 0, cell, height()).toRect());
        }
        return;
    }
    const qreal gap = 0.5 * u;
    const qreal w = std::max(0.0, (width() - gap) / 2);
    const qreal h = std::max(0.0, (height() - gap) / 2);
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        // The remainder picks the column and the whole division the row, so index 3 is at the
        // bottom right. At 240 by 200 with a unit of 10, the gap is 5 and that tile starts at
        // 122.5, 102.5 before rounding.
        const qreal x = (i % 2) * (w + gap);
        const qreal y = (i / 2) * (h + gap);
        m_tiles[i]->setGeometry(QRectF(x, y, w, h).toRect());
    }
}

SourceSelectorSegment::SourceSelectorSegment(const QString& key, int send,
                                             SourceSelectorInner::Arrangement arrangement, QWidget* parent)
    : OscPathSegment(key, nullptr, parent)
    , m_inner(new SourceSelectorInner(send, arrangement))
{
    // The base class is built before m_inner exists, so it gets a null child first and the real
    // one here.
    setChild(m_inner);
}

SendSourceSelector::SendSourceSelector(int send, QWidget* parent)
    : SourceSelectorSegment(QStringLiteral("input"), send, SourceSelectorInner::Arrangement::row, parent)
{
    // Keeps the height fixed, as the inner row does, while the width follows the space available.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The send number is part of this key, whereas the row form uses "input" alone.
SendSourceSelector2x2::SendSourceSelector2x2(int send, QWidget* parent)
    : SourceSelectorSegment(QStringLiteral("send/%1/input").arg(send), send,
                            SourceSelectorInner::Arrangement::twoByTwo, parent)
{
}

} // namespace velto
