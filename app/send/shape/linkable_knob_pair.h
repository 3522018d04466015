#pragma once

#include "app/controls/layout/placing_widget.h"
#include "app/link/paints_nothing.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace velto {

class KnobSlot;
class OscRotaryKnob;

struct LinkableKnobPairConfig {
    QString xKey;  // relative keys of the two knobs
    QString yKey;
    double initialX = 0;  // also each knob's default
    double initialY = 0;
    double min = 0;
    double max = 1;
    std::vector<double> snapPoints;
    int decimals = 3;
    // Whether the pair shows a link toggle; also whether it starts linked.
    bool linkable = false;
};

// An X and a Y knob side by side, each under the path segment of its key,
// sending real values. Between them, when linkable, a chain toggle: while
// linked, moving one knob moves the other to the same value and sends it;
// linking copies the knob moved last onto the other.
class LinkableKnobPair : public PlacingWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    explicit LinkableKnobPair(LinkableKnobPairConfig config, QWidget* parent = nullptr);

    const LinkableKnobPairConfig& config() const { return m_config; }
    bool isLinked() const { return m_linked; }
    OscRotaryKnob* xKnob() const;
    OscRotaryKnob* yKnob() const;
    // The key of the knob changed last, by the user or through the link.
    const std::optional<QString>& lastMovedKey() const { return m_lastMovedKey; }
    // The chain toggle; null when the pair is not linkable.
    QWidget* linkToggle() const { return m_link; }

    void toggleLink();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void place() override;

private:
    KnobSlot* makeKnob(const QString& label, const QString& key, double initial);
    void onKnobChanged(const QString& key, double value);
    double gap() const;

    LinkableKnobPairConfig m_config;
    bool m_linked;
    std::optional<QString> m_lastMovedKey;
    KnobSlot* m_x;
    KnobSlot* m_y;
    QWidget* m_link = nullptr;
};

} // namespace velto
