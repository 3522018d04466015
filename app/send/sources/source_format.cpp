/*
 * Reads an OSC message's arguments as the text, number or flag a tile stores, and prints stored
 * values as the tile's lines. The numeric readers both go through textOf(), so a number sent as a
 * string is read as well. Input that is empty or does not parse becomes an empty text, 0 or false,
 * so callers need no error path.
 */
#include "app/send/sources/source_format.h"

#include <cmath>
#include <limits>

namespace velto::source_format {

QString textOf(const OscArgs& args)
{
    if (args.isEmpty() || args.first().isNull())
        return {};
    const OscArg& a = args.first();
    return a.isString() ? a.toString() : a.toText();
}

double realOf(const OscArgs& args)
{
    bool ok = false;
    const double v = textOf(args).trimmed().toDouble(&ok);
    // Infinity and NaN would print as nonsense on the tile.
    return ok && std::isfinite(v) ? v : 0.0;
}

int intOf(const OscArgs& args)
{
    bool ok = false;
    // A text with a decimal point, such as "10.0", does not parse here and gives 0.
    const int v = textOf(args).trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool strictTrue(const OscArgs& args)
{
    return !args.isEmpty() && args.first().isBool() && args.first().toBool();
}

bool looseTrue(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    const OscArg& a = args.first();
    if (a.isBool())
        return a.toBool();
    return a.isString() && a.toString().toUpper() == QLatin1String("T");
}

QString framerateLine(double framerate, bool interlaced)
{
    const double shown = std::isfinite(framerate) ? framerate : 0.0;
    // Two digits are always printed: 59.9401 gives "59.94p", and 50 gives "50.00p".
    return QString::number(shown, 'f', 2) + (interlaced ? QLatin1Char('i') : QLatin1Char('p'));
}

QString bitDepthLine(int bitDepth)
{
    return QString::number(bitDepth) + QStringLiteral(" bit");
}

QString colourLine(const QString& colorspace, const QString& chroma)
{
    return colorspace + QLatin1Char(' ') + chroma;
}

} // namespace velto::source_format
