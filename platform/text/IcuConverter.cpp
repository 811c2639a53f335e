/*
 * Wraps one ICU converter for conversion in both directions. A failed open leaves a null pointer,
 * which makes both conversions return false. Each conversion resets the converter, installs the
 * error handling asked for, then feeds the input through a fixed stack buffer until ICU stops
 * reporting overflow. The conversions are const but change the ICU converter's state, so one
 * object must not convert on two threads at once.
 */
#include "platform/text/IcuConverter.h"

#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/uenum.h>

#include <array>

namespace arvella::platform {

namespace {

// Converted in slices so that inputs of any size fit ICU's 32-bit lengths and no output buffer
// has to be sized in advance.
constexpr int SliceCharacters = 16384;
constexpr int SliceBytes = 65536;

// Every byte sequence a converter cannot read becomes U+FFFD. ICU's own substitution gives U+001A
// for some of them, which a round trip could not tell from a real control character.
void substituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                    UConverterCallbackReason reason, UErrorCode* status)
{
    // ICU also calls this for reset and close, when there is nothing to replace. Clearing the
    // status marks the bad bytes as handled; left as an error, it would end the conversion.
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    static const UChar replacement[] = {0xFFFD};
    ucnv_cbToUWriteUChars(args, replacement, 1, 0, status);
}

} // namespace

void IcuConverter::Closer::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

IcuConverter::IcuConverter(const char* icuName)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icuName, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return;
    }
    m_converter.reset(converter);
}

IcuConverter::~IcuConverter() = default;

bool IcuConverter::toUnicode(QByteArrayView bytes, QString& text, Errors errors) const
{
    text.clear();
    if (!m_converter)
        return false;
    UConverter* converter = m_converter.get();
    ucnv_reset(converter);

    UErrorCode status = U_ZERO_ERROR;
    if (errors == Errors::Fail)
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else
        ucnv_setToUCallBack(converter, substituteReplacementCharacter, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return false;
    if (bytes.isEmpty())
        return true;

    // Text collects here and reaches the caller only on success, so a failure midway leaves the
    // output empty.
    QString result;
    std::array<UChar, SliceCharacters> slice;
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    for (;;) {
        UChar* target = slice.data();
        status = U_ZERO_ERROR;
        // ICU moves source forward itself, so the next pass goes on where this one stopped: 40000
        // ASCII bytes come out as 16384, 16384 and 7232 characters. The flush flag is true because
        // all input is on offer; it makes a sequence cut off at the end count as an error.
        ucnv_toUnicode(converter, &target, slice.data() + slice.size(), &source, sourceEnd, nullptr, true,
                       &status);
        result.append(reinterpret_cast<const QChar*>(slice.data()), target - slice.data());
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            return false;
        break;
    }
    text = std::move(result);
    return true;
}

bool IcuConverter::fromUnicode(QStringView text, QByteArray& bytes, Errors errors) const
{
    bytes.clear();
    if (!m_converter)
        return false;
    UConverter* converter = m_converter.get();
    ucnv_reset(converter);

    UErrorCode status = U_ZERO_ERROR;
    if (errors == Errors::Fail) {
        // Fallback mappings are one-way approximations; a strict conversion turns them off so that
        // text is not changed silently. ucnv_reset does not undo this setting, so both branches
        // set it.
        ucnv_setFallback(converter, false);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        // Unmappable characters take the encoding's fallback mapping where it has one, else a
        // question mark, as the Windows conversions do; UTF-8 keeps its own U+FFFD.
        ucnv_setFallback(converter, true);
        if (ucnv_getType(converter) != UCNV_UTF8) {
            static const UChar questionMark[] = {u'?'};
            // Given as Unicode and converted by ICU, so each encoding writes its own byte for it:
            // ibm-37 writes 0x6F, not 0x3F.
            ucnv_setSubstString(converter, questionMark, 1, &status);
        }
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status))
        return false;
    if (text.isEmpty())
        return true;

    QByteArray result;
    std::array<char, SliceBytes> slice;
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* const sourceEnd = source + text.size();
    for (;;) {
        char* target = slice.data();
        status = U_ZERO_ERROR;
        // Flushing also closes stateful encodings: ISO-2022-JP returns to ASCII with a final
        // escape sequence when needed.
        ucnv_fromUnicode(converter, &target, slice.data() + slice.size(), &source, sourceEnd, nullptr, true,
                         &status);
        result.append(slice.data(), target - slice.data());
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            return false;
        break;
    }
    bytes = std::move(result);
    return true;
}

QStringList IcuConverter::ianaNames(const char* icuName)
{
    QStringList names;
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* list = ucnv_openStandardNames(icuName, "IANA", &status);
    if (U_FAILURE(status) || !list) {
        uenum_close(list);
        return names;
    }
    while (const char* name = uenum_next(list, nullptr, &status)) {
        if (U_FAILURE(status))
            break;
        // Copied at once, since ICU owns the name and may overwrite it on the next step.
        names.append(QString::fromLatin1(name));
    }
    uenum_close(list);
    return names;
}

} // namespace arvella::platform
