#pragma once

#include "platform/text/ICodePageConverter.h"

namespace arvella::platform {

// The code pages of the code-page table that ICU can open, converted by ICU. Stateless: every
// call opens its own converter, so one object serves every thread.
class IcuCodePageConverter final : public ICodePageConverter
{
public:
    QList<CodePageInfo> codePages() override;
    bool toUnicode(qint32 codePage, QByteArrayView bytes, QString& text) override;
    bool fromUnicode(qint32 codePage, QStringView text, QByteArray& bytes) override;
};

} // namespace arvella::platform
