/*
 * Turns knob positions into values and values into text. Each drag move maps the position through
 * the segments, pulls it to a nearby snap point, then clamps and quantises it. Snapping keeps
 * state between moves, the captured point and the previous value, so beginDrag has to come before
 * the first dragTo and endDrag after the last. The setters for range, format and integer mode
 * refresh a cached digit count and format spec, which the text functions read instead of parsing
 * the format for every value.
 */
#include "app/controls/knob/knob_value_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

double sign(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

double applyCurve(const MappingSegment& s, double t)
{
    return s.curve ? s.curve(t) : t;
}

// Reads the first conversion of a printf-like format; text around it is
// never shown, and a width is read but ignored.
ValueFormatSpec readConversion(const QString& format)
{
    // Groups: sign flag, width, decimals, type. In "%5f" the 5 is taken as the width, so the
    // decimals group is empty, toInt fails and the default of 2 stands.
    static const QRegularExpression conversion(QStringLiteral("%(\\+)?(\\d*)\\.?(\\d*)([fd])"));
    ValueFormatSpec spec;
    const QRegularExpressionMatch m = conversion.match(format);
    if (!m.hasMatch())
        return spec;
    spec.signFlag = m.captured(1) == QLatin1String("+");
    bool ok = false;
    const int decimals = m.captured(3).toInt(&ok);
    if (ok && decimals >= 0)
        spec.decimals = decimals;
    if (m.captured(4) == QLatin1String("d"))
        spec.decimals = 0;
    return spec;
}

// Characters of the whole part of the larger end of the range.
int digitsOfRange(double min, double max)
{
    const double m = std::trunc(std::max(std::abs(min), std::abs(max)));
    // A range of 0 to 0.5 truncates to 0 but still needs one digit; the negated test also catches
    // NaN.
    if (!(m > 0.0))
        return 1;
    return int(QString::number(m, 'f', 0).size());
}

} // namespace

NumberDigits NumberDigits::of(double x, int decimals)
{
    // With two decimals, -3.5 becomes "-3.50" and splits into negative, "3" and ".50".
    const QString text = QString::number(x, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    NumberDigits digits;
    digits.whole = point < 0 ? text : text.left(point);
    digits.fraction = point < 0 ? QString() : text.mid(point);
    digits.negative = digits.whole.startsWith(QLatin1Char('-'));
    if (digits.negative)
        digits.whole.remove(0, 1);
    return digits;
}

void KnobValueModel::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
    m_digits = digitsOfRange(m_min, m_max);
}

void KnobValueModel::setFormat(const QString& format)
{
    m_format = format;
    m_spec = specOfFormat();
}

void KnobValueModel::setInteger(bool integer)
{
    m_integer = integer;
    // The effective format depends on integer mode as well as on the format string, so both
    // setters must refresh the spec.
    m_spec = specOfFormat();
}

void KnobValueModel::resetValue(double v)
{
    m_value = quantize(clampToRange(v));
    m_previous = m_value;
}

void KnobValueModel::setValue(double v)
{
    // The previous value stays as it was, unlike in resetValue.
    m_value = quantize(clampToRange(v));
}

double KnobValueModel::beginDrag()
{
    // Makes the first move's direction count from the value the drag starts at.
    m_previous = m_value;
    return normalizedFromValue(m_value);
}

double KnobValueModel::dragTo(double n, bool bypassSnapping)
{
    // Snapping has to run before m_previous is overwritten, since it reads the old one to find the
    // direction of travel.
    const double snapped = applySnapping(bypassSnapping, valueFromNormalized(n));
    m_previous = m_value;
    m_value = quantize(clampToRange(snapped));
    return m_value;
}

double KnobValueModel::clampToRange(double v) const
{
    // A NaN would otherwise pass every comparison and reach the painter.
    if (std::isnan(v))
        return m_min;
    // Should the minimum exceed the maximum, this order yields the minimum, where std::clamp would
    // be undefined.
    return std::max(m_min, std::min(v, m_max));
}

double KnobValueModel::valueFromNormalized(double n) const
{
    n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    for (const MappingSegment& s : m_segments) {
        // Both ends are inclusive, so at a shared boundary the earlier segment in the list wins. A
        // position in no segment falls through to the straight line over the whole range.
        if (s.normStart <= n && n <= s.normEnd) {
            const double width = s.normEnd - s.normStart;
            // A segment of no width holds only its start.
            const double t = width > 0.0 ? (n - s.normStart) / width : 0.0;
            return s.valueStart + applyCurve(s, t) * (s.valueEnd - s.valueStart);
        }
    }
    return m_min + n * (m_max - m_min);
}

