#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// The text of a wave file error code (platform::RiffError): "File not found." for 257 up to
// "Default error file error." for 272, "Unspecified error." for any other code.
QString waveFileErrorText(quint32 code);

} // namespace arvella
