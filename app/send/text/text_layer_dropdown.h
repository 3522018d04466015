#pragma once

#include "app/link/osc_listener.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"
#include "app/send/bind_once.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace velto {

class FontDropdown;
class OscBinding;

// Whether a text region is drawn in the picture ("In", 2) or above it
// ("Above", 0), on the region's "osd". The device's 1 has no entry and
// shows as "Above".
class TextLayerDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIn = 2;
    static constexpr int kAbove = 0;

    explicit TextLayerDropdown(QWidget* parent = nullptr);
    ~TextLayerDropdown() override;

    void bindOnce() { m_bindOnce.run(); }

    const QString& baseAddress() const { return m_base; }
    int layer() const { return m_layer; }
    FontDropdown* dropdown() const { return m_dropdown; }

protected:
    bool event(QEvent* event) override;

private:
    void bind();
    // Listens below the binding's address, again after a move.
    void follow();
    void onOsd(const OscArgs& args);
    void choose(int value);
    void rebuild();

    QString m_base;
    int m_layer = kAbove;
    BindOnce m_bindOnce{[this] { bind(); }};
    OscBinding* m_out;
    OscListener m_listener;
    QHBoxLayout* m_row;
    FontDropdown* m_dropdown = nullptr;
    // Last, so that it goes before the members its listener uses.
    OscSubscriptions m_listeners;
};

} // namespace velto
