/*
 * Binds each configured field either to a literal, parsed once, or to a registry address whose
 * cached value is read in the constructor and whose later messages update the same member. A
 * changed format value from an address restarts the animation of its line, which repaints the
 * layer as it runs; a changed link state only asks for a repaint. Painting reads those members and
 * the animations' current values.
 */
#include "app/system/overview/video_format_tile.h"

#include "app/controls/surfaces/lighting_settings.h"
#include "app/link/osc_registry.h"
#include "app/system/overview/tile_painting.h"
#include "app/system/overview/tile_values.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace velto {
namespace {

bool isAddress(const QString& field)
{
    return field.startsWith(u'/');
}

} // namespace

VideoFormatTileConfig VideoFormatTileConfig::hdmiOut()
{
    return {.label = QStringLiteral("O"),
            .resolution = QStringLiteral("/output/resolution"),
            .framerate = QStringLiteral("/output/framerate"),
            .bitDepth = QStringLiteral("/output/bit_depth"),
            .colorspace = QStringLiteral("/output/colorspace"),
            .chromaSubsampling = QStringLiteral("/output/chroma_subsampling"),
            .connected = QStringLiteral("/output/connected"),
            .showHdmi = true};
}

VideoFormatTileConfig VideoFormatTileConfig::returnPath()
{
    // Bit depth and chroma are literals here, so they are set in the constructor and get no
    // listener. With no `connected` address the tile counts as connected and draws its four lines.
    return {.label = QStringLiteral("R"),
            .resolution = QStringLiteral("/analog_format/resolution"),
            .framerate = QStringLiteral("/analog_format/framerate"),
            .bitDepth = QStringLiteral("12"),
            .colorspace = QStringLiteral("/analog_format/colorspace"),
            .chromaSubsampling = QStringLiteral("4:4:4"),
            .interlaced = QStringLiteral("/analog_format/interlaced"),
            .sourceValid = QStringLiteral("/return/tbc/source_valid")};
}

VideoFormatTileConfig VideoFormatTileConfig::analogSend(int n)
{
    // Only the label and the HDMI address depend on n: for n = 2 the glyph follows
    // "/send/2/hdmi_connected", while the format addresses are the same for each send.
    return {.label = QString::number(n),
            .resolution = QStringLiteral("/analog_format/resolution"),
            .framerate = QStringLiteral("/analog_format/framerate"),
            .bitDepth = QStringLiteral("10"),
            .colorspace = QStringLiteral("/analog_format/colorspace"),
            .chromaSubsampling = QStringLiteral("4:4:4"),
            .hdmiConnected = QStringLiteral("/send/%1/hdmi_connected").arg(n),
            .showHdmi = true,
            .interlaced = QStringLiteral("/analog_format/interlaced")};
}

VideoFormatTile::VideoFormatTile(VideoFormatTileConfig config, QWidget* parent)
    : StatusTile(parent), m_config(std::move(config))
{
    // Each value runs from 0 to 1, and each step repaints the layer, so the colour fades without a
    // timer of the tile's own.
    for (auto& a : m_flashes) {
        a.setDuration(tile::kFlashMs);
        a.setStartValue(0.0);
        a.setEndValue(1.0);
        connect(&a, &QVariantAnimation::valueChanged, layer(), qOverload<>(&QWidget::update));
    }
    m_listeners.applyOnFrame(this);
    // The last argument is the state of a tile that has no such field: connected, so that its
    // lines are drawn, but without an HDMI link.
    bindLink(m_config.connected, m_connected, true);
    bindLink(m_config.hdmiConnected, m_hdmiConnected, false);
    bindFormat(m_config.resolution, m_format.resolution, tile::textOf, Line::resolution);
    bindFormat(m_config.framerate, m_format.framerate, tile::realOf, Line::framerate);
    // bitDepth is a plain string in the config, so it is wrapped to pass through the same binder
    // as the optional fields.
    bindFormat(std::optional<QString>(m_config.bitDepth), m_format.bitDepth, tile::integerOf, Line::bitDepth);
    bindFormat(m_config.colorspace, m_format.colorspace, tile::textOf, Line::colorspace);
    bindFormat(m_config.chromaSubsampling, m_format.chroma, tile::textOf, Line::chroma);
    // Scan shares the frame rate's line, so it restarts that line's flash.
    bindFormat(m_config.interlaced, m_format.interlaced, tile::formatFlagOf, Line::framerate);
    bindSourceValid();
}

