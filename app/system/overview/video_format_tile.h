#pragma once

#include "app/link/osc_subscription.h"
#include "app/system/overview/status_tile.h"
#include "app/system/overview/tile_values.h"

#include <QVariantAnimation>

#include <array>
#include <optional>
#include <vector>

namespace velto {

// What a format tile shows. A field that begins with "/" is an address the
// tile follows; any other text is a literal parsed once; none leaves the
// shown value at its start.
struct VideoFormatTileConfig {
    QString label = {};
    std::optional<QString> resolution = std::nullopt;
    std::optional<QString> framerate = std::nullopt;
    QString bitDepth = {};
    std::optional<QString> colorspace = std::nullopt;
    std::optional<QString> chromaSubsampling = std::nullopt;
    std::optional<QString> connected = std::nullopt;
    std::optional<QString> hdmiConnected = std::nullopt;
    bool showHdmi = false;
    std::optional<QString> interlaced = std::nullopt;
    std::optional<QString> sourceValid = std::nullopt;

    // The HDMI output, the return and analog send n.
    static VideoFormatTileConfig hdmiOut();
    static VideoFormatTileConfig returnPath();
    static VideoFormatTileConfig analogSend(int n);
};

// A status tile of the signal-flow overview: a video format in four
// monospaced lines, each flashing yellow to green for 500 ms when its value
// changes, and a link state (HDMI glyph, "SYNC" mark or "Disconnected").
// It only reads; its listeners go when it does.
class VideoFormatTile : public StatusTile {
    Q_OBJECT
public:
    // The five flashing lines' controllers, in this order.
    enum class Line { resolution, framerate, bitDepth, colorspace, chroma };

    explicit VideoFormatTile(VideoFormatTileConfig config, QWidget* parent = nullptr);
    ~VideoFormatTile() override;

    const VideoFormatTileConfig& config() const { return m_config; }
    const QString& resolution() const { return m_format.resolution; }
    double framerate() const { return m_format.framerate; }
    int bitDepth() const { return m_format.bitDepth; }
    const QString& colorspace() const { return m_format.colorspace; }
    const QString& chroma() const { return m_format.chroma; }
    bool interlaced() const { return m_format.interlaced; }
    bool connected() const { return m_connected; }
    bool hdmiConnected() const { return m_hdmiConnected; }
    bool hdmiLit() const;
    bool sourceValid() const { return m_sourceValid; }
    bool sourceValidKnown() const { return m_sourceValidKnown; }

    // The four lines as drawn.
    QStringList lines() const;
    // How many flashes a line's controller has started.
    int flashCount(Line line) const { return m_flashCount[size_t(line)]; }
    qreal flashValue(Line line) const;

protected:
    void paintContent(QPainter& p, const QRectF& box, const QRectF& frame) override;

private:
    template <class T, class Parse>
    void bindFormat(const std::optional<QString>& field, T& shown, Parse parse, Line line);
    void bindLink(const std::optional<QString>& field, bool& shown, bool absent);
    void bindSourceValid();
    void flash(Line line);

    VideoFormatTileConfig m_config;
    tile::FormatValues m_format;
    bool m_connected = true;
    bool m_hdmiConnected = false;
    bool m_sourceValid = false;
    bool m_sourceValidKnown = false;

    std::array<QVariantAnimation, 5> m_flashes;
    std::array<int, 5> m_flashCount{};
    OscSubscriptions m_listeners;
};

} // namespace velto
