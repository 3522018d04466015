/*
 * Builds a project's paths from one data folder, resolving a relative one against the executable's
 * folder, without checking that any of the files exist.
 */
#include "engine/project.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velto::engine {

QString resolveAgainstExecutable(const QString& path)
{
    if (QFileInfo(path).isAbsolute())
        return QDir::cleanPath(path);
    // With the executable in /opt/tool/bin, "../data" becomes /opt/tool/data.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
}

Project Project::fromDataFolder(const QString& dataFolder, const QStringList& entryArguments)
{
    const QString data = resolveAgainstExecutable(dataFolder);
    Project p;
    p.assetsPath = data + QStringLiteral("/assets");
    p.icuDataPath = data + QStringLiteral("/icudtl.dat");
    p.appModulePath = data + QStringLiteral("/app.so");
    p.entryArguments = entryArguments;
    return p;
}

} // namespace velto::engine