VideoFormatTile::~VideoFormatTile() = default;

// The listener keeps a reference to `shown`, which therefore has to be a member that outlives it.
// m_listeners is declared after m_format and so is destroyed before it.
template <class T, class Parse>
void VideoFormatTile::bindFormat(const std::optional<QString>& field, T& shown, Parse parse, Line line)
{
    if (!field)
        return;
    // A literal cannot change later, so it is stored without a flash and without a listener.
    if (!isAddress(*field)) {
        const T v = parse(OscArgs{OscArg(*field)});
        if (v != shown) {
            shown = v;
            layer()->update();
        }
        return;
    }
    const OscArgs cached = OscRegistry::instance().registerAddress(*field).value();
    // A cached value that differs from the neutral one flashes at once, so a tile made while the
    // format is known starts with a flash. With nothing cached the neutral value stays.
    if (!cached.isEmpty()) {
        const T v = parse(cached);
        if (v != shown) {
            shown = v;
            flash(line);
        }
    }
    m_listeners.add(*field, [this, &shown, parse, line](const OscArgs& args) {
        // The comparison is between parsed values, so a repeated message does not flash. An empty
        // list parses to the neutral value: after 59.94 it sets the rate to 0 and flashes.
        const T v = parse(args);
        if (v == shown)
            return;
        shown = v;
        flash(line);
    });
}

// `absent` applies only to a missing field. An address with nothing cached leaves the member at
// its initial value, so a tile following `connected` shows its lines until a message says
// otherwise.
void VideoFormatTile::bindLink(const std::optional<QString>& field, bool& shown, bool absent)
{
    if (!field) {
        shown = absent;
        return;
    }
    if (!isAddress(*field)) {
        shown = tile::formatFlagOf(OscArgs{OscArg(*field)});
        return;
    }
    const OscArgs cached = OscRegistry::instance().registerAddress(*field).value();
    if (!cached.isEmpty())
        shown = tile::formatFlagOf(cached);
    m_listeners.add(*field, [this, &shown](const OscArgs& args) {
        const bool v = tile::formatFlagOf(args);
        if (v == shown)
            return;
        shown = v;
        layer()->update();
    });
}

void VideoFormatTile::bindSourceValid()
{
    if (!m_config.sourceValid)
        return;
    const QString address = *m_config.sourceValid;
    const OscArgs cached = OscRegistry::instance().registerAddress(address).value();
    if (!cached.isEmpty()) {
        m_sourceValid = tile::formatFlagOf(cached);
        m_sourceValidKnown = true;
    }
    m_listeners.add(address, [this](const OscArgs& args) {
        // An empty list is ignored here and keeps the last state, whereas bindLink() reads it as
        // false.
        if (args.isEmpty())
            return;
        const bool v = tile::formatFlagOf(args);
        // The first report gets past this test even when it is false and equals the initial value,
        // so that the state is marked as known.
        if (v == m_sourceValid && m_sourceValidKnown)
            return;
        m_sourceValid = v;
        m_sourceValidKnown = true;
        layer()->update();
    });
}

void VideoFormatTile::flash(Line line)
{
    // The enumerator is the array index, so the order of Line and the size of both arrays must
    // agree. A change 200 ms into a flash, at value 0.4, sends it back to 0.
    auto& a = m_flashes[size_t(line)];
    a.stop();
    a.setCurrentTime(0);
    a.start();
    ++m_flashCount[size_t(line)];
    layer()->update();
}

