/*
 * Picks the presenter for a new renderer: a factory set by a test comes first, then the simulated
 * display when the Sim backend is selected, else OpenGL. The simulated display's starting rate is
 * read from the environment on each creation.
 */
#include "platform/present/Presenter.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/present/GlPresenter.h"
#include "platform/present/SimPresenter.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <cmath>

namespace arvella::platform {

namespace {

constexpr double DefaultSimulatedRefreshRate = 60.0;

QMutex factoryMutex;
// Callers hold factoryMutex, since this hands out a reference to the shared factory.
PresenterFactory& testFactory()
{
    static PresenterFactory factory;
    return factory;
}

} // namespace

double simulatedRefreshRate()
{
    constexpr char variable[] = "ARVELLA_SIM_REFRESH_RATE";
    const QByteArray value = environmentSetting(variable).trimmed();
    if (value.isEmpty())
        return DefaultSimulatedRefreshRate;
    bool ok = false;
    const double rate = value.toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 0.0) {
        warnAboutEnvironmentSetting(variable, value,
                                    QStringLiteral("Arvella: %1 has the value \"%2\", which is no "
                                                   "refresh rate in Hz. Using 60 Hz."));
        return DefaultSimulatedRefreshRate;
    }
    return rate;
}

std::unique_ptr<IPresenter> createPresenter()
{
    PresenterFactory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = testFactory();
    }
    // Called on a copy after unlocking, so a factory may itself call setPresenterFactoryForTesting
    // without deadlock.
    if (factory)
        return factory();
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<SimPresenter>(clock(), simulatedRefreshRate());
    return std::make_unique<GlPresenter>(clock());
}

void setPresenterFactoryForTesting(PresenterFactory factory)
{
    QMutexLocker lock(&factoryMutex);
    testFactory() = std::move(factory);
}

} // namespace arvella::platform
