#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

struct UConverter;

namespace arvella::platform {

// One ICU converter, opened by its ICU name and closed with the object. Every conversion starts
// from a fresh converter state, so calls never influence each other.
class IcuConverter
{
public:
    // What a conversion does with bytes or characters the encoding cannot express.
    enum class Errors
    {
        Fail,      // the conversion fails
        Substitute // bytes become U+FFFD, characters become '?' (the encoding's own byte for it)
    };

    explicit IcuConverter(const char* icuName);
    ~IcuConverter();
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    // False when ICU has no converter of that name.
    bool isValid() const { return m_converter != nullptr; }

    // Converts bytes of any length to text; text is emptied first and stays empty on failure.
    bool toUnicode(QByteArrayView bytes, QString& text, Errors errors) const;
    // Converts text to bytes; bytes is emptied first and stays empty on failure. Characters
    // without a mapping may take the encoding's fallback bytes when errors is Substitute.
    bool fromUnicode(QStringView text, QByteArray& bytes, Errors errors) const;

    // The IANA names of the converter, in ICU's order; empty for names ICU does not know under
    // that standard.
    static QStringList ianaNames(const char* icuName);

private:
    struct Closer
    {
        void operator()(UConverter* converter) const;
    };
    std::unique_ptr<UConverter, Closer> m_converter;
};

} // namespace arvella::platform
