// The module's one exported symbol, which the engine resolves and calls.
#include "app/shell/main.h"

extern "C" __attribute__((visibility("default"))) void velto_app_main()
{
    velto::appMain();
}
