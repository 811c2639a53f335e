#pragma once

#include "engine/model/Element.h"

namespace arvella {

// An element of a type whose own class is not part of the engine yet: the factory creates it for
// the type so that its definition parses, its attributes are read by their parsers (with every
// message those give) and it validates against the schema; it does nothing else.
class PlainElement : public Element
{
public:
    using Element::Element;
    ~PlainElement() override;

    // Reads the attribute with the parser its type uses; unknown ones go to Element, which reports
    // them.
    bool setAttribute(AttributeCommand& command) override;
};

} // namespace arvella