// A line that is not running reads as 1, at rest. This matters before the first flash, when the
// animation itself still stands at its start value.
qreal VideoFormatTile::flashValue(Line line) const
{
    const auto& a = m_flashes[size_t(line)];
    return a.state() == QAbstractAnimation::Running ? a.currentValue().toReal() : 1.0;
}

// `hdmiConnected` takes precedence over `connected`: a send lights its glyph by its own HDMI
// address, the output by its connected state.
bool VideoFormatTile::hdmiLit() const
{
    if (m_config.hdmiConnected)
        return m_hdmiConnected;
    if (m_config.connected)
        return m_connected;
    return false;
}

QStringList VideoFormatTile::lines() const
{
    // Two decimals always: 60 gives "60.00", and with an `interlaced` field "60.00p" or "60.00i".
    // Without that field no letter is added, as the scan is not known.
    QString rate = QString::number(m_format.framerate, 'f', 2);
    if (m_config.interlaced)
        rate += m_format.interlaced ? u'i' : u'p';
    return {m_format.resolution, rate, QString::number(m_format.bitDepth) + QStringLiteral(" bit"),
            m_format.colorspace + u' ' + m_format.chroma};
}

void VideoFormatTile::paintContent(QPainter& p, const QRectF& box, const QRectF& frame)
{
    const qreal right = frame.right();
    const qreal bottom = frame.bottom();
    if (m_config.showHdmi) {
        const QRectF glyph(right - 4 - tile::kGlyphWidth, bottom - 4 - tile::kGlyphHeight, tile::kGlyphWidth,
                           tile::kGlyphHeight);
        tile::paintHdmiGlyph(p, glyph, QColor::fromRgba(hdmiLit() ? tile::kSignalGood : tile::kGlyphOff));
    }
    if (m_config.sourceValid) {
        QFont f(QStringLiteral("DINPro"));
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        // The mark is red until a true value arrives, since the flag starts as false.
        p.setPen(QColor::fromRgba(m_sourceValid ? tile::kSignalGood : tile::kSignalBad));
        const QFontMetricsF fm(f);
        const QString sync = QStringLiteral("SYNC");
        p.drawText(QPointF(right - 8 - fm.horizontalAdvance(sync), bottom - 4 - fm.descent()), sync);
    }
    tile::paintLitLabel(p, m_config.label, box, frame, LightingSettings::of(this));
    // The glyph, the SYNC mark and the label are drawn before this return, so a disconnected tile
    // keeps them and loses only its lines.
    if (!m_connected) {
        tile::paintDisconnected(p, frame);
        return;
    }
    const QFont f = tile::monoFont();
    p.setFont(f);
    const QFontMetricsF fm(f);
    const qreal step = fm.height() + 4;
    // Centres four steps in the frame and moves down by the ascent, as drawText takes a baseline.
    // With a frame 100 high and a font height of 14 the step is 18, the block 72 and the space
    // above it 14.
    qreal y = frame.top() + (frame.height() - 4 * step) / 2 + fm.ascent();
    const qreal x = frame.left() + tile::kTextInset;
    const QStringList text = lines();
    const Line colours[] = {Line::resolution, Line::framerate, Line::bitDepth, Line::colorspace};
    for (int i = 0; i < 4; ++i, y += step) {
        if (i < 3) {
            p.setPen(tile::flashColor(flashValue(colours[i])));
            p.drawText(QPointF(x, y), text[i]);
            continue;
        }
        // Colour space and chroma flash apart, with a gap of 8 between them.
        p.setPen(tile::flashColor(flashValue(Line::colorspace)));
        p.drawText(QPointF(x, y), m_format.colorspace);
        p.setPen(tile::flashColor(flashValue(Line::chroma)));
        p.drawText(QPointF(x + fm.horizontalAdvance(m_format.colorspace) + 8, y), m_format.chroma);
    }
}

} // namespace velto
