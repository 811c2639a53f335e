// The four keyword tables of the script language. A keyword's position is its code: never reorder.

#include "engine/language/KeywordLookup.h"

namespace arvella {

// Not in byte order: "arvella" (18) keeps the code of the engine object's old name, so element
// types are looked up through KeywordTables, never with lookupKeyword.
const char* const ElementTypeKeywords[] = {
    "batch", "block", "caption", "checkboxes", "clock", // 0
    "computer", "counter", "data", "defaults", "display", // 5
    "dropdown", "expressions", "expt", "eyetracker", "html", // 10
    "htmlpage", "image", "include", "arvella", "instruct", // 15
    "item", "joystick", "likert", "list", "listbox", // 20
    "monkey", "mouse", "namingtrial", "openended", "page", // 25
    "picture", "port", "radiobuttons", "response", "script", // 30
    "shape", "slider", "sound", "summarydata", "survey", // 35
    "surveypage", "systembeep", "tcpiplistener", "text", "textbox", // 40
    "trial", "values", "variables", "video", "xid", // 45
};
// The count in KeywordLookup.h and the number of words have to agree, because other code relies on
// it: elementTypeKeyword accepts codes 0 to 49, and buildKeywordTables runs through the same
// range, reading ElementSchemas at each position. A new type therefore goes behind "xid" as code
// 50, with the count raised and a schema at that index. Keywords stay in lower case, since tag
// words are lower-cased before the lookup. "arvella" shows how a search by order would fail: for
// the letter 'a' lookupKeyword probes index 0, finds "batch" too high and returns -1 without
// reaching 18.
static_assert(std::size(ElementTypeKeywords) == std::size_t(ElementTypeCount));

// Ascending in character order, as lookupKeyword needs: it drops part of the range after each
// comparison, so a misplaced word may never be probed. Digits sort before letters, which puts
// "com2baudrate" ahead of "combaudrates". The number at the end of a row is the code of its first
// word, so "mode", fourth in row 80, has code 83. Searching for it, with 'm' counted as 12, probes
// 216 * 12 / 26 = 99 ("onexptbegin", too high), then 45 ("finishpage", too low), 70 ("labels", too
// low) and finally 83.
const char* const AttributeKeywords[] = {
    "allowrepeats", "anchors", "anchorwidth", "aoidurationthreshold", "aoihitcountthreshold", // 0
    "area", "audit", "backbuttonposition", "backlabel", "beginresponseframe", // 5
    "beginresponsetime", "bgstim", "bidirectional", "blockfeedback", "blocks", // 10
    "blocktimeout", "branch", "buttonlabel", "buttonvalues", "canvasaspectratio", // 15
    "canvasposition", "canvassize", "caption", "charlimit", "color", // 20
    "columns", "com1baudrate", "com2baudrate", "combaudrates", "correctkeys", // 25
    "correctmessage", "correctresponse", "correcttarget", "default", "defaultresponse", // 30
    "directory", "displaymode", "draw", "encrypt", "endlock", // 35
    "erase", "errormessage", "file", "finish", "finishlabel", // 40
    "finishpage", "font", "fontquality", "fontstyle", "format", // 45
    "frames", "group", "groupassignment", "halign", "header", // 50
    "height", "hjustify", "hposition", "imagesize", "increment", // 55
    "inputdevice", "inputmask", "iscorrectresponse", "isvalidresponse", "italic", // 60
    "itemfontstyle", "itemprobabilities", "items", "itemspacing", "joystickthreshold", // 65
    "labels", "lastlabel", "latencydistribution", "latencytarget", "linelength", // 70
    "listsize", "loop", "lptaddresses", "mask", "maxchars", // 75
    "maxrunsize", "minchars", "minimumversion", "mode", "monkeyresponse", // 80
    "mouse", "multiline", "navigationbuttonfontstyle", "navigationbuttonsize", "nextbuttonposition", // 85
    "nextkey", "nextlabel", "not", "numframes", "numitems", // 90
    "numlines", "numpoints", "onblockbegin", "onblockend", "onexptbegin", // 95
    "onexptend", "onmessagereceived", "onprepare", "ontrialbegin", "ontrialend", // 100
    "options", "optionvalues", "order", "orientation", "other", // 105
    "pagefontstyle", "pages", "pan", "password", "percentcorrect", // 110
    "playthrough", "plugin", "poolsize", "port", "position", // 115
    "postinstructions", "posttrialpause", "posttrialsignal", "precondition", "preinstructions", // 120
    "pretrialpause", "pretrialsignal", "prevkey", "prevlabel", "product", // 125
    "pulseduration", "questions", "quit", "quitcommand", "range", // 130
    "recorddata", "refreshrate", "replace", "required", "resetinterval", // 135
    "resetrate", "response", "responsedevice", "responsefontstyle", "responseframe", // 140
    "responseinterrupt", "responsemessage", "responsemode", "responsetime", "responsetrial", // 145
    "rwcenter", "rwdeccondition", "rwdecunit", "rwhitduration", "rwhitstimulus", // 150
    "rwinccondition", "rwincunit", "rwlatencymetric", "rwmaxcenter", "rwmincenter", // 155
    "rwmissstimulus", "rwstimulus", "rwwidth", "screencapture", "screencolor", // 160
    "select", "selectionmode", "selectionrate", "separatefiles", "shape", // 165
    "showbackbutton", "showborders", "showmousecursor", "showpagenumbers", "showprogressbar", // 170
    "showquestionnumbers", "showscrollbars", "showticks", "showtooltips", "size", // 175
    "skip", "slidersize", "srautogain", "srsignal", "srthreshold", // 180
    "srtimeout", "stimulusframes", "stimulustimes", "stop", "subcaption", // 185
    "subcaptionfontstyle", "subjects", "subport", "textboxsize", "timeout", // 190
    "transparentcolor", "trialcode", "trialdata", "trialduration", "trials", // 195
    "txbgcolor", "txcolor", "undodraw", "userid", "validkeys", // 200
    "validresponse", "valign", "videosync", "vjustify", "voicekeythreshold", // 205
    "volume", "vposition", "wait", "width", "windowaspectratio", // 210
    "windowsize", // 215
};
// Codes run from 0 to 215, and 0 is a real attribute, so test a result for being negative, not for
// being zero. The schema records hold these codes, and buildKeywordTables turns each one back into
// text by indexing this table. A word inserted before "mask" would take over code 78, and a record
// still holding 78 would then be registered under the new word. Ascending order and fixed codes
// together leave a new keyword only one place that disturbs nothing: the end, and only if it sorts
// behind "windowsize".
static_assert(std::size(AttributeKeywords) == std::size_t(AttributeCount));

// Also in ascending order, and numbered independently of the other tables: "caption" is 17 here,
// 22 among the attributes and 2 among the element types. The code types are all aliases of int, so
// the compiler does not notice when a code is used with the wrong table. In a search by
// lookupKeyword, "y" counts as letter 24: the first probe is 290 * 24 / 26 = 267 ("typename", too
// low), which leaves 268 to 289, and the second is 268 + 22 * 24 / 26 = 288, the match.
const char* const PropertyKeywords[] = {
    "altlatency", "anchorlabel", "anchorvalue", "anchorwidth", "aoidurationthreshold", // 0
    "aoihitcountthreshold", "applicationmode", "availablememory", "backlabel", "beginresponseframe", // 5
    "beginresponsetime", "blockcount", "blockscount", "button", "buttonlabel", // 10
    "canvasheight", "canvaswidth", "caption", "charlimit", "checked", // 15
    "color", "colorblue", "colordepth", "colorgreen", "colorred", // 20
    "content", "correct", "correctcount", "correctstreak", "count", // 25
    "countrycode", "cpuspeed", "currentblock", "currentblocknumber", "currentexpt", // 30
    "currentgroupnumber", "currentindex", "currentitem", "currentitemnumber", "currentpagenumber", // 35
    "currentquestionnumber", "currenttime", "currenttrial", "currenttrialnumber", "currentvalue", // 40
    "directory", "duration", "elapsedtime", "encrypt", "encryptionkey", // 45
    "erase", "erasecolor", "erasecolorblue", "erasecolorgreen", "erasecolorred", // 50
    "erasesignal", "error", "errorcount", "errorstreak", "file", // 55
    "filename", "finishlabel", "finishpage", "firstcharlatency", "fontheight", // 60
    "frequency", "fullpath", "groupassignmentcode", "groupcount", "groupid", // 65
    "height", "hposition", "imageheight", "imagewidth", "increment", // 70
    "inputmask", "inwindow", "inwindowcount", "inwindowstreak", "ipaddress", // 75
    "item", "itemcount", "itemfontheight", "itemprobabilities", "items", // 80
    "itemspacing", "label", "language", "languagecode", "languageid", // 85
    "lastcharlatency", "lastevent", "lasteventaction", "lasteventbutton", "lasteventport", // 90
    "lastex", "lastey", "lastlatency", "lastleftpupilheight", "lastleftpupilwidth", // 95
    "lastleftvalidity", "lastleftx", "lastlefty", "lastmarker", "lastmessage", // 100
    "lastpupilheight", "lastpupilwidth", "lastrightpupilheight", "lastrightpupilwidth", "lastrightvalidity", // 105
    "lastrightx", "lastrighty", "lasttimestamp", "lastx", "lasty", // 110
    "latency", "leftmargin", "listheight", "listwidth", "loop", // 115
    "macaddress", "maxchars", "maxlatency", "maxleftpupilheight", "maxleftpupilwidth", // 120
    "maxpupilheight", "maxpupilwidth", "maxrightpupilheight", "maxrightpupilwidth", "maxrunsize", // 125
    "maxvalue", "meanlatency", "meanleftpupilheight", "meanleftpupilwidth", "meanpupilheight", // 130
    "meanpupilwidth", "meanrightpupilheight", "meanrightpupilwidth", "medianlatency", "memory", // 135
    "minchars", "minlatency", "minleftpupilheight", "minleftpupilwidth", "minpupilheight", // 140
    "minpupilwidth", "minrightpupilheight", "minrightpupilwidth", "minvalue", "monkeymode", // 145
    "multiline", "name", "navigationbuttonheight", "navigationbuttonwidth", "next", // 150
    "nextindex", "nextlabel", "nextvalue", "notinwindow", "notinwindowcount", // 155
    "notinwindowstreak", "numcorrect", "numinwindow", "numpoints", "option", // 160
    "optionvalue", "os", "osmajorversion", "osminorversion", "pagefontheight", // 165
    "pan", "password", "percentcorrect", "percentinwindow", "platform", // 170
    "playthrough", "plugin", "poolitems", "poolsize", "port", // 175
    "portnumber", "posttrialpause", "pov", "pretrialpause", "product", // 180
    "recorddata", "refreshinterval", "refreshrate", "releasedate", "remainingtime", // 185
    "replace", "required", "resetinterval", "resetrate", "response", // 190
    "responsefontheight", "responsex", "responsey", "rightmargin", "rx", // 195
    "ry", "rz", "scalewidth", "screencapture", "screencolor", // 200
    "screencolorblue", "screencolorgreen", "screencolorred", "sdlatency", "selected", // 205
    "selectedcaption", "selectedcount", "selectedindex", "selectedvalue", "selectionmode", // 210
    "selectionrate", "showbackbutton", "showmousecursor", "showpagenumbers", "showquestionnumbers", // 215
    "showticks", "showtooltips", "skip", "slider", "sliderheight", // 220
    "sliderwidth", "startdate", "starttime", "stimulusonset", "subcaption", // 225
    "subcaptionfontheight", "subjectid", "sumlatency", "textbgcolor", "textbgcolorblue", // 230
    "textbgcolorgreen", "textbgcolorred", "textboxheight", "textboxwidth", "textcolor", // 235
    "textcolorblue", "textcolorgreen", "textcolorred", "timeout", "timerresolution", // 240
    "topmargin", "totalcorrectcount", "totalcount", "totalerrorcount", "totalinwindowcount", // 245
    "totalmaxlatency", "totalmeanlatency", "totalmedianlatency", "totalminlatency", "totalnotinwindowcount", // 250
    "totalnumcorrect", "totalnuminwindow", "totalpercentcorrect", "totalpercentinwindow", "totalsdlatency", // 255
    "totalsumlatency", "totaltrialcount", "totalvarlatency", "trialcode", "trialcount", // 260
    "trialduration", "trialscount", "typename", "unselectedcount", "userid", // 265
    "varlatency", "version", "volume", "vposition", "wait", // 270
    "width", "windowcenter", "windowdecthreshold", "windowdecunit", "windowhitduration", // 275
    "windowincthreshold", "windowincunit", "windowmaxcenter", "windowmincenter", "windowoffset", // 280
    "windowonset", "windowwidth", "x", "y", "z", // 285
};
// The last word, "z", has code 289, and FirstNamedPropertyCode starts right behind it at 290. One
// more keyword would take code 290, which already belongs to the properties with names of their
// own, so that constant has to rise together with PropertyCount. The border also shows in
// propertyKeyword: it returns text for 0 to 289 and an empty string from 290 up, so the name of a
// named property has to come from somewhere else.
static_assert(std::size(PropertyKeywords) == std::size_t(PropertyCount));

// Only ever indexed by code, so it need not be sorted (and is not).
const char* const FunctionKeywords[] = {
    "abort", "abs", "acos", "appenditem", "asin", // 0
    "atan", "atan2", "capitalize", "ceil", "clear", // 5
    "clearitems", "clearstimulusframes", "clip", "concat", "constant", // 10
    "contains", "correctcount", "correctstreak", "cos", "cosh", // 15
    "count", "debugbreak", "deg", "endswith", "errorcount", // 20
    "errorstreak", "exp", "evaluate", "floor", "format", // 25
    "fpart", "getitem", "ifelse", "insert", "insertitem", // 30
    "insertstimulusframe", "insertstimulustime", "inwindowcount", "inwindowstreak", "ipart", // 35
    "item", "length", "ln", "log", "logn", // 40
    "max", "maxlatency", "medianlatency", "meanlatency", "min", // 45
    "minlatency", "mod", "noreplace", "noreplacecorrect", "noreplaceerror", // 50
    "noreplacenorepeat", "notinwindowcount", "notinwindowstreak", "replacenorepeat", "pause", // 55
    "percentcorrect", "percentinwindow", "pow", "rad", "rand", // 60
    "random", "remove", "removeitem", "removestimulusframe", "removestimulustime", // 65
    "replace", "replaceall", "reset", "resetselection", "resetstimulusframes", // 70
    "resettime", "round", "sdlatency", "search", "select", // 75
    "selectedcount", "sequence", "setitem", "setstimulusframe", "setstimulustime", // 80
    "sin", "sinh", "sqrt", "start", "startswith", // 85
    "stimulusframe", "stimulustime", "substring", "sumlatency", "tan", // 90
    "tanh", "trim", "trimleft", "trimright", "tolower", // 95
    "totalcorrectcount", "totalcount", "totalerrorcount", "totalinwindowcount", "totalmaxlatency", // 100
    "totalmeanlatency", "totalmedianlatency", "totalminlatency", "totalnotinwindowcount", "totalnumcorrect", // 105
    "totalpercentcorrect", "totalpercentinwindow", "totalsdlatency", "totalsumlatency", "totaltrialcount", // 110
    "totalvarlatency", "trialcount", "unselectedcount", "varlatency", "toupper", // 115
};
// Three places break the order: "exp" (26) stands before "evaluate", "medianlatency" (47) before
// "meanlatency", and "toupper" (119) comes last. lookupKeyword would therefore miss words that are
// present. For "toupper" it would probe 87, 111 and then 117 ("unselectedcount", too high), cut
// off everything from there up, and end with -1 after 115 and 116. Sorting the table is no way
// out, since that would change the codes. A new function can be appended as code 120 whatever its
// spelling, with FunctionCount raised to match; functionKeyword returns an empty text for codes at
// or above the count.
static_assert(std::size(FunctionKeywords) == std::size_t(FunctionCount));

} // namespace arvella
