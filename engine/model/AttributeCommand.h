#pragma once

#include "engine/language/KeywordLookup.h"

#include <QString>

namespace arvella {

// One "/name = value" of an element body, as the splitter cut it.
struct AttributeCommand
{
    // The attribute of the element's type, -1 when the name is none of its attributes.
    AttributeCode code = -1;
    // Copied from the type's applied-first record of the same code.
    bool required = false;
    // The raw text behind the "=", untrimmed, up to the next attribute's "/".
    QString value;
    // The name as written, lower-cased.
    QString name;
    bool applied = false;
};

} // namespace arvella
