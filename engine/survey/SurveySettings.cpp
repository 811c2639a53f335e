/*
 * Fills a survey's or page's settings from script attributes, lets a running script overwrite some
 * of them, and finds the colour and fonts to fall back on. For most attributes apply hands the
 * text to a parser of the owning element, which fills the matching field; codes it does not take
 * give -2, so the caller can try elsewhere. setProperty writes labels, switches and extents, while
 * font heights go through setFontHeight. The lookups in the survey namespace depend on the current
 * Script and can return null.
 */
#include "engine/survey/SurveySettings.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/ARFont.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Element.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

// A boolean keyword into a tri-state.
int parseTriState(Element& owner, const QString& text, qint32& state)
{
    // The parser writes into a local flag, so refused text leaves state as it was: an unset switch
    // stays -1, while accepted text stores 1 or 0.
    bool flag = false;
    const int end = owner.parseBoolean(text, flag);
    if (end >= 0)
        state = flag ? 1 : 0;
    return end;
}

} // namespace

// Always answers false, so a caller can return the result directly as its own failure.
bool refuseAttribute(Element& owner, AttributeCode code)
{
    const QString keyword = attributeKeyword(code);
    owner.setCurrentAttribute(keyword);
    owner.reportError(QString(parserMessage::UnknownAttribute).arg(keyword));
    return false;
}

// Defined here because the header only forward-declares ARFont, ExpressionSetting and
// ColorSetting, and unique_ptr needs the complete types to delete them.
SurveySettings::SurveySettings() = default;
SurveySettings::~SurveySettings() = default;

int SurveySettings::apply(Element& owner, const AttributeCommand& command)
{
    const QString& text = command.value;
    switch (command.code) {
    case attr::nextlabel:
        return owner.parseCaption(text, nextLabel);
    case attr::backlabel:
        return owner.parseCaption(text, backLabel);
    case attr::finish:
    case attr::finishlabel:
        return owner.parseCaption(text, finishLabel);
    case attr::showbackbutton:
        return parseTriState(owner, text, showBackButton);
    case attr::showpagenumbers:
        return parseTriState(owner, text, showPageNumbers);
    case attr::showquestionnumbers:
        return parseTriState(owner, text, showQuestionNumbers);
    case attr::showprogressbar:
        return parseTriState(owner, text, showProgressBar);
    case attr::orientation: {
        int index = -1;
        const int end = owner.parseKeyword(text, 0, OrientationKeywords, index);
        if (end < 0)
            return end;
        orientation = index;
        return owner.checkAttributeEnd(text, end, 0);
    }
    case attr::fontstyle:
        return owner.parseFontStyle(text, font);
    case attr::pagefontstyle:
        return owner.parseFontStyle(text, pageFont);
    case attr::itemfontstyle:
        return owner.parseFontStyle(text, itemFont);
    case attr::responsefontstyle:
        return owner.parseFontStyle(text, responseFont);
    case attr::subcaptionfontstyle:
        return owner.parseFontStyle(text, subcaptionFont);
    case attr::navigationbuttonfontstyle:
        return owner.parseFontStyle(text, navigationButtonFont);
    case attr::navigationbuttonsize:
        return owner.parseSize(text, buttonWidth, buttonHeight, ARExtent::Pct);
    case attr::nextbuttonposition:
        return owner.parsePosition(text, nextX, nextY);
    case attr::backbuttonposition:
        return owner.parsePosition(text, backX, backY);
    case attr::itemspacing:
        // No parser runs here, so 0 stands for success. If building the setting throws, the
        // exception goes to the caller and the earlier itemSpacing stays in place.
        itemSpacing = std::make_unique<ExpressionSetting>(&owner, text.trimmed(), ExpressionSetting::Vertical,
                                                          ARExtent::Px);
        return 0;
    case attr::txcolor:
        return owner.parseNewColor(text, textColor);
    default:
        return -2;
    }
}

