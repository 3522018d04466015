#include "app/link/debug_log.h"

#include <QDebug>

namespace velto {

void debugPrint(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace velto
