#pragma once

// The values of one picture-in-picture pair (a layer over a send) and the
// rules between what the user sets, what the mixer gives and what the
// device reports. Plain values, so the rules can be driven without widgets.
#include "app/formats/osc_types.h"

#include <QList>
#include <QString>

namespace velto {

class PipMixModel {
public:
    static constexpr double kEpsilon = 1e-4;
    static constexpr double kAlphaTolerance = 0.01;
    static constexpr double kMaxYKey = 4095;
    static constexpr double kMaxCKey = 255;

    // The five values of a pair, in the order they are always sent.
    enum class Key { enabled, opaqueBlend, alpha, yKey, cKey };
    static QString keyName(Key key);
    static QString addressFor(int send, int layer, Key key);

    struct Message {
        Key key;
        OscArg value;
    };

    PipMixModel() = default;
    // The mixer's first configuration, taken without sending.
    PipMixModel(double weight, bool inGroup) : m_weight(weight), m_sentWeight(weight), m_inGroup(inGroup) {}

    double weight() const { return m_weight; }
    bool inGroup() const { return m_inGroup; }
    double alpha() const { return m_alpha; }
    double yKey() const { return m_yKey; }
    double cKey() const { return m_cKey; }
    bool keyReverse() const { return m_keyReverse; }

    double effectiveAlpha() const { return m_inGroup ? m_weight : m_alpha; }
    bool hasMix() const { return m_inGroup ? m_weight > kEpsilon : m_alpha > kEpsilon; }
    bool keyed() const { return m_yKey > kEpsilon || m_cKey > kEpsilon; }
    int blend() const;

    // All five messages, or the two that carry the mix (enabled, alpha).
    QList<Message> allMessages() const;
    QList<Message> alphaMessages() const;

    // The user's changes: each returns whether the shown value changed; the
    // caller sends everything either way.
    bool setAlpha(double v);
    bool setYKey(double v);
    bool setCKey(double v);
    bool setKeyReverse(bool on);

    // The weight in force went out with a send.
    void markSent() { m_sentWeight = m_weight; }

    // What the mixer hands the pair. Gives what to send; a weight counts as
    // changed once it is more than 1e-4 from the one last sent.
    enum class Resend { nothing, alphaOnly, all };
    Resend setMix(double weight, bool inGroup);

    // Values heard on the pair's addresses (from the device or an echo).
    // Each returns whether the shown value changed; an empty list changes
    // nothing, an unreadable one falls back to the last value heard.
    bool receiveBlend(const OscArgs& args);
    bool receiveAlpha(const OscArgs& args);
    bool receiveYKey(const OscArgs& args);
    bool receiveCKey(const OscArgs& args);

private:
    // A key heard: kept within 0 … max as the last value heard, and shown.
    bool receiveKey(const OscArgs& args, double max, double& lastHeard, double& shown);

    double m_weight = 1.0;
    double m_sentWeight = 1.0;
    bool m_inGroup = false;
    int m_lastBlend = 0;
    double m_lastAlpha = 0;
    double m_lastYKey = 0;
    double m_lastCKey = 0;
    double m_alpha = 0;
    double m_yKey = 0;
    double m_cKey = 0;
    bool m_keyReverse = false;
};

// A real from an argument list: a number, else its text parsed, else the
// fallback. Infinite and NaN values count as unreadable.
[[nodiscard]] double parseOscDouble(const OscArgs& args, double fallback);
// A whole number: an integer, a real truncated toward zero, a parsed text,
// else the fallback.
[[nodiscard]] qint64 parseOscInt(const OscArgs& args, qint64 fallback);

} // namespace velto
