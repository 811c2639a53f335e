/*
 * Maps one environment setting to a backend, with Real as the answer for whatever it does not
 * recognise.
 */
#include "platform/core/Platform.h"

#include "platform/core/EnvironmentSetting.h"

#include <QByteArray>
#include <QString>

namespace arvella::platform {

Backend selectedBackend()
{
    constexpr char variable[] = "ARVELLA_PLATFORM";
    const QByteArray value = environmentSetting(variable);
    if (value.isEmpty() || value.compare("real", Qt::CaseInsensitive) == 0)
        return Backend::Real;
    if (value.compare("sim", Qt::CaseInsensitive) == 0)
        return Backend::Sim;
    // The whole value has to match: "SIM" was accepted above, but "simulated" fails both
    // comparisons and ends up here.
    warnAboutEnvironmentSetting(variable, value,
                                QStringLiteral("Arvella: %1 has the unknown value \"%2\"; "
                                               "expected \"real\" or \"sim\". Using the real platform."));
    return Backend::Real;
}

} // namespace arvella::platform
