#pragma once

#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"

#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace velto {

class Network;

// Readings of a received argument list as the interlock takes them; what
// cannot be read falls back to the given defaults.
namespace interlock {
// Empty: 0; a number; else the text as a real, 0 when it is none.
[[nodiscard]] double asDouble(const OscArgs& args);
// Empty: none; an integer; a real truncated toward zero; else the text as
// an integer.
[[nodiscard]] std::optional<qint64> asInt(const OscArgs& args);
// Empty: false; a boolean; a number not 0; else "true", "t" or "1".
[[nodiscard]] bool asBool(const OscArgs& args);
} // namespace interlock

// Send 3 cannot be used while send 1 is rotated and send 3 shows one of
// the connected inputs: this layer covers the page then. It follows send
// 1's rotation, send 3's input and the four inputs' connected flags, and
// asks the device for them once: as soon as it is built when the link is
// up, else when the link first comes up.
class Send3RotationOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double kUnrotated = 180;
    static constexpr double kRotationEpsilon = 1e-4;
    inline static const QString kText = QStringLiteral("Send 3 disabled while Send 1 is rotated");

    explicit Send3RotationOverlay(QWidget* parent = nullptr);
    ~Send3RotationOverlay() override;

    // The six addresses, in the order they are registered and queried.
    [[nodiscard]] static QStringList watchedAddresses();

    double rotation() const { return m_rotation; }
    qint64 send3Input() const { return m_input; }
    bool inputConnected(int input) const;
    // Whether the veil covers the page now.
    bool isShowingVeil() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onRotation(const OscArgs& args);
    void onInput(const OscArgs& args);
    void onConnected(int input, const OscArgs& args);
    void scheduleQuery();
    void queryOnce();
    void sendQueries(Network* network);
    void refresh();

    double m_rotation = 0;
    qint64 m_input = 0;
    std::map<int, bool> m_connected{{1, false}, {2, false}, {3, false}, {4, false}};
    bool m_queryScheduled = false;
    bool m_waitingForLink = false;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
