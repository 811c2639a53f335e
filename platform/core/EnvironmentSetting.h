#pragma once

#include <QByteArray>
#include <QString>

namespace arvella::platform {

// The value of an environment variable that chooses a backend or a setting; empty when unset.
QByteArray environmentSetting(const char* variable);

// Reports on stderr, as a warning, that the variable holds a value this process cannot use. The
// message's "%1" is replaced by the variable's name and "%2" by the value; the console shows each
// control character of the value as "?". Each value of a variable is reported once per process,
// however often the setting is read, so a setting read per frame cannot flood the console.
void warnAboutEnvironmentSetting(const char* variable, const QByteArray& value, const QString& message);

} // namespace arvella::platform
