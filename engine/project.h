#pragma once

#include <QString>
#include <QStringList>

namespace velto::engine {

// What the host hands the engine: where the engine's files and the
// application module lie, and the arguments for the module's entry.
struct Project {
    QString assetsPath;
    QString icuDataPath;
    QString appModulePath;
    QStringList entryArguments;

    // The project laid out inside `dataFolder`. A relative folder is taken
    // against the executable's own folder, never the working folder, so that
    // a module planted where the program is started from cannot run.
    static Project fromDataFolder(const QString& dataFolder, const QStringList& entryArguments = {});
};

// `path` made absolute against the folder of the running executable.
QString resolveAgainstExecutable(const QString& path);

} // namespace velto::engine
