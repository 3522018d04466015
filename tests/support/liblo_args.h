#pragma once

// liblo hands out its arguments as pointers into the packed message, which
// are only 4-byte aligned: read them by copying, never through the union.
#include <lo/lo.h>

#include <cstring>

namespace velto::test {

template <class T>
T argValue(const lo_arg* arg)
{
    T value;
    std::memcpy(&value, arg, sizeof value);
    return value;
}

inline const char* argText(const lo_arg* arg)
{
    return reinterpret_cast<const char*>(arg);
}

} // namespace velto::test
