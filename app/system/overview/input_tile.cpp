#include "app/system/overview/input_tile.h"

#include "app/controls/card/input_label_field.h"
#include "app/controls/common/bounded_cache.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/osc_registry.h"
#include "app/system/overview/tile_painting.h"
#include "app/system/overview/tile_values.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace velto {
namespace {

constexpr qreal kSlot = 17;

QFont lineFont()
{
    QFont f = tile::monoFont();
    f.setWeight(QFont::Normal);
    return f;
}

// How far right of its slot's left edge each line's ink may reach, a text
// measured once: a stream goes back and forth between a few.
class Reaches {
public:
    qreal line(const std::array<QString, 5>& pieces, int line)
    {
        if (line < 3)
            return of(pieces[size_t(line)]).ink;
        const Reach colour = of(pieces[3]);
        if (pieces[4].isEmpty())
            return colour.ink;
        return std::max(colour.ink, colour.advance + 8 + of(pieces[4]).ink);
    }

    void clear() { m_known.clear(); }

private:
    struct Reach {
        qreal advance = 0;
        qreal ink = 0;
    };
    Reach of(const QString& text)
    {
        return m_known.findOrMake(text, [&text] {
            const QFontMetricsF fm(lineFont());
            // The bounds cover every pixel the text touches; a trailing
            // space adds none.
            return Reach{fm.horizontalAdvance(text), fm.boundingRect(text).right()};
        });
    }

    // Device text may be anything: a handful is kept.
    BoundedCache<QString, Reach> m_known{32};
};

Reaches& reaches()
{
    static Reaches known;
    return known;
}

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
    // Fonts installed or removed may change the label's glyphs and the
    // lines' widths.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_labelBox = QRectF();
        reaches().clear();
    });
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
        const Pieces before = pieces();
        shown = v;
        // Only the link moves the name field; a format repaints its lines.
        if (m_connected != wasConnected) {
            placeChildren();
            layer()->update();
        } else if (m_connected) {
            updateLines(before);
        }
    });
}

QStringList InputTile::lines() const
{
    return {m_format.resolution, QString::number(m_format.framerate, 'f', 2) + (m_format.interlaced ? u'i' : u'p'),
            QString::number(m_format.bitDepth) + QStringLiteral(" bpp"), m_format.colorspace + u' ' + m_format.chroma};
}

InputTile::Pieces InputTile::pieces() const
{
    const QStringList text = lines();
    return {text[0], text[1], text[2], m_format.colorspace, m_format.chroma};
}

QRectF InputTile::slot(int line) const
{
    const QRectF frame = unscaledFrame();
    const qreal top = frame.top() + (frame.height() - 5 * kSlot) / 2 + kSlot;
    return {frame.left() + tile::kTextInset, top + line * kSlot, frame.width() - 2 * tile::kTextInset, kSlot};
}

void InputTile::updateLines(const Pieces& before)
{
    const Pieces after = pieces();
    const qreal s = scale();
    QRegion dirty;
    for (int line = 0; line < 4; ++line) {
        const bool last = line == 3;
        if (before[size_t(line)] == after[size_t(line)] && (!last || before[4] == after[4]))
            continue;
        const qreal reach = std::max(reaches().line(before, line), reaches().line(after, line));
        const QRectF r = slot(line);
        // From the tile's left edge, and a pixel past the ink, as the text
        // is clipped to its slot anyway.
        QRect pixels = QRectF(0, r.top() * s, (r.left() + reach + 2) * s, r.height() * s).toAlignedRect();
        // Rounded out, it must not reach the name field above.
        pixels.setTop(std::max(pixels.top(), m_name->geometry().bottom() + 1));
        dirty += pixels;
    }
    if (!dirty.isEmpty())
        layer()->update(dirty);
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
    // A line's new text repaints that line alone: the glyph and the label
    // are left out unless the paint reaches them.
    const QRectF glyph(frame.right() - 4 - tile::kGlyphWidth, frame.bottom() - 4 - tile::kGlyphHeight,
                       tile::kGlyphWidth, tile::kGlyphHeight);
    if (exposes(glyph.adjusted(-1, -1, 1, 1)))
        tile::paintHdmiGlyph(p, glyph, QColor::fromRgba(m_connected ? tile::kSignalGood : tile::kGlyphOff));
    // The label's glyphs are laid out again for each paint that reaches
    // them, as their outline may differ with the device's pixel ratio.
    const QString label = QString::number(m_input);
    if (m_labelBox != box) {
        m_labelBox = box;
        m_labelBounds = tile::litLabelPath(label, box, frame).boundingRect().adjusted(-1, -1, 1, 1);
    }
    if (exposes(m_labelBounds))
        tile::paintLitLabel(p, label, box, frame, LightingSettings::of(this));
    if (!m_connected) {
        tile::paintDisconnected(p, frame);
        return;
    }
    const QFont f = lineFont();
    p.setFont(f);
    p.setPen(QColor::fromRgba(tile::kSignalGood));
    const QStringList text = lines();
    for (int i = 0; i < 4; ++i) {
        const QRectF r = slot(i);
        if (!exposes(r))
            continue;
        if (i < 3) {
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text[i]);
            continue;
        }
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_format.colorspace);
        const qreal gap = QFontMetricsF(f).horizontalAdvance(m_format.colorspace) + 8;
        p.drawText(r.adjusted(gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_format.chroma);
    }
}

} // namespace velto
