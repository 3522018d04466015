/*
 * Builds the text as a qstrdup() copy, which QTest frees with delete[].
 */
#include "tests/support/osc_arg_text.h"

#include <QByteArray>

namespace velto {

char* toString(const OscArg& arg)
{
    return qstrdup(qPrintable(arg.kindName() + u' ' + arg.toText()));
}

} // namespace velto
