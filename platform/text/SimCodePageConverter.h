#pragma once

#include "platform/text/ICodePageConverter.h"
#include "platform/text/IcuCodePageConverter.h"

#include <QMutex>
#include <QSet>

namespace arvella::platform {

// Simulated code pages for tests and headless runs. Code-page conversion touches no device, so
// the conversions are ICU's own (deterministic for one ICU version); what the simulation adds are
// the faults the engine must survive: the whole service missing (no code pages, every conversion
// fails) or single code pages that refuse to convert. Thread-safe.
class SimCodePageConverter final : public ICodePageConverter
{
public:
    QList<CodePageInfo> codePages() override;
    bool toUnicode(qint32 codePage, QByteArrayView bytes, QString& text) override;
    bool fromUnicode(qint32 codePage, QStringView text, QByteArray& bytes) override;

    // Makes the service missing (false) or present again (true, the start).
    void setAvailable(bool available);
    // Every conversion of the code page fails from now on; it stays in the list.
    void failCodePage(qint32 codePage);
    // Clears all injected faults.
    void reset();

private:
    bool refuses(qint32 codePage) const;

    IcuCodePageConverter m_icu;
    mutable QMutex m_mutex;
    bool m_available = true;
    QSet<qint32> m_failing;
};

} // namespace arvella::platform
