// A stand-in application module: its entry says where it was built to live.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void velto_app_main()
{
    setenv("VELTO_MARKER", MARKER_WHERE, 1);
}
