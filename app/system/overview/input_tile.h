#pragma once

#include "app/link/osc_subscription.h"
#include "app/system/overview/status_tile.h"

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
    const QString& resolution() const { return m_resolution; }
    double framerate() const { return m_framerate; }
    int bitDepth() const { return m_bitDepth; }
    bool interlaced() const { return m_interlaced; }
    QStringList lines() const;
    InputLabelField* nameField() const { return m_name; }
    // How many listeners it holds in the registry.
    int listenerCount() const { return int(m_listeners.size()); }

protected:
    void paintContent(QPainter& p, const QRectF& box, const QRectF& frame) override;
    void placeChildren() override;

private:
    template <class T, class Parse>
    void follow(const QString& key, T& shown, Parse parse);

    int m_input;
    bool m_connected = false;
    QString m_resolution;
    double m_framerate = 0;
    int m_bitDepth = 0;
    QString m_colorspace;
    QString m_chroma;
    bool m_interlaced = false;
    InputLabelField* m_name;
    OscSubscriptions m_listeners;
};

} // namespace velto
