#include "app/system/overview/input_tile.h"

#include "app/controls/card/input_label_field.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/osc_registry.h"
#include "app/system/overview/tile_painting.h"
#include "app/system/overview/tile_values.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace velto {
namespace {

constexpr qreal kSlot = 17;

} // namespace

InputTile::InputTile(int input, QWidget* parent)
    : StatusTile(parent), m_input(input), m_name(new InputLabelField(input, this))
{
    m_listeners.applyOnFrame(this);
    follow(QStringLiteral("connected"), m_connected, tile::inputFlagOf);
    follow(QStringLiteral("resolution"), m_format.resolution, tile::textOf);
    follow(QStringLiteral("framerate"), m_format.framerate, tile::realOf);
    follow(QStringLiteral("bit_depth"), m_format.bitDepth, tile::integerOf);
    follow(QStringLiteral("colorspace"), m_format.colorspace, tile::textOf);
    follow(QStringLiteral("chroma_subsampling"), m_format.chroma, tile::textOf);
    follow(QStringLiteral("interlaced"), m_format.interlaced, tile::inputFlagOf);
    m_name->setVisible(false);
}

InputTile::~InputTile() = default;

template <class T, class Parse>
void InputTile::follow(const QString& key, T& shown, Parse parse)
{
    const QString address = QStringLiteral("/input/%1/%2").arg(m_input).arg(key);
    m_listeners.addRegistered(address, [this, &shown, parse](const OscArgs& args) {
        const T v = parse(args);
        if (v == shown)
            return;
        const bool wasConnected = m_connected;
        shown = v;
        // Only the link moves the name field; a format repaints its lines.
        if (m_connected != wasConnected) {
            placeChildren();
            layer()->update();
        } else if (m_connected) {
            layer()->update(linesRect());
        }
    });
}

QStringList InputTile::lines() const
{
    return {m_format.resolution, QString::number(m_format.framerate, 'f', 2) + (m_format.interlaced ? u'i' : u'p'),
            QString::number(m_format.bitDepth) + QStringLiteral(" bpp"), m_format.colorspace + u' ' + m_format.chroma};
}

QRect InputTile::linesRect() const
{
    const QRectF frame = unscaledFrame();
    const qreal top = frame.top() + (frame.height() - 5 * kSlot) / 2 + kSlot;
    // As wide as the tile: a long line is not cut at the frame.
    const qreal s = scale();
    QRect r = QRectF(0, top * s, width(), 4 * kSlot * s).toAlignedRect();
    // Rounded out, it must not reach the name field above.
    r.setTop(std::max(r.top(), m_name->geometry().bottom() + 1));
    return r;
}

void InputTile::placeChildren()
{
    m_name->setVisible(m_connected);
    if (!m_connected)
        return;
    const QRectF frame = unscaledFrame();
    const qreal top = frame.top() + (frame.height() - 5 * kSlot) / 2;
    const QRectF field(frame.left() + tile::kTextInset, top, frame.width() - 2 * tile::kTextInset, kSlot);
    const qreal s = scale();
    m_name->setGeometry(QRectF(field.topLeft() * s, field.size() * s).toRect());
    m_name->raise();
}

void InputTile::paintContent(QPainter& p, const QRectF& box, const QRectF& frame)
{
    const QRectF glyph(frame.right() - 4 - tile::kGlyphWidth, frame.bottom() - 4 - tile::kGlyphHeight,
                       tile::kGlyphWidth, tile::kGlyphHeight);
    tile::paintHdmiGlyph(p, glyph, QColor::fromRgba(m_connected ? tile::kSignalGood : tile::kGlyphOff));
    tile::paintLitLabel(p, QString::number(m_input), box, frame, LightingSettings::of(this));
    if (!m_connected) {
        tile::paintDisconnected(p, frame);
        return;
    }
    QFont f = tile::monoFont();
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(QColor::fromRgba(tile::kSignalGood));
    const qreal top = frame.top() + (frame.height() - 5 * kSlot) / 2 + kSlot;
    const QStringList text = lines();
    const qreal x = frame.left() + tile::kTextInset;
    for (int i = 0; i < 4; ++i) {
        const QRectF slot(x, top + i * kSlot, frame.width() - 2 * tile::kTextInset, kSlot);
        if (i < 3) {
            p.drawText(slot, Qt::AlignLeft | Qt::AlignVCenter, text[i]);
            continue;
        }
        p.drawText(slot, Qt::AlignLeft | Qt::AlignVCenter, m_format.colorspace);
        const qreal gap = QFontMetricsF(f).horizontalAdvance(m_format.colorspace) + 8;
        p.drawText(slot.adjusted(gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_format.chroma);
    }
}

} // namespace velto
