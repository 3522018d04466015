#pragma once

#include <cstdint>

namespace velto::host {

class Win32Window;

// A window as the platform names it (a window handle on Windows); 0 is none.
using WindowId = std::uintptr_t;
// A monitor as the platform names it; 0 is none.
using MonitorId = std::uintptr_t;

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The window messages the host logic tells apart. The platform classifies
// what it receives; everything else is Other and keeps its raw number.
enum class MessageKind {
    NcCreate,
    NcDestroy,
    Destroy,
    Close,
    DpiChanged,
    Size,
    Activate,
    ColorizationChanged,
    GetMinMaxInfo,
    FontChange,
    Other,
};

struct Message {
    MessageKind kind = MessageKind::Other;
    // The platform's own number and parameters, passed on unchanged to the
    // engine and to the default procedure.
    std::uint32_t id = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;

    Win32Window* creator = nullptr;   // NcCreate: the object creating the window
    Rect suggested;                   // DpiChanged: where the system wants the window
    Size* minTrackSize = nullptr;     // GetMinMaxInfo: where the answer goes
};

} // namespace velto::host
