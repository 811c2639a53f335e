/*
 * Chooses which keyboard reader the program uses, builds it and gives its name as text. The choice
 * looks at the backend first and at an environment variable only after that; the resulting kind
 * then selects both the object built and the name.
 */
#include "platform/input/IKeySource.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/core/Platform.h"
#include "platform/input/EvdevKeySource.h"
#include "platform/input/SimKeySource.h"
#include "platform/input/X11KeySource.h"

namespace arvella::platform {

namespace {
constexpr const char* KeySourceVariable = "ARVELLA_KEY_SOURCE";
}

IKeySource::Kind selectedKeySourceKind()
{
    // The simulated backend wins before the variable is read, so even "evdev" there has no effect
    // with it.
    if (selectedBackend() == Backend::Sim)
        return IKeySource::Kind::Sim;
    const QByteArray value = environmentSetting(KeySourceVariable).trimmed().toLower();
    if (value == "evdev")
        return IKeySource::Kind::Evdev;
    // An empty value takes X11 silently. "sim" is not accepted here: it draws the warning and gets
    // X11.
    if (!value.isEmpty() && value != "x11")
        warnAboutEnvironmentSetting(KeySourceVariable, value,
                                    QStringLiteral("%1='%2' names no key source (x11 or evdev): the X11 source is used."));
    return IKeySource::Kind::X11;
}

std::unique_ptr<IKeySource> createKeySource(IKeySource::Kind kind)
{
    switch (kind) {
    case IKeySource::Kind::Evdev:
        return std::make_unique<EvdevKeySource>();
    case IKeySource::Kind::Sim:
        return std::make_unique<SimKeySource>();
    case IKeySource::Kind::X11:
    default:
        // Built without a window, so its start fails until setWindow has given it one.
        return std::make_unique<X11KeySource>();
    }
}

QString keySourceName(IKeySource::Kind kind)
{
    switch (kind) {
    case IKeySource::Kind::Evdev:
        return QStringLiteral("evdev");
    case IKeySource::Kind::Sim:
        return QStringLiteral("sim");
    case IKeySource::Kind::X11:
    default:
        return QStringLiteral("x11");
    }
}

} // namespace arvella::platform
