// The area of a text stimulus: a width and a height in which the text is laid out.

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

int Element::parseArea(const QString& text, std::unique_ptr<ExpressionSetting>& width,
                       std::unique_ptr<ExpressionSetting>& height)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    // One word each: a number with an optional unit, or a one-word expression.
    QString widthText;
    const int widthEnd = readWord(text, open + 1, widthText);
    QString heightText;
    const int heightEnd = readWord(text, skipSeparators(text, widthEnd), heightText);
    width = std::make_unique<ExpressionSetting>(this, widthText, ExpressionSetting::Horizontal, ARExtent::Px);
    height = std::make_unique<ExpressionSetting>(this, heightText, ExpressionSetting::Vertical, ARExtent::Px);
    return checkAttributeEnd(text, heightEnd, close);
}

} // namespace arvella
