#pragma once

#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordLookup.h"
#include "engine/responses/LatencyDistribution.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// Value-name tables of the scalar attributes. Every table is sorted (lookupKeyword depends on it)
// and a word's index is its code. Element::parseKeyword takes them directly:
//     int code = -1;
//     const int end = parseKeyword(text, 0, HorizontalAlignmentKeywords, code);

inline constexpr const char* const SwitchKeywords[] = {"false", "true"};
enum SwitchCode : int { SwitchFalse = 0, SwitchTrue = 1 };

// /format of data.
inline constexpr const char* const DataFormatKeywords[] = {"comma", "fixed", "free", "tab"};
enum DataFormat : int { DataFormatComma = 0, DataFormatFixed = 1, DataFormatFree = 2, DataFormatTab = 3 };

// Operators of the legacy conditions "(operand op number)", and the expression operator of each
// code (same order; only indexed, never searched).
inline constexpr const char* const ComparisonOperatorKeywords[] = {"eq", "ge", "gt", "le", "lt", "ne"};
inline constexpr const char* const ComparisonOperatorTexts[] = {"==", ">=", ">", "<=", "<", "!="};

// Kinds of the monkey's latency distribution.
inline constexpr const char* const DistributionKeywords[] = {"constant", "exponential", "normal", "poisson",
                                                             "uniform"};
enum DistributionKind : int {
    DistributionConstant = 0,
    DistributionExponential = 1,
    DistributionNormal = 2,
    DistributionPoisson = 3,
    DistributionUniform = 4,
};

// /groupassignment of expt, variables and batch.
inline constexpr const char* const GroupAssignmentKeywords[] = {"groupnumber", "random", "subjectnumber"};
enum GroupAssignment : int { GroupAssignmentGroupNumber = 0, GroupAssignmentRandom = 1, GroupAssignmentSubjectNumber = 2 };

// /halign and /hjustify.
inline constexpr const char* const HorizontalAlignmentKeywords[] = {"center", "left", "right"};
enum HorizontalAlignment : int { HorizontalCenter = 0, HorizontalLeft = 1, HorizontalRight = 2 };

// /valign and /vjustify.
inline constexpr const char* const VerticalAlignmentKeywords[] = {"bottom", "center", "top"};
enum VerticalAlignment : int { VerticalBottom = 0, VerticalCenter = 1, VerticalTop = 2 };

// /responseinterrupt of trial.
inline constexpr const char* const ResponseInterruptKeywords[] = {"false", "frames", "immediate", "trial", "true"};
enum ResponseInterrupt : int {
    ResponseInterruptFalse = 0,
    ResponseInterruptFrames = 1,
    ResponseInterruptImmediate = 2,
    ResponseInterruptTrial = 3,
    ResponseInterruptTrue = 4,
};

// /mode of clock.
inline constexpr const char* const ClockModeKeywords[] = {"clock", "stopwatch", "timer"};
enum ClockMode : int { ClockModeClock = 0, ClockModeStopwatch = 1, ClockModeTimer = 2 };

// /selectionrate and /resetrate; an unset rate is -1 and behaves as trial.
inline constexpr const char* const SelectionRateKeywords[] = {"always", "block", "experiment", "trial"};
enum SelectionRate : int {
    SelectionRateUnset = -1,
    SelectionRateAlways = 0,
    SelectionRateBlock = 1,
    SelectionRateExperiment = 2,
    SelectionRateTrial = 3,
};

// /subport of port.
inline constexpr const char* const SubportKeywords[] = {"control", "data", "status"};
enum Subport : int { SubportControl = 0, SubportData = 1, SubportStatus = 2 };

// /mode of response; the code is the ResponseMode (anykey 0 .. window 6).
inline constexpr const char* const ResponseModeKeywords[] = {"anykey", "anyresponse", "correct", "free",
                                                             "noresponse", "timeout", "window"};
enum ResponseMode : int {
    ResponseModeAnyKey = 0,
    ResponseModeAnyResponse = 1,
    ResponseModeCorrect = 2,
    ResponseModeFree = 3,
    ResponseModeNoResponse = 4,
    ResponseModeTimeout = 5,
    ResponseModeWindow = 6,
};

// /srsignal of response: which speech-recognition event counts as the response.
inline constexpr const char* const SpeechSignalKeywords[] = {"hypothesis", "identify", "phrase", "sound",
                                                             "speech", "utterance"};

// /shape of shape.
inline constexpr const char* const ShapeKeywords[] = {"circle", "rectangle", "triangle"};
enum ShapeKind : int { ShapeCircle = 0, ShapeRectangle = 1, ShapeTriangle = 2 };

// /orientation of survey, surveypage and the survey items.
inline constexpr const char* const OrientationKeywords[] = {"horizontal", "vertical"};
enum Orientation : int { OrientationHorizontal = 0, OrientationVertical = 1 };

// The selection modes of counters, lists, sets and /order of the option items; code = mode.
inline constexpr const char* const SelectionModeKeywords[] = {
    "constant",  "current",   "expression",        "linked",       "next",    "noreplace",
    "noreplacecorrect", "noreplaceerror", "noreplacenorepeat", "noreplacenot", "not", "random",
    "replace",   "replacenorepeat", "replacenot", "sequence",     "serial",
};
enum SelectionMode : int {
    SelectionModeConstant = 0,
    SelectionModeCurrent = 1,
    SelectionModeExpression = 2,
    SelectionModeLinked = 3,
    SelectionModeNext = 4,
    SelectionModeNoReplace = 5,
    SelectionModeNoReplaceCorrect = 6,
    SelectionModeNoReplaceError = 7,
    SelectionModeNoReplaceNoRepeat = 8,
    SelectionModeNoReplaceNot = 9,
    SelectionModeNot = 10,
    SelectionModeRandom = 11,
    SelectionModeReplace = 12,
    SelectionModeReplaceNoRepeat = 13,
    SelectionModeReplaceNot = 14,
    SelectionModeSequence = 15,
    SelectionModeSerial = 16,
};

// "No upper limit" of the integer attributes.
inline constexpr int NoUpperLimit = 2147483647;

// Which parser reads a scalar attribute of an element type.
enum class ScalarParser : int {
    Boolean,         // parseBoolean: flag
    Keyword,         // parseKeyword with the rule's table: integer = code (-1 when refused)
    IntegerInRange,  // parseIntegerInRange from 0 within the rule's limits: integer
    BitMask,         // parseBitMask: integer = the mask byte
    IntegerSetting,  // parseIntegerSetting: integer
    DataFormat,      // parseDataFormat: integer = format code, text = delimiter
    Encrypt,         // parseEncrypt: integer = mode, text = password
    MonkeySetting,   // parseMonkeySetting: distribution
};

// One (element type, attribute) of the scalar attributes: the parser and its table or limits.
struct ScalarAttributeRule
{
    ScalarParser parser = ScalarParser::Boolean;
    const char* const* table = nullptr;
    int tableSize = 0;
    int minimum = 0;
    int maximum = NoUpperLimit;
};

// The parsed value of a scalar attribute, for element classes to take into their own fields.
// Callers preset the fields with the element's current values: a refused value leaves what the
// parser had stored before its error, as the element's own field would.
struct ScalarAttributeValue
{
    bool flag = false;
    int integer = -1;
    QString text;
    LatencyDistribution distribution;
};

// The rule of attribute for an element type, or null when that type does not take the attribute
// as a scalar value. Group rules ("every stimulus", "every event element", the survey items)
// resolve through the element type.
const ScalarAttributeRule* findScalarAttributeRule(ElementTypeCode type, AttributeCode attribute);

} // namespace arvella
