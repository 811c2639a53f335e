#pragma once

#include "engine/language/KeywordCodes.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <memory>

namespace arvella {

class ARFont;
class AttributeCommand;
class ColorSetting;
class Element;
class ExpressionSetting;
class ExpressionValue;

// The settings a survey gives its pages and a page may set for itself: labels, fonts, margins,
// spacing, the navigation buttons' size and positions, the numbering switches and the text colour.
// Unset is null, empty or -1; the page resolves each from itself, then its survey, then the
// built-in default.
struct SurveySettings
{
    SurveySettings();
    ~SurveySettings();
    SurveySettings(const SurveySettings&) = delete;
    SurveySettings& operator=(const SurveySettings&) = delete;

    // Parses the attribute into the settings for owner; -2 when the attribute is none of them,
    // else the parser's result (negative after the error it reported).
    int apply(Element& owner, const AttributeCommand& command);
    // Writes the property of code for owner (a missing extent setting is made in pixels); false
    // when the property is none of the settings'.
    bool setProperty(Element& owner, PropertyCode code, const ExpressionValue& value, bool& result);
    // The writable properties that survey and page both have: labels, font heights, margins,
    // spacing, the button size and the numbering switches.
    static bool isSettingProperty(PropertyCode code);
    // Writes a font height: the first write gives owner a font of its own in the slot, a copy of
    // the font the owner used so far (resolved; null: the script's default font).
    static bool setFontHeight(Element& owner, std::unique_ptr<ARFont>& own, ARFont* resolved,
                              const ExpressionValue& value);

    QString nextLabel;
    QString backLabel;
    QString finishLabel;
    // Tri-states: -1 unset, 0 false, 1 true.
    qint32 showBackButton = -1;
    qint32 showPageNumbers = -1;
    qint32 showQuestionNumbers = -1;
    qint32 showProgressBar = -1;
    qint32 orientation = -1;
    std::unique_ptr<ARFont> font;
    std::unique_ptr<ARFont> pageFont;
    std::unique_ptr<ARFont> itemFont;
    std::unique_ptr<ARFont> responseFont;
    std::unique_ptr<ARFont> subcaptionFont;
    std::unique_ptr<ARFont> navigationButtonFont;
    std::unique_ptr<ExpressionSetting> buttonWidth;
    std::unique_ptr<ExpressionSetting> buttonHeight;
    std::unique_ptr<ExpressionSetting> nextX;
    std::unique_ptr<ExpressionSetting> nextY;
    std::unique_ptr<ExpressionSetting> backX;
    std::unique_ptr<ExpressionSetting> backY;
    std::unique_ptr<ExpressionSetting> leftMargin;
    std::unique_ptr<ExpressionSetting> rightMargin;
    std::unique_ptr<ExpressionSetting> topMargin;
    std::unique_ptr<ExpressionSetting> itemSpacing;
    std::unique_ptr<ColorSetting> textColor;
};

// An attribute the element's type lists that the element has no use for: "/name is not a known
// attribute." through owner; false.
bool refuseAttribute(Element& owner, AttributeCode code);

namespace survey {

// What pages and items draw with: the script's current screen colour (null without a script), the
// script's default font (null without one), and the first set font of a chain of settings, else
// the default font.
ColorSetting* screenColor();
ARFont* defaultFont();
ARFont* firstFont(std::initializer_list<ARFont*> chain);

} // namespace survey

} // namespace arvella
