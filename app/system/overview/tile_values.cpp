/*
 * Turns the first argument of an OSC list into the text, number or flag a tile shows. Numbers are
 * parsed from the argument's text form whatever its type, then held to a range.
 */
#include "app/system/overview/tile_values.h"

#include <cmath>

namespace velto::tile {

namespace {

QString anyTextOf(const OscArgs& args)
{
    return args.isEmpty() ? QString() : args.first().toText();
}

} // namespace

QString textOf(const OscArgs& args)
{
    return !args.isEmpty() && args.first().isString() ? args.first().toString() : QString();
}

double realOf(const OscArgs& args)
{
    bool ok = false;
    const double v = anyTextOf(args).trimmed().toDouble(&ok);
    return ok && v > 0 && v < kMaxFrameRate ? v : 0.0;
}

int integerOf(const OscArgs& args)
{
    bool ok = false;
    const int v = anyTextOf(args).trimmed().toInt(&ok, 10);
    return ok && v >= 0 && v <= kMaxBitDepth ? v : 0;
}

bool formatFlagOf(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    if (args.first().isBool())
        return args.first().toBool();
    const QString t = args.first().toText().toLower();
    return t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("1");
}

bool inputFlagOf(const OscArgs& args)
{
    return !args.isEmpty() && args.first().isBool() && args.first().toBool();
}

} // namespace velto::tile
