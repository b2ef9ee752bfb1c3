/*
 * Gives the application's resources folder, found from the executable's folder, unless a test has
 * set a non-empty folder through the hook, which then wins.
 */
#include "model/Resources.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString resourceFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    // Without an application object there is no executable folder to start from.
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/ostrel"));
}

void hooks::setResourceFolderForTesting(const QString &folder)
{
    overrideFolder() = folder;
}
