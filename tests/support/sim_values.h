#pragma once
// Small readers the simulated device's parts share.
#include <QByteArray>
#include <QVariant>

namespace velto::sim {

// An OSC integer, however it was decoded.
inline bool isInt(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

// Its value; an int read as one, without QVariant's general conversion,
// which the flash's thousands of reads would each pay twice.
inline qint64 intValue(const QVariant& v)
{
    return v.typeId() == QMetaType::Int ? qint64(v.toInt()) : v.toLongLong();
}

// `width` little-endian bytes of `b` from `at`.
inline quint32 le(const QByteArray& b, int at, int width)
{
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

} // namespace velto::sim
