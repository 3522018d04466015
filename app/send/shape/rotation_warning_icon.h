#pragma once

#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"

#include <QHash>
#include <QMap>
#include <QWidget>

#include <optional>

class QTimer;

namespace velto {

class OscBinding;

// The amber warning in the title of send 1's Rotation panel: shown while
// send 3 shows input 1, 2 or 3 and that input is connected, since turning
// send 1's rotation then takes send 3 off. It follows "/send/3/input" and
// "/input/<1..3>/connected" in the registry, and asks the device for them
// once after it is first shown on a connected link.
class RotationWarningIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 16;
    static constexpr int kTooltipDelayMs = 350;
    static constexpr int kTooltipShowMs = 1200;
    inline static const QString kTooltip = QStringLiteral("Adjusting rotation will disable Send 3.");

    explicit RotationWarningIcon(QWidget* parent = nullptr);
    ~RotationWarningIcon() override;

    bool shouldShow() const;
    int send3Input() const { return m_send3Input; }
    bool inputConnected(int input) const { return m_connected.value(input, false); }

    // Reading a device value as a whole number (none for what does not
    // read as one) and as a flag.
    [[nodiscard]] static std::optional<int> readWholeNumber(const OscArgs& args);
    [[nodiscard]] static bool readFlag(const OscArgs& args);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void seedFromRegistry();
    void handleSend3Input(const OscArgs& args);
    void handleInputConnected(int input, const OscArgs& args);
    void refresh();
    void queryDevice();

    int m_send3Input = 0;
    QMap<int, bool> m_connected{{1, false}, {2, false}, {3, false}};
    bool m_queried = false;
    QTimer* m_tooltipDelay;
    // Sends the queries; the icon listens through the registry itself.
    OscBinding* m_query;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
