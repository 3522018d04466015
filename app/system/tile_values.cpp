/*
 * Turns a message's first argument into a text, number or flag, falling back to a neutral value
 * instead of reporting failure.
 */
#include "app/system/tile_values.h"

#include <cmath>

namespace velto::tile {

QString textOf(const OscArgs& args)
{
    return args.isEmpty() ? QString() : args.first().toText();
}

double realOf(const OscArgs& args)
{
    bool ok = false;
    const double v = textOf(args).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int integerOf(const OscArgs& args)
{
    bool ok = false;
    // A number beyond the int range also fails and gives 0.
    const int v = textOf(args).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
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
    // The text "true" gives false here, unlike in formatFlagOf.
    return !args.isEmpty() && args.first().isBool() && args.first().toBool();
}

} // namespace velto::tile
