/*
 * Decides which Flash page the program gets and where its player package lies. A test factory goes
 * before the backend's choice; the folder comes from the environment, the installation or the
 * source tree, in that order.
 */
#include "platform/flash/IFlashPage.h"

#include "platform/core/Platform.h"
#include "platform/flash/RuffleFlashPage.h"
#include "platform/flash/SimFlashPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace arvella::platform {

namespace {

QMutex factoryMutex;

std::function<std::unique_ptr<IFlashPage>()>& testFactory()
{
    static std::function<std::unique_ptr<IFlashPage>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<IFlashPage> createFlashPage()
{
    std::function<std::unique_ptr<IFlashPage>()> factory;
    {
        QMutexLocker lock(&factoryMutex);
        // Copied under the lock and called after it is released, so that a factory may itself call
        // setFlashPageFactoryForTesting without a deadlock.
        factory = testFactory();
    }
    if (factory)
        return factory();
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<SimFlashPage>();
    return std::make_unique<RuffleFlashPage>();
}

void setFlashPageFactoryForTesting(std::function<std::unique_ptr<IFlashPage>()> factory)
{
    QMutexLocker lock(&factoryMutex);
    testFactory() = std::move(factory);
}

QString flashPackageFolder()
{
    const QString configured = qEnvironmentVariable("ARVELLA_RUFFLE_DIR");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    // applicationDirPath() needs the application object.
    if (QCoreApplication::instance() != nullptr) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/arvella/ruffle"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QDir::cleanPath(QStringLiteral(ARVELLA_RUFFLE_SOURCE_DIR));
}

bool isFlashPackageInstalled(const QString& folder)
{
    // The empty name is refused first because QDir takes it for the working directory.
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("ruffle.js"))).isFile();
}

} // namespace arvella::platform