// Font heights count as settings here although setProperty answers false for them: the caller must
// send those codes to setFontHeight with the matching font slot.
bool SurveySettings::isSettingProperty(PropertyCode code)
{
    switch (code) {
    case prop::backlabel:
    case prop::nextlabel:
    case prop::finishlabel:
    case prop::fontheight:
    case prop::itemfontheight:
    case prop::responsefontheight:
    case prop::subcaptionfontheight:
    case prop::itemspacing:
    case prop::leftmargin:
    case prop::rightmargin:
    case prop::topmargin:
    case prop::navigationbuttonheight:
    case prop::navigationbuttonwidth:
    case prop::showbackbutton:
    case prop::showpagenumbers:
    case prop::showquestionnumbers:
        return true;
    default:
        return false;
    }
}

bool SurveySettings::setFontHeight(Element& owner, std::unique_ptr<ARFont>& own, ARFont* resolved,
                                   const ExpressionValue& value)
{
    // The resolved font may belong to the survey or the script, so writing to it directly would
    // change the others that draw with it. A page that sets height 5 while using a survey font of
    // height 3 gets its own copy at 5, and the survey's stays at 3. Later writes find the slot
    // filled and change that copy.
    if (!own) {
        if (resolved == nullptr)
            resolved = survey::defaultFont();
        own = resolved != nullptr ? std::make_unique<ARFont>(&owner, *resolved) : std::make_unique<ARFont>(&owner);
    }
    return own->setHeight(value.resolved());
}

bool SurveySettings::setProperty(Element& owner, PropertyCode code, const ExpressionValue& value, bool& result)
{
    const ExpressionValue resolved = value.resolved();
    const auto setExtent = [&](std::unique_ptr<ExpressionSetting>& setting, qint32 axis) {
        if (!setting)
            setting = std::make_unique<ExpressionSetting>(&owner, 0.0, axis, ARExtent::Px);
        return setting->setValue(resolved);
    };
    // The two answers differ: the return value tells whether the code belongs here, result whether
    // the write succeeded. Only extents can set result to false.
    result = true;
    switch (code) {
    case prop::backlabel:
        backLabel = resolved.toString();
        return true;
    case prop::nextlabel:
        nextLabel = resolved.toString();
        return true;
    case prop::finishlabel:
        finishLabel = resolved.toString();
        return true;
    case prop::showbackbutton:
        // The integer is stored unreduced, so a script that writes -1 puts the switch back to
        // unset, and the page again looks to its survey or the default.
        showBackButton = qint32(resolved.toInteger());
        return true;
    case prop::showpagenumbers:
        showPageNumbers = qint32(resolved.toInteger());
        return true;
    case prop::showquestionnumbers:
        showQuestionNumbers = qint32(resolved.toInteger());
        return true;
    case prop::leftmargin:
        result = setExtent(leftMargin, ExpressionSetting::Horizontal);
        return true;
    case prop::rightmargin:
        result = setExtent(rightMargin, ExpressionSetting::Horizontal);
        return true;
    case prop::topmargin:
        result = setExtent(topMargin, ExpressionSetting::Vertical);
        return true;
    case prop::itemspacing:
        result = setExtent(itemSpacing, ExpressionSetting::Vertical);
        return true;
    case prop::navigationbuttonwidth:
        result = setExtent(buttonWidth, ExpressionSetting::Horizontal);
        return true;
    case prop::navigationbuttonheight:
        result = setExtent(buttonHeight, ExpressionSetting::Vertical);
        return true;
    default:
        return false;
    }
}

namespace survey {

ColorSetting* screenColor()
{
    Script* script = Script::current();
    return script != nullptr ? script->currentScreenColor() : nullptr;
}

ARFont* defaultFont()
{
    const Script* script = Script::current();
    return script != nullptr && script->defaults() != nullptr ? script->defaults()->font() : nullptr;
}

// The order of the chain is the precedence: for null, A, B the answer is A. Null comes back only
// when the default font is missing too.
ARFont* firstFont(std::initializer_list<ARFont*> chain)
{
    for (ARFont* font : chain) {
        if (font != nullptr)
            return font;
    }
    return defaultFont();
}

} // namespace survey

} // namespace arvella
