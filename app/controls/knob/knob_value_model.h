#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velto {

enum class SnapBehavior {
    hard,  // while captured the knob holds the snap point's exact value
};

// Snap points are in value units, not normalised positions.
struct SnapConfig {
    std::vector<double> snapPoints;
    double threshold = 0.05;
    double releaseFactor = 1.5;
    SnapBehavior behavior = SnapBehavior::hard;
};

// One piece of a piecewise mapping from normalised position to value.
struct MappingSegment {
    using Curve = std::function<double(double)>;
    static double linear(double t) { return t; }

    double normStart = 0.0;
    double normEnd = 1.0;
    double valueStart = 0.0;
    double valueEnd = 1.0;
    Curve curve = &MappingSegment::linear;  // an empty curve counts as linear
};

// A value text split for display: the leading part (sign and padding zeros,
// shown dimmed) and the significant rest.
struct FormattedValue {
    QString leading;
    QString significant;
    QString joined() const { return leading + significant; }
};

// A number written in fixed notation with a number of decimals, split into
// its sign, its whole part and its fraction: the one splitter behind the
// knob's value text and the drag bar's range ends.
struct NumberDigits {
    bool negative = false;
    QString whole;     // the digits before the point, without the sign
    QString fraction;  // "." and the decimals, or empty without decimals

    static NumberDigits of(double x, int decimals);
};

// What a value format asks for: a sign on positive values, and how many
// decimals ("%d" and a format without a conversion count 0 and 2).
struct ValueFormatSpec {
    bool signFlag = false;
    int decimals = 2;
};

// The arithmetic of a rotary knob, apart from any widget: mapping between
// normalised position and value, snapping, quantisation and the value text.
// It also holds the state a drag needs (current value, captured snap point,
// the value before the last drag update).
class KnobValueModel {
public:
    KnobValueModel() = default;

    // Configuration. None of these re-clamps the current value; the next
    // value change does.
    void setRange(double min, double max);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setFormat(const QString& format);
    const QString& format() const { return m_format; }
    void setInteger(bool integer);
    bool isInteger() const { return m_integer; }
    void setAllowedValues(std::vector<double> values) { m_allowedValues = std::move(values); }
    const std::vector<double>& allowedValues() const { return m_allowedValues; }
    void setSnapConfig(SnapConfig config) { m_snap = std::move(config); }
    const SnapConfig& snapConfig() const { return m_snap; }
    void setSegments(std::vector<MappingSegment> segments) { m_segments = std::move(segments); }
    const std::vector<MappingSegment>& segments() const { return m_segments; }

    // State.
    double value() const { return m_value; }
    double previousValue() const { return m_previous; }
    std::optional<double> capturedPoint() const { return m_captured; }

    // Start over at v (clamped and quantised); the previous value follows.
    void resetValue(double v);
    // A new value from outside the drag (the owner, a reset, an edit).
    void setValue(double v);

    // Drag: begin returns the normalised start position; each update maps
    // n to a value, snaps it, then clamps and quantises it.
    double beginDrag();
    double dragTo(double n, bool bypassSnapping);
    void endDrag() { m_captured.reset(); }

    // Arithmetic.
    double clampToRange(double v) const;
    double valueFromNormalized(double n) const;
    double normalizedFromValue(double v) const;
    double applySnapping(bool bypass, double x);
    double quantize(double x) const;
    QString effectiveFormat() const;
    // The conversion of the effective format.
    ValueFormatSpec formatSpec() const { return m_spec; }
    // Characters of the whole part of the larger end of the range; at least 1.
    int integerDigits() const { return m_digits; }
    FormattedValue formatValueWithLeading(double x) const;
    QString formatValue(double x) const { return formatValueWithLeading(x).joined(); }

private:
    ValueFormatSpec specOfFormat() const;

    double m_min = 0.0;
    double m_max = 1.0;
    QString m_format = QStringLiteral("%.2f");
    bool m_integer = false;
    // Read from format, integer mode and range when they are set: every
    // value text a stream shows needs them.
    ValueFormatSpec m_spec = specOfFormat();
    int m_digits = 1;
    std::vector<double> m_allowedValues;
    SnapConfig m_snap;
    std::vector<MappingSegment> m_segments;

    double m_value = 0.0;
    double m_previous = 0.0;
    std::optional<double> m_captured;
};

} // namespace velto
