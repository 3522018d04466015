#pragma once

#include "app/link/osc_subscription.h"
#include "app/system/overview/status_tile.h"
#include "app/system/overview/tile_values.h"

#include <array>
#include <vector>

namespace velto {

class InputLabelField;

// The status tile of video input n: its editable name and its format while
// the device reports it connected (the boolean true only), else
// "Disconnected". It shows only values that arrive after it was made and
// removes its seven listeners when it goes.
class InputTile : public StatusTile {
    Q_OBJECT
public:
    explicit InputTile(int input, QWidget* parent = nullptr);
    ~InputTile() override;

    int input() const { return m_input; }
    bool connected() const { return m_connected; }
    const QString& resolution() const { return m_format.resolution; }
    double framerate() const { return m_format.framerate; }
    int bitDepth() const { return m_format.bitDepth; }
    bool interlaced() const { return m_format.interlaced; }
    QStringList lines() const;
    InputLabelField* nameField() const { return m_name; }
    // How many listeners it holds in the registry.
    int listenerCount() const { return int(m_listeners.size()); }

protected:
    void paintContent(QPainter& p, const QRectF& box, const QRectF& frame) override;
    void placeChildren() override;

private:
    // What the four lines draw: resolution, rate, depth, then colour space
    // and chroma apart, which share the last line.
    using Pieces = std::array<QString, 5>;

    template <class T, class Parse>
    void follow(const QString& key, T& shown, Parse parse);
    Pieces pieces() const;
    // Repaints the lines that differ from `before`, each as far as its
    // longer text reaches: a new rate leaves the resolution and the label
    // alone.
    void updateLines(const Pieces& before);
    // Line `line`'s slot, in unscaled units.
    QRectF slot(int line) const;

    // Where the label's glyphs lie in the box they were laid out for.
    QRectF m_labelBounds;
    QRectF m_labelBox;
    int m_input;
    bool m_connected = false;
    tile::FormatValues m_format;
    InputLabelField* m_name;
    OscSubscriptions m_listeners;
};

} // namespace velto