double KnobValueModel::normalizedFromValue(double v) const
{
    v = clampToRange(v);
    for (const MappingSegment& s : m_segments) {
        if (s.valueStart <= v && v <= s.valueEnd) {
            const double span = s.valueEnd - s.valueStart;
            if (!(span > 0.0))
                return s.normStart;
            return s.normStart + (v - s.valueStart) / span * (s.normEnd - s.normStart);
        }
    }
    const double range = m_max - m_min;
    if (!(range > 0.0))
        return 0.0;
    return (v - m_min) / range;
}

double KnobValueModel::applySnapping(bool bypass, double x)
{
    const std::vector<double>& points = m_snap.snapPoints;
    if (points.empty())
        return x;
    if (bypass) {
        m_captured.reset();
        return x;
    }

    // On a tie the point on the side the value is moving towards wins.
    const double direction = sign(x - m_previous);
    double nearest = points.front();
    double nearestDistance = std::abs(x - nearest);
    for (size_t i = 1; i < points.size(); ++i) {
        const double p = points[i];
        const double d = std::abs(x - p);
        // With points 1 and 2, a previous value of 1.25 and x at 1.5, the distances tie and the
        // upward movement picks 2.
        if (d < nearestDistance || (d == nearestDistance && sign(p - m_previous) == direction)) {
            nearest = p;
            nearestDistance = d;
        }
    }

    if (m_captured) {
        // Release needs more distance than capture, which stops flicker at the edge. With the
        // default threshold 0.05 and factor 1.5, a point at 0.5 captures at 0.54, still holds at
        // 0.57 and lets go at 0.58. After a release the same call may capture the nearest point.
        if (std::abs(x - *m_captured) > m_snap.releaseFactor * m_snap.threshold)
            m_captured.reset();
        else
            return *m_captured;
    }
    if (nearestDistance <= m_snap.threshold) {
        m_captured = nearest;
        return nearest;
    }
    return x;
}

double KnobValueModel::quantize(double x) const
{
    // Allowed values take precedence over integer mode.
    if (!m_allowedValues.empty()) {
        double best = m_allowedValues.front();
        double bestDistance = std::abs(x - best);
        for (size_t i = 1; i < m_allowedValues.size(); ++i) {
            const double d = std::abs(x - m_allowedValues[i]);
            // The strict comparison keeps the earlier entry on a tie.
            if (d < bestDistance) {
                best = m_allowedValues[i];
                bestDistance = d;
            }
        }
        return best;
    }
    if (m_integer) {
        // Adding 0.0 turns the -0.0 that rounding gives for (-0.5, 0) into 0,
        // so it is never written "-0".
        return std::round(x) + 0.0;
    }
    return x;
}

QString KnobValueModel::effectiveFormat() const
{
    if (!m_integer)
        return m_format;
    static const QRegularExpression zeroDecimals(QStringLiteral("%\\+?\\d*\\.?0f"));
    // A format already without decimals keeps its surrounding text; one like "%.2f" gives way to a
    // plain "%.0f".
    if (m_format.contains(QLatin1String("%d")) || zeroDecimals.match(m_format).hasMatch()) {
        QString f = m_format;
        return f.replace(QLatin1String("%d"), QLatin1String("%.0f"));
    }
    return QStringLiteral("%.0f");
}

ValueFormatSpec KnobValueModel::specOfFormat() const
{
    return readConversion(effectiveFormat());
}

FormattedValue KnobValueModel::formatValueWithLeading(double x) const
{
    const ValueFormatSpec spec = formatSpec();
    const int digits = integerDigits();

    const NumberDigits split = NumberDigits::of(x, spec.decimals);
    QString whole = split.whole;
    if (whole.size() < digits)
        whole.prepend(QString(digits - whole.size(), QLatin1Char('0')));

    qsizetype zeros = 0;
    // Stops before the last whole digit, so zero keeps one significant digit. For a range of 0 to
    // 100 and one decimal, 7.5 pads to "007" and splits into "00" and "7.5", while 0 gives "00"
    // and "0.0".
    while (zeros < whole.size() - 1 && whole.at(zeros) == QLatin1Char('0'))
        ++zeros;

    FormattedValue out;
    if (split.negative)
        out.leading = QStringLiteral("-");
    else if (spec.signFlag)
        out.leading = QStringLiteral("+");
    out.leading += whole.left(zeros);
    out.significant = whole.mid(zeros) + split.fraction;
    return out;
}

} // namespace velto
