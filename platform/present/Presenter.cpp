#include "platform/present/Presenter.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/present/GlPresenter.h"
#include "platform/present/SimPresenter.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <cmath>

namespace arvella::platform {

namespace {

constexpr double DefaultSimulatedRefreshRate = 60.0;

QMutex factoryMutex;
PresenterFactory& testFactory()
{
    static PresenterFactory factory;
    return factory;
}

void warnAboutRefreshRate(const QByteArray& value)
{
    static QMutex mutex;
    static QSet<QByteArray> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(value))
            return;
        reported.insert(value);
    }
    ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                              QStringLiteral("Arvella: ARVELLA_SIM_REFRESH_RATE has the value \"%1\", "
                                             "which is no refresh rate in Hz. Using 60 Hz.")
                                  .arg(QString::fromLocal8Bit(value)));
}

} // namespace

double simulatedRefreshRate()
{
    const QByteArray value = qgetenv("ARVELLA_SIM_REFRESH_RATE").trimmed();
    if (value.isEmpty())
        return DefaultSimulatedRefreshRate;
    bool ok = false;
    const double rate = value.toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 0.0) {
        warnAboutRefreshRate(value);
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
