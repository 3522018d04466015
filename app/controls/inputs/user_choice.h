#pragma once

#include "app/formats/osc_types.h"
#include "app/link/osc_binding.h"

namespace velto {

// A value the user chose on a bound control: sent once the binding has an
// address (it binds on the next turn of the event loop), then handed to the
// owner. The owner may rebuild the control from inside its callback, so the
// callback runs from a copy.
template <class T, class Callback>
void reportUserChoice(OscBinding* binding, const Callback& onChanged, const T& value)
{
    if (!binding->oscAddress().isEmpty())
        (void)binding->sendOsc(OscArg(value));
    const Callback callback = onChanged;
    if (callback)
        callback(value);
}

} // namespace velto
