// The module's one exported symbol, which the engine resolves and calls.
#include "app/link/main.h"

extern "C" __attribute__((visibility("default"))) void velto_app_main()
{
    velto::appMain();
}
