#include "engine/attributes/InputMask.h"

#include "engine/language/KeywordLookup.h"

namespace arvella {

const char* const InputMaskKeywords[InputMaskKeywordCount] = {
    "alphabetic",
    "alphanumeric",
    "creditcardnumber",
    "date",
    "decimal",
    "dollars",
    "emailaddress",
    "europeandate",
    "integer",
    "ipaddress",
    "negativeinteger",
    "negativeintegerorzero",
    "positiveinteger",
    "positiveintegerorzero",
    "socialsecuritynumber",
    "time",
    "url",
    "ustelephonenumber",
    "uszipcode",
};

// Patterns in the order of the names.
const char* const InputMaskPatterns[InputMaskKeywordCount] = {
    R"re(^[a-zA-Z]+$)re",
    R"re(^[a-zA-Z0-9]+$)re",
    R"re(^(\d{4}-){3}\d{4}$|^(\d{4} ){3}\d{4}$|^\d{16}$)re",
    R"re(^(0[1-9]|1[012])[\/](0[1-9]|[12][0-9]|3[01])[\/](19|20)\d\d$)re",
    R"re(^[\+\-]?((\d+|(\d{1,3}(\,\d{3})*))|((\d*|(\d{1,3}(\,\d{3})*))\.(\d+|((\d{3}\,)*\d{1,3}))))$)re",
    R"re(^\$?[\+\-]?((\d+|(\d{1,3}(\,\d{3})*))|((\d*|(\d{1,3}(\,\d{3})*))\.\d\d))$)re",
    // Local part: dot-separated atoms (printable characters but the specials, letters of either
    // case) or quoted strings, fewer than 65 characters; the whole address fewer than 255.
    // Domain: dot-separated labels (letters of either case, digits, inner hyphens, "xn--"
    // labels, none of 64 characters or more), or a bracketed IPv4 address or IPv6 literal. The
    // masks match case-sensitively, so both letter cases are listed.
    R"re(^(?!(?:(?:\x22?\x5C[\x00-\x7E]\x22?)|(?:\x22?[^\x5C\x22]\x22?)){255,})(?!(?:(?:\x22?\x5C)re"
    R"re([\x00-\x7E]\x22?)|(?:\x22?[^\x5C\x22]\x22?)){65,}@)(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-)re"
    R"re(\x39\x3D\x3F\x41-\x5A\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D)re"
    R"re(-\x7F]|(?:\x5C[\x00-\x7F]))*\x22))(?:\.(?:(?:[\x21\x23-\x27\x2A\x2B\x2D\x2F-\x39\x3D\x3F)re"
    R"re(\x41-\x5A\x5E-\x7E]+)|(?:\x22(?:[\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(?:\x)re"
    R"re(5C[\x00-\x7F]))*\x22)))*@(?:(?:(?!.*[^.]{64,})(?:(?:(?:xn--)?[a-zA-Z0-9]+(?:-[a-zA-Z0-9])re"
    R"re(+)*\.){1,126}){1,}(?:(?:[a-zA-Z][a-zA-Z0-9]*)|(?:(?:xn--)[a-zA-Z0-9]+))(?:-[a-zA-Z0-9]+))re"
    R"re(*)|(?:\[(?:(?:IPv6:(?:(?:[a-fA-F0-9]{1,4}(?::[a-fA-F0-9]{1,4}){7})|(?:(?!(?:.*[a-fA-F0-9)re"
    R"re(][:\]]){7,})(?:[a-fA-F0-9]{1,4}(?::[a-fA-F0-9]{1,4}){0,5})?::(?:[a-fA-F0-9]{1,4}(?::[a-f)re"
    R"re(A-F0-9]{1,4}){0,5})?)))|(?:(?:IPv6:(?:(?:[a-fA-F0-9]{1,4}(?::[a-fA-F0-9]{1,4}){5}:)|(?:()re"
    R"re(?!(?:.*[a-fA-F0-9]:){5,})(?:[a-fA-F0-9]{1,4}(?::[a-fA-F0-9]{1,4}){0,3})?::(?:[a-fA-F0-9])re"
    R"re({1,4}(?::[a-fA-F0-9]{1,4}){0,3}:)?)))?(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1)re"
    R"re(-9]?[0-9]))(?:\.(?:(?:25[0-5])|(?:2[0-4][0-9])|(?:1[0-9]{2})|(?:[1-9]?[0-9]))){3}))\]))$)re",
    R"re(^(0[1-9]|[12][0-9]|3[01])[\/](0[1-9]|1[012])[\/](19|20)\d\d$)re",
    R"re(^[\+\-]?(\d+|(\d{1,3}(\,\d{3})*))$)re",
    R"re(^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)re",
    R"re(^-((0*[1-9]\d*)|((([1-9]\d\d)|(0?[1-9]\d)|(0?0?[1-9])|(0{1,3}(\,0{3})*\,((00[1-9])|(0[1-9]\d)|([1-9]\d\d))))(\,\d{3})*))$)re",
    // The alternation is anchored as a whole: anchoring each alternative on one side only
    // let text before or after a number pass a search.
    R"re(^((\+?(0+|(0{1,3}(\,0{3})*)))|(-(\d+|(\d{1,3}(\,\d{3})*))))$)re",
    R"re(^\+?((0*[1-9]\d*)|((([1-9]\d\d)|(0?[1-9]\d)|(0?0?[1-9])|(0{1,3}(\,0{3})*\,((00[1-9])|(0[1-9]\d)|([1-9]\d\d))))(\,\d{3})*))$)re",
    // The alternation is anchored as a whole: anchoring each alternative on one side only
    // let text before or after a number pass a search.
    R"re(^((-(0+|(0{1,3}(\,0{3})*)))|(\+?(\d+|(\d{1,3}(\,\d{3})*))))$)re",
    R"re(^\d{3}-\d{2}-\d{4}$)re",
    R"re(^([0-1][0-9]|[2][0-3]):([0-5][0-9])$)re",
    R"re(^((ht|f)tp(s?)\:\/\/|~/|/)?([\w]+:\w+@)?([a-zA-Z]{1}([\w\-]+\.)+([\w]{2,5}))(:[\d]{1,5})?((/?\w+/)+|/?)(\w+\.[\w]{3,4})?((\?\w+=\w+)?(&\w+=\w+)*)?$)re",
    R"re(^[2-9]\d{2}-\d{3}-\d{4}$)re",
    R"re(^\d{5}([\-]\d{4})?$)re",
};

int inputMaskIndex(const QString& name)
{
    return lookupKeyword(name, InputMaskKeywords, InputMaskKeywordCount);
}

InputMask::InputMask(const QString& pattern)
    : m_expression(pattern, Qt::CaseSensitive, QRegExp::RegExp)
{
}

bool InputMask::matches(const QString& text) const
{
    return m_expression.exactMatch(text);
}

bool InputMask::acceptsTyping(const QString& text) const
{
    if (text.isEmpty() || m_expression.exactMatch(text))
        return true;
    // After a failed whole match, QRegExp reports how far the expression got: a partial match
    // that reaches the end means the text is the beginning of some match.
    return m_expression.matchedLength() == text.size();
}

bool InputMaskList::matchesAny(const QString& text) const
{
    if (m_masks.empty())
        return true;
    for (const InputMask& mask : m_masks) {
        if (mask.matches(text))
            return true;
    }
    return false;
}

} // namespace arvella
