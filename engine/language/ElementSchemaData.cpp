// The schema of every element type: whether it needs a name, the attributes it accepts (with the
// applied-first list and the required and obsolete flags), and the properties and functions that
// completion offers for it. Indexed by ElementTypeCode.

#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"

namespace arvella {

namespace {

// One record per use of an attribute; an attribute whose flags differ between types has several.
constexpr AttributeInfo a_allowrepeats{attr::allowrepeats, false, false};
// Accepted by likert alone, whose property list has no entry of this name but offers anchorlabel
// and anchorvalue. Attributes and properties are separate lists with separate codes, so adding a
// name to one of them does not add it to the other.
constexpr AttributeInfo a_anchors{attr::anchors, false, false};
// Unlike anchors, this name stands on both sides in likert: as an attribute through this record
// and as prop::anchorwidth in the property list. A rename has to touch both.
constexpr AttributeInfo a_anchorwidth{attr::anchorwidth, false, false};
// Both aoi thresholds belong to eyetracker alone. Its applied-first list holds just the plugin, so
// the plugin is applied before either threshold, wherever the script writes them.
constexpr AttributeInfo a_aoidurationthreshold{attr::aoidurationthreshold, false, false};
constexpr AttributeInfo a_aoihitcountthreshold{attr::aoihitcountthreshold, false, false};
// Text is the one type that accepts this. The obsolete flag does not make the schema refuse it:
// acceptsAttribute compares codes and never looks at the flags, so it still answers true. Taking
// the record out of the text entry would turn an old attribute into an unknown one.
constexpr AttributeInfo a_area{attr::area, false, true};
// Accepted by data but not by summarydata, although both types take columns, encrypt, file,
// labels, password, separatefiles and userid. For summarydata the scan runs through its seven
// records without a match, and attribute() returns null.
constexpr AttributeInfo a_audit{attr::audit, false, false};
// Shared by survey and surveypage, as are nextbuttonposition and the two navigationbutton records.
// One record serves both types, so a changed flag changes both. To let them differ, add a second
// record with the same code and point one entry at it.
constexpr AttributeInfo a_backbuttonposition{attr::backbuttonposition, false, false};
// Survey and surveypage accept this. Instruct does not: it takes prevlabel as the attribute, while
// its property list offers backlabel. Look at both lists before deciding which of the two names a
// type understands.
constexpr AttributeInfo a_backlabel{attr::backlabel, false, false};
// Applied first in likert, openended, surveypage and trial, directly followed by beginresponsetime
// in each of them. In likert numpoints precedes the pair; in the other three this record opens the
// list. Namingtrial does not accept it.
constexpr AttributeInfo a_beginresponseframe{attr::beginresponseframe, false, false};
// Stands right after beginresponseframe in all four applied-first lists that hold it. That order
// is fixed by the lists, not by the script, so when an element sets both attributes the time is
// applied after the frame.
constexpr AttributeInfo a_beginresponsetime{attr::beginresponsetime, false, false};
// Block is the one type that accepts this, and it has no applied-first list, so nothing in the
// schema orders it against the block's other 24 attributes.
constexpr AttributeInfo a_bgstim{attr::bgstim, false, false};
// One of the many records that defaults alone refers to. That entry accepts 38 attributes but
// applies just inputdevice ahead of the others.
constexpr AttributeInfo a_bidirectional{attr::bidirectional, false, false};
// Accepted by block and by defaults, but not by expt, although expt shares many of block's other
// attributes.
constexpr AttributeInfo a_blockfeedback{attr::blockfeedback, false, false};
// Expt accepts this. The matching property has a different name, prop::blockscount, and no
// property called blocks is offered. Block follows the same pattern with trials and trialscount.
constexpr AttributeInfo a_blocks{attr::blocks, false, false};
// Obsolete in all eight types that accept it: block, expt, likert, namingtrial, openended, survey,
// surveypage and trial. Each of them also accepts the current timeout attribute, so both can
// appear in one element. Neither stands in an applied-first list, so the schema gives no order
// between them.
constexpr AttributeInfo a_blocktimeout{attr::blocktimeout, false, true};
// Accepted by block, expt, survey and the five trial-like types likert, namingtrial, openended,
// surveypage and trial. The same eight accept ontrialbegin, ontrialend, recorddata, screencapture,
// showmousecursor and skip. A new type of this family needs the whole group, with its count raised
// to match.
constexpr AttributeInfo a_branch{attr::branch, false, false};
// Used by openended, whose entry fills all 50 attribute slots. One more attribute there needs a
// larger MaxAttributes as well as a higher count; otherwise the initializer list has more entries
// than the array and does not compile.
constexpr AttributeInfo a_buttonlabel{attr::buttonlabel, false, false};
// Likert accepts this; the similar-looking buttonlabel belongs to openended. Neither type accepts
// the other's attribute.
constexpr AttributeInfo a_buttonvalues{attr::buttonvalues, false, false};
// The three canvas records are accepted by defaults alone. The display type offers canvasheight
// and canvaswidth as properties but accepts no attributes at all, so a script sets the canvas
// through defaults and can look it up through display.
constexpr AttributeInfo a_canvasaspectratio{attr::canvasaspectratio, false, false};
constexpr AttributeInfo a_canvasposition{attr::canvasposition, false, false};
constexpr AttributeInfo a_canvassize{attr::canvassize, false, false};
// Nine types accept this: caption, checkboxes, dropdown, image, listbox, radiobuttons, slider,
// textbox and surveypage. Html offers a caption property without accepting the attribute, so
// prop::caption in an entry is no proof that the attribute is accepted there.
constexpr AttributeInfo a_caption{attr::caption, false, false};
// Accepted by openended. Textbox does not know this name and uses maxchars and minchars instead,
// so a limit copied from one type to the other has to be renamed.
constexpr AttributeInfo a_charlimit{attr::charlimit, false, false};
// Accepted by shape and by text. Shape offers it as a property together with its blue, green and
// red parts. Text has no color property: there the properties are named textcolor, and txcolor is
// accepted as an attribute beside this one.
constexpr AttributeInfo a_color{attr::color, false, false};
// The optional form, used by data, where it is the whole applied-first list. It is applied before
// file, labels and the others, but an element without it is not missing anything required.
constexpr AttributeInfo a_columns{attr::columns, false, false};
// Same code as the record above with the required flag set, used by summarydata. Two records are
// needed because the flags live in the record and not in the schema entry. attribute() returns
// whichever one the type points at, so the same code reads as optional for data and required for
// summarydata.
constexpr AttributeInfo a_columns_required{attr::columns, true, false};
// Defaults still accepts the two single-port forms, both marked obsolete, next to the current
// combaudrates. The three have different codes, so a lookup for one never finds another, and none
// of them is applied first.
constexpr AttributeInfo a_com1baudrate{attr::com1baudrate, false, true};
constexpr AttributeInfo a_com2baudrate{attr::com2baudrate, false, true};
constexpr AttributeInfo a_combaudrates{attr::combaudrates, false, false};
// Defaults is the one type that accepts this, and the flag marks it as current, whereas validkeys
// in the same entry is obsolete. Do not assume that similar names share the same flags.
constexpr AttributeInfo a_correctkeys{attr::correctkeys, false, false};
// Together with errormessage this is accepted by block, expt, likert, namingtrial, openended,
// surveypage and trial. Survey is the exception in that family: it accepts response and branch but
// neither of the two messages.
constexpr AttributeInfo a_correctmessage{attr::correctmessage, false, false};
// The optional form, used by defaults, likert, openended, trial and the six survey items that take
// an answer: checkboxes, dropdown, listbox, radiobuttons, slider and textbox. None of these
// entries applies it first.
constexpr AttributeInfo a_correctresponse{attr::correctresponse, false, false};
// Used by namingtrial alone, as the single entry of its applied-first list, so the flag counts
// there. Replacing it with the optional record in the accepted list but not in the applied-first
// list would leave the two lists of one type with different flags for one code.
constexpr AttributeInfo a_correctresponse_required{attr::correctresponse, true, false};
// Accepted by block and survey. Its neighbour in block, latencytarget, is not accepted by survey.
constexpr AttributeInfo a_correcttarget{attr::correcttarget, false, false};
// The code constant ends in an underscore because default is a C++ keyword. The record name needs
// no such ending, since the a_ prefix already makes it an ordinary identifier.
constexpr AttributeInfo a_default{attr::default_, false, false};
// Accepted by checkboxes, dropdown, listbox, radiobuttons, slider and textbox. These six share a
// block of seven attributes that runs from correctresponse to validresponse, written in the same
// order in each entry. Caption and image, which take no answer, have none of the seven.
constexpr AttributeInfo a_defaultresponse{attr::defaultresponse, false, false};
// Accepted by batch, which also offers the property of the same name.
constexpr AttributeInfo a_directory{attr::directory, false, false};
// Obsolete and accepted by defaults alone, like endlock and videosync. The entry's count of 38
// includes such records; dropping one means lowering the count by one, or the scan would run on
// into a null pointer.
constexpr AttributeInfo a_displaymode{attr::displaymode, false, true};
// Accepted by trial, as is undodraw. The other trial-like types, such as likert and openended, do
// not have the pair.
constexpr AttributeInfo a_draw{attr::draw, false, false};
// Data, summarydata and survey accept this along with password, separatefiles and userid. All
// three also offer the encryptionkey property, which has no attribute of its own in this table.
constexpr AttributeInfo a_encrypt{attr::encrypt, false, false};
constexpr AttributeInfo a_endlock{attr::endlock, false, true};
// Accepted by the six types that are placed on the screen by halign and valign (clock, html,
// picture, shape, text and video) and by port, sound and xid. The properties differ: the first six
// add erasecolor and its parts, port and xid add erasesignal, and sound has the plain erase
// property alone.
constexpr AttributeInfo a_erase{attr::erase, false, false};
constexpr AttributeInfo a_errormessage{attr::errormessage, false, false};
// The optional form, used by batch, data, include and survey. In none of them is it applied first,
// so in data, for example, columns are applied before the file.
constexpr AttributeInfo a_file{attr::file, false, false};
// Used by htmlpage, where it is the only attribute and stands in the applied-first list, and by
// summarydata. In summarydata the applied-first list holds just the columns, so the required flag
// of this record counts for htmlpage and not there.
constexpr AttributeInfo a_file_required{attr::file, true, false};
// Accepted by instruct, survey and surveypage, each time as the last record of the entry. The
// place in the accepted list has no meaning for a lookup, because attribute() compares every code
// until one matches.
constexpr AttributeInfo a_finish{attr::finish, false, false};
// Goes with the same three types as finish. Unlike finish it is also offered as a property in each
// of them.
constexpr AttributeInfo a_finishlabel{attr::finishlabel, false, false};
// Belongs to defaults, which also offers the property. It is unrelated to the finish records of
// instruct and the survey types as far as the lookup goes: codes are compared whole, never by a
// common beginning.
constexpr AttributeInfo a_finishpage{attr::finishpage, false, false};
// Obsolete in defaults, instruct, likert and text. All four accept fontstyle as well, so an
// element may carry both, and no applied-first list settles which of them comes first.
constexpr AttributeInfo a_font{attr::font, false, true};
// Accepted by defaults and text. Clock and instruct, which also take fontstyle, do not accept it.
constexpr AttributeInfo a_fontquality{attr::fontquality, false, false};
// The most widely shared font record: it serves, among others, the survey items, clock, defaults,
// instruct, likert, openended and text. The readable counterpart is usually the fontheight
// property, but likert and openended offer no such property.
constexpr AttributeInfo a_fontstyle{attr::fontstyle, false, false};
// Clock and data both accept this name. They point at one record, so the flags agree, but the
// schema says nothing about the values each type takes.
constexpr AttributeInfo a_format{attr::format, false, false};
// Obsolete in likert, namingtrial, openended, surveypage and trial. The same five accept
// stimulusframes and stimulustimes, and the script functions for changing frames are named after
// stimulusframes, not after this attribute.
constexpr AttributeInfo a_frames{attr::frames, false, true};
// Variables accepts this with default and groupassignment. The properties offered there are
// currentgroupnumber and groupcount; group itself cannot be found by hasProperty.
constexpr AttributeInfo a_group{attr::group, false, false};
// Shared by batch, expt and variables. All three also offer the properties currentgroupnumber and
// groupcount.
constexpr AttributeInfo a_groupassignment{attr::groupassignment, false, false};
// Accepted by defaults and by the six screen types clock, html, picture, shape, text and video.
// Neither halign nor valign is offered as a property by any entry.
constexpr AttributeInfo a_halign{attr::halign, false, false};
// Obsolete and accepted by data alone; summarydata never accepted it in this table, so the scan
// there returns null rather than an obsolete record.
constexpr AttributeInfo a_header{attr::header, false, true};
// Accepted by clock, picture, shape, text and video. Clock takes the height without the width, and
// html takes neither, although both types offer height and width as properties.
constexpr AttributeInfo a_height{attr::height, false, false};
// With vjustify this is accepted by text alone. Do not confuse the pair with halign and valign,
// which text accepts too: they are four separate codes.
constexpr AttributeInfo a_hjustify{attr::hjustify, false, false};
// With vposition this goes to the six screen types, which also accept position. Defaults accepts
// position without the two parts, yet offers both parts as properties.
constexpr AttributeInfo a_hposition{attr::hposition, false, false};
// Accepted by image, which offers the two halves as the properties imageheight and imagewidth. The
// same split is used for listsize, slidersize and navigationbuttonsize.
constexpr AttributeInfo a_imagesize{attr::imagesize, false, false};
constexpr AttributeInfo a_increment{attr::increment, false, false};
// Applied first in defaults, instruct, openended and trial. In openended and trial it comes before
// validresponse, so the device is known when the valid responses are applied. Moving it behind
// them in those lists would change that order for every script.
constexpr AttributeInfo a_inputdevice{attr::inputdevice, false, false};
// The five trial-like types accept this, but just surveypage and trial offer it as a property.
constexpr AttributeInfo a_inputmask{attr::inputmask, false, false};
// Accepted by the same five types as inputmask. Its companion isvalidresponse is missing from
// likert, so the two do not always come together.
constexpr AttributeInfo a_iscorrectresponse{attr::iscorrectresponse, false, false};
constexpr AttributeInfo a_isvalidresponse{attr::isvalidresponse, false, false};
// Accepted by defaults and text, and marked as current although the font attribute beside it is
// obsolete in both entries.
constexpr AttributeInfo a_italic{attr::italic, false, false};
// Survey and surveypage accept this and offer itemfontheight as the property. The pages have
// separate style records for the page, the items, the responses, the subcaptions and the
// navigation buttons.
constexpr AttributeInfo a_itemfontstyle{attr::itemfontstyle, false, false};
constexpr AttributeInfo a_itemprobabilities{attr::itemprobabilities, false, false};
// The optional form. In html, picture, port, sound, text, video and xid it opens the applied-first
// list, so the items are there before numitems and select are applied. Counter and item accept it
// without applying it first; in counter it is select that comes first.
constexpr AttributeInfo a_items{attr::items, false, false};
// Used by image and list. Image applies it first, so the required flag counts there. List has an
// empty applied-first list, so for list the flag has no effect and the record does the work of the
// optional one.
constexpr AttributeInfo a_items_required{attr::items, true, false};
// Accepted by survey and surveypage, which both offer the property of the same name too.
constexpr AttributeInfo a_itemspacing{attr::itemspacing, false, false};
constexpr AttributeInfo a_joystickthreshold{attr::joystickthreshold, false, false};
// Shared by data, summarydata and slider. Slider offers a property named label, in the singular,
// while the two data types offer no property for it.
constexpr AttributeInfo a_labels{attr::labels, false, false};
// Accepted by instruct alone. The survey types take finishlabel and nextlabel but not this one,
// and instruct itself offers no lastlabel property.
constexpr AttributeInfo a_lastlabel{attr::lastlabel, false, false};
// Monkey accepts just this and percentcorrect. Its latency properties (maxlatency, meanlatency,
// minlatency and sdlatency) have no attributes of their own in the entry.
constexpr AttributeInfo a_latencydistribution{attr::latencydistribution, false, false};
constexpr AttributeInfo a_latencytarget{attr::latencytarget, false, false};
// With numlines this is accepted by openended alone. Both are plain accepted attributes there,
// outside the applied-first list of six.
constexpr AttributeInfo a_linelength{attr::linelength, false, false};
// Accepted by dropdown and listbox, whose attribute lists are identical. A change to one of these
// entries is worth comparing with the other.
constexpr AttributeInfo a_listsize{attr::listsize, false, false};
// Video accepts this and offers it as a property. Sound, which shares playthrough with video, does
// not have it.
constexpr AttributeInfo a_loop{attr::loop, false, false};
constexpr AttributeInfo a_lptaddresses{attr::lptaddresses, false, false};
// Four unlike types accept this name: openended, port, textbox and xid. They share the code and
// the flags through one record; what the value means is left to each element class.
constexpr AttributeInfo a_mask{attr::mask, false, false};
// With minchars this belongs to textbox. Neither is offered as a property, in contrast to
// openended, where charlimit is both attribute and property.
constexpr AttributeInfo a_maxchars{attr::maxchars, false, false};
// One of the attributes that only list accepts, with itemprobabilities, poolsize, replace and
// selectionmode. List offers a property of the same name for each of these five.
constexpr AttributeInfo a_maxrunsize{attr::maxrunsize, false, false};
constexpr AttributeInfo a_minchars{attr::minchars, false, false};
// Accepted by defaults but not applied first: inputdevice is the only attribute that the entry
// puts ahead, so the schema does not promise that this one is seen before the others.
constexpr AttributeInfo a_minimumversion{attr::minimumversion, false, false};
// Used by response, where it is the whole applied-first list and therefore counts as required, and
// by clock, which has an empty applied-first list, so the flag has no effect there. No optional
// form of this code exists in the table.
constexpr AttributeInfo a_mode_required{attr::mode, true, false};
// Accepted by the six answering survey items, likert, openended and trial. Namingtrial and
// surveypage do not accept it, although they share most of the other trial attributes.
constexpr AttributeInfo a_monkeyresponse{attr::monkeyresponse, false, false};
// Accepted by likert and openended as an attribute. The element type mouse is something separate,
// with its own code and entry, and accepts no attributes.
constexpr AttributeInfo a_mouse{attr::mouse, false, false};
// Openended and textbox accept this; just openended also offers it as a property.
constexpr AttributeInfo a_multiline{attr::multiline, false, false};
constexpr AttributeInfo a_navigationbuttonfontstyle{attr::navigationbuttonfontstyle, false, false};
constexpr AttributeInfo a_navigationbuttonsize{attr::navigationbuttonsize, false, false};
constexpr AttributeInfo a_nextbuttonposition{attr::nextbuttonposition, false, false};
// Instruct alone has the two key attributes, this and prevkey. The survey types have labels and
// positions for their buttons but accept no keys for them.
constexpr AttributeInfo a_nextkey{attr::nextkey, false, false};
// Accepted by instruct, survey and surveypage, and offered as a property by all three. On the way
// back the names part: instruct takes prevlabel, the survey types take backlabel.
constexpr AttributeInfo a_nextlabel{attr::nextlabel, false, false};
// The constant ends in an underscore because not is an alternative spelling of the ! operator in
// C++ and cannot be an identifier. Counter and list accept the attribute.
constexpr AttributeInfo a_not{attr::not_, false, false};
// Accepted by the five trial-like types and current, although the shorter frames is obsolete in
// the same entries.
constexpr AttributeInfo a_numframes{attr::numframes, false, false};
// Obsolete, yet it stands second in the applied-first lists of html, picture, port, sound, text,
// video and xid, after items. An old script that sets it therefore has it applied before select.
// Shape accepts it without applying it first. The readable property is itemcount.
constexpr AttributeInfo a_numitems{attr::numitems, false, true};
constexpr AttributeInfo a_numlines{attr::numlines, false, false};
// Comes first in likert's applied-first list of five, ahead of the response frame and time
// attributes. It is optional, so an element that omits it goes on with the next record in the
// list.
constexpr AttributeInfo a_numpoints{attr::numpoints, false, false};
// The block pair, this and onblockend, is accepted by block, expt and survey. Surveypage accepts
// the trial pair alone, while survey takes both the block pair and the trial pair.
constexpr AttributeInfo a_onblockbegin{attr::onblockbegin, false, false};
constexpr AttributeInfo a_onblockend{attr::onblockend, false, false};
// Accepted with onexptend by expt alone. Expt is the one type that takes all three levels of begin
// and end attributes: experiment, block and trial.
constexpr AttributeInfo a_onexptbegin{attr::onexptbegin, false, false};
constexpr AttributeInfo a_onexptend{attr::onexptend, false, false};
constexpr AttributeInfo a_onmessagereceived{attr::onmessagereceived, false, false};
// Accepted by html, picture, port, shape, sound, text, video and xid. Clock is placed on the
// screen like some of these but does not accept it, nor does it accept select or selectionrate.
constexpr AttributeInfo a_onprepare{attr::onprepare, false, false};
constexpr AttributeInfo a_ontrialbegin{attr::ontrialbegin, false, false};
constexpr AttributeInfo a_ontrialend{attr::ontrialend, false, false};
// Required in checkboxes, dropdown, listbox and radiobuttons, and the only entry of each
// applied-first list. The options are thus in place before defaultresponse, correctresponse or
// optionvalues is applied, whatever order the script uses.
constexpr AttributeInfo a_options_required{attr::options, true, false};
constexpr AttributeInfo a_optionvalues{attr::optionvalues, false, false};
// Goes with options and optionvalues in the same four types. None of the four offers it as a
// property.
constexpr AttributeInfo a_order{attr::order, false, false};
constexpr AttributeInfo a_orientation{attr::orientation, false, false};
// Accepted by checkboxes and radiobuttons, but not by dropdown and listbox, which have listsize at
// this point instead. That is why radiobuttons and dropdown both count 18 attributes without
// having the same list.
constexpr AttributeInfo a_other{attr::other, false, false};
constexpr AttributeInfo a_pagefontstyle{attr::pagefontstyle, false, false};
// Survey takes pages and surveypage takes questions; neither accepts the other's attribute.
// Pagefontstyle likewise belongs to survey alone.
constexpr AttributeInfo a_pages{attr::pages, false, false};
// Accepted by sound with volume. Both are offered as properties as well.
constexpr AttributeInfo a_pan{attr::pan, false, false};
constexpr AttributeInfo a_password{attr::password, false, false};
// Accepted as an attribute by monkey alone. Block, expt and several trial types list a property of
// this name, which does not make the attribute valid there.
constexpr AttributeInfo a_percentcorrect{attr::percentcorrect, false, false};
// Sound and video accept the attribute, but the property of the same name is offered by other
// item-based types too, for example picture and text. Check the attribute list, not the property
// list, to see where a script may set it.
constexpr AttributeInfo a_playthrough{attr::playthrough, false, false};
// The only attribute that eyetracker applies first, and required. The type is known without a
// name, so the entry holds requiresName false and this flag true; the two demands are independent.
constexpr AttributeInfo a_plugin_required{attr::plugin, true, false};
constexpr AttributeInfo a_poolsize{attr::poolsize, false, false};
// Third in port's applied-first list, between numitems and select, which gives that list four
// entries where picture or sound has three. Tcpiplistener accepts the same record but applies
// nothing first, so the required flag does not count there.
constexpr AttributeInfo a_port_required{attr::port, true, false};
// One of the most shared records: the survey items, the six screen types, defaults, likert and
// openended all point at it. Setting a flag here would change all of them at once.
constexpr AttributeInfo a_position{attr::position, false, false};
constexpr AttributeInfo a_postinstructions{attr::postinstructions, false, false};
// With pretrialpause this is accepted by defaults, likert, namingtrial, openended and trial.
// Surveypage offers both as properties without accepting the attributes, while likert, namingtrial
// and openended do the opposite.
constexpr AttributeInfo a_posttrialpause{attr::posttrialpause, false, false};
// With pretrialsignal this is accepted by likert, namingtrial, openended and trial. Unlike the two
// pauses, the signals are not accepted by defaults.
constexpr AttributeInfo a_posttrialsignal{attr::posttrialsignal, false, false};
// Accepted by include, next to the optional file. Neither is applied first, so the schema alone
// does not put the condition before the file.
constexpr AttributeInfo a_precondition{attr::precondition, false, false};
// Block and expt accept this and postinstructions. Survey, which shares their onblockbegin and
// onblockend, does not.
constexpr AttributeInfo a_preinstructions{attr::preinstructions, false, false};
constexpr AttributeInfo a_pretrialpause{attr::pretrialpause, false, false};
constexpr AttributeInfo a_pretrialsignal{attr::pretrialsignal, false, false};
constexpr AttributeInfo a_prevkey{attr::prevkey, false, false};
constexpr AttributeInfo a_prevlabel{attr::prevlabel, false, false};
// Accepted by xid. It is not in that type's applied-first list, which holds items, numitems and
// select, so the required flag does not count and the schema does not report a missing product.
constexpr AttributeInfo a_product_required{attr::product, true, false};
constexpr AttributeInfo a_pulseduration{attr::pulseduration, false, false};
constexpr AttributeInfo a_questions{attr::questions, false, false};
// Accepted by block, expt, likert, namingtrial, openended and trial. Survey and surveypage accept
// skip and branch but not this.
constexpr AttributeInfo a_quit{attr::quit, false, false};
constexpr AttributeInfo a_quitcommand{attr::quitcommand, false, false};
// Checkboxes, openended, slider and textbox accept this. The first three offer its two ends as the
// properties minvalue and maxvalue; textbox offers neither.
constexpr AttributeInfo a_range{attr::range, false, false};
// Eight types accept the attribute. Survey and surveypage do so without offering the property,
// while data and summarydata offer the property without accepting the attribute.
constexpr AttributeInfo a_recorddata{attr::recorddata, false, false};
constexpr AttributeInfo a_refreshrate{attr::refreshrate, false, false};
constexpr AttributeInfo a_replace{attr::replace, false, false};
// An attribute whose name happens to be required; it has nothing to do with the required flag,
// which is false here. The flag says whether a script must write an attribute, so a survey item
// may leave this one out.
constexpr AttributeInfo a_required{attr::required, false, false};
// Accepted by ten item-choosing types and by defaults. Clock offers a property of this name but
// accepts resetrate as its attribute instead.
constexpr AttributeInfo a_resetinterval{attr::resetinterval, false, false};
constexpr AttributeInfo a_resetrate{attr::resetrate, false, false};
// Besides the eight block, survey and trial types, tcpiplistener accepts this. The element type
// response has its own entry and is not affected by changes to this record.
constexpr AttributeInfo a_response{attr::response, false, false};
constexpr AttributeInfo a_responsefontstyle{attr::responsefontstyle, false, false};
// Obsolete, but still applied first in likert, openended, surveypage and trial, after the
// beginresponse pair. An old script that sets both forms therefore has this one applied later.
// Namingtrial accepts it with no fixed order.
constexpr AttributeInfo a_responseframe{attr::responseframe, false, true};
// Accepted by likert, namingtrial, openended and trial, as are responsemessage and responsetrial.
// Surveypage accepts none of the three.
constexpr AttributeInfo a_responseinterrupt{attr::responseinterrupt, false, false};
constexpr AttributeInfo a_responsemessage{attr::responsemessage, false, false};
// Block and trial accept this. The other trial-like types do not, so an element changed from trial
// to openended has to give it up.
constexpr AttributeInfo a_responsemode{attr::responsemode, false, false};
// Directly follows responseframe in every applied-first list that holds it, as beginresponsetime
// follows beginresponseframe. In trial the order is beginresponseframe, beginresponsetime,
// inputdevice, responseframe, responsetime, validkeys, validresponse.
constexpr AttributeInfo a_responsetime{attr::responsetime, false, true};
constexpr AttributeInfo a_responsetrial{attr::responsetrial, false, false};
// The thirteen rw records are accepted by response alone, where mode is applied before all of
// them. The properties use other names: they begin with window, as in windowcenter and
// windowwidth, and are also offered by defaults, block, expt and several trial types.
constexpr AttributeInfo a_rwcenter{attr::rwcenter, false, false};
constexpr AttributeInfo a_rwdeccondition{attr::rwdeccondition, false, false};
constexpr AttributeInfo a_rwdecunit{attr::rwdecunit, false, false};
constexpr AttributeInfo a_rwhitduration{attr::rwhitduration, false, false};
// This, rwmissstimulus and rwstimulus have no window property in any entry, in contrast to
// rwhitduration, which is offered as windowhitduration.
constexpr AttributeInfo a_rwhitstimulus{attr::rwhitstimulus, false, false};
constexpr AttributeInfo a_rwinccondition{attr::rwinccondition, false, false};
constexpr AttributeInfo a_rwincunit{attr::rwincunit, false, false};
constexpr AttributeInfo a_rwlatencymetric{attr::rwlatencymetric, false, false};
constexpr AttributeInfo a_rwmaxcenter{attr::rwmaxcenter, false, false};
constexpr AttributeInfo a_rwmincenter{attr::rwmincenter, false, false};
constexpr AttributeInfo a_rwmissstimulus{attr::rwmissstimulus, false, false};
constexpr AttributeInfo a_rwstimulus{attr::rwstimulus, false, false};
constexpr AttributeInfo a_rwwidth{attr::rwwidth, false, false};
constexpr AttributeInfo a_screencapture{attr::screencapture, false, false};
// Accepted by block, defaults, instruct and survey. Block and instruct also offer the property and
// its blue, green and red parts; defaults and survey do not.
constexpr AttributeInfo a_screencolor{attr::screencolor, false, false};
// The optional form. It ends the applied-first lists of html, picture, port, sound, text, video
// and xid, so the items are known by the time a selection is applied. Shape accepts it without a
// fixed order.
constexpr AttributeInfo a_select{attr::select, false, false};
// Used by counter, as the only applied-first entry. Here the selection comes before items, the
// reverse of the order in picture or text, so do not copy those lists into counter.
constexpr AttributeInfo a_select_required{attr::select, true, false};
constexpr AttributeInfo a_selectionmode{attr::selectionmode, false, false};
// Shared by counter, list and eight stimulus types. Selectionmode has a narrower reach: just list
// accepts it, although counter offers it as a property.
constexpr AttributeInfo a_selectionrate{attr::selectionrate, false, false};
constexpr AttributeInfo a_separatefiles{attr::separatefiles, false, false};
constexpr AttributeInfo a_shape{attr::shape, false, false};
// Survey and surveypage accept this, showpagenumbers and showquestionnumbers, and offer all three
// as properties. Showprogressbar is accepted by survey alone and is not offered as a property.
constexpr AttributeInfo a_showbackbutton{attr::showbackbutton, false, false};
// Accepted with showscrollbars by html, after the thirteen attributes that it has in common with
// picture, text and video.
constexpr AttributeInfo a_showborders{attr::showborders, false, false};
constexpr AttributeInfo a_showmousecursor{attr::showmousecursor, false, false};
constexpr AttributeInfo a_showpagenumbers{attr::showpagenumbers, false, false};
constexpr AttributeInfo a_showprogressbar{attr::showprogressbar, false, false};
constexpr AttributeInfo a_showquestionnumbers{attr::showquestionnumbers, false, false};
constexpr AttributeInfo a_showscrollbars{attr::showscrollbars, false, false};
// Slider accepts this and showtooltips and offers both as properties.
constexpr AttributeInfo a_showticks{attr::showticks, false, false};
constexpr AttributeInfo a_showtooltips{attr::showtooltips, false, false};
// Accepted by the survey items, the six screen types and openended. There is no size property; the
// entries offer height and width instead.
constexpr AttributeInfo a_size{attr::size, false, false};
// The attribute and the property of this name have no type in common. Block, the survey types and
// the trial types accept the attribute; picture, sound, text and the other stimulus types offer
// the property.
constexpr AttributeInfo a_skip{attr::skip, false, false};
constexpr AttributeInfo a_slidersize{attr::slidersize, false, false};
// Three of the four sr attributes are obsolete; srsignal is the current one. All four are accepted
// by response alone, beside the current timeout.
constexpr AttributeInfo a_srautogain{attr::srautogain, false, true};
constexpr AttributeInfo a_srsignal{attr::srsignal, false, false};
constexpr AttributeInfo a_srthreshold{attr::srthreshold, false, true};
constexpr AttributeInfo a_srtimeout{attr::srtimeout, false, true};
// The five types that accept this and stimulustimes offer ten functions for changing them. Ten is
// MaxFunctions, so the -1 lands in the last of the eleven slots; an eleventh function needs the
// limit raised.
constexpr AttributeInfo a_stimulusframes{attr::stimulusframes, false, false};
constexpr AttributeInfo a_stimulustimes{attr::stimulustimes, false, false};
// Accepted by block and expt.
constexpr AttributeInfo a_stop{attr::stop, false, false};
// Surveypage and the eight survey items accept this. Survey accepts subcaptionfontstyle without
// it, so the style can be set there although the text cannot.
constexpr AttributeInfo a_subcaption{attr::subcaption, false, false};
constexpr AttributeInfo a_subcaptionfontstyle{attr::subcaptionfontstyle, false, false};
// Shared by batch and expt, the two types that also have groupassignment beside it.
constexpr AttributeInfo a_subjects{attr::subjects, false, false};
constexpr AttributeInfo a_subport{attr::subport, false, false};
constexpr AttributeInfo a_textboxsize{attr::textboxsize, false, false};
// Accepted by the eight types that still take blocktimeout and by clock, instruct and response.
// Survey and surveypage do not offer it as a property; the other nine do.
constexpr AttributeInfo a_timeout{attr::timeout, false, false};
constexpr AttributeInfo a_transparentcolor{attr::transparentcolor, false, false};
// Obsolete as an attribute in the five trial-like types, while the property of the same name is
// still offered by likert, openended, surveypage and trial. The obsolete flag concerns attributes
// alone, because properties are stored as bare codes without flags.
constexpr AttributeInfo a_trialcode{attr::trialcode, false, true};
// Obsolete in likert, namingtrial, openended and trial. Surveypage, which shares trialcode with
// them, does not accept it.
constexpr AttributeInfo a_trialdata{attr::trialdata, false, true};
constexpr AttributeInfo a_trialduration{attr::trialduration, false, false};
constexpr AttributeInfo a_trials{attr::trials, false, false};
// Accepted by clock, defaults and text. Clock and text offer it under another name, textbgcolor,
// with its blue, green and red parts.
constexpr AttributeInfo a_txbgcolor{attr::txbgcolor, false, false};
// Attribute and property names differ here too: scripts set txcolor, while clock, instruct and
// text offer textcolor. The other types that accept the attribute, such as defaults and the survey
// items, offer no property for it.
constexpr AttributeInfo a_txcolor{attr::txcolor, false, false};
constexpr AttributeInfo a_undodraw{attr::undodraw, false, false};
constexpr AttributeInfo a_userid{attr::userid, false, false};
// Obsolete, yet sixth of the seven applied-first entries in trial, right before validresponse.
// When a script has both, the current attribute is applied last. Defaults accepts both without
// fixing an order.
constexpr AttributeInfo a_validkeys{attr::validkeys, false, true};
// Last in the applied-first lists of openended, surveypage and trial, so devices and response
// times are applied before it. Likert, defaults and the survey items accept it with no fixed
// place.
constexpr AttributeInfo a_validresponse{attr::validresponse, false, false};
constexpr AttributeInfo a_valign{attr::valign, false, false};
constexpr AttributeInfo a_videosync{attr::videosync, false, true};
constexpr AttributeInfo a_vjustify{attr::vjustify, false, false};
// Like joystickthreshold, this is accepted by defaults alone and not by the trial types or
// response.
constexpr AttributeInfo a_voicekeythreshold{attr::voicekeythreshold, false, false};
constexpr AttributeInfo a_volume{attr::volume, false, false};
constexpr AttributeInfo a_vposition{attr::vposition, false, false};
// Instruct accepts this and offers it as a property.
constexpr AttributeInfo a_wait{attr::wait, false, false};
// Accepted by picture, shape, text and video. To give clock a width attribute, add this record to
// its entry and raise the count from 15 to 16; without the new count the scan would stop before
// reaching it.
constexpr AttributeInfo a_width{attr::width, false, false};
constexpr AttributeInfo a_windowaspectratio{attr::windowaspectratio, false, false};
// Shared by defaults and instruct, while windowaspectratio belongs to defaults alone.
constexpr AttributeInfo a_windowsize{attr::windowsize, false, false};

} // namespace

// An entry's place is its type code, since elementSchema indexes without searching: a new type
// goes where its code says. The attribute count must equal the number of records listed. For trial
// that is 42: a lower number hides the last ones, a higher one makes the scan read through a null
// pointer. Unused pointers become null, but unused codes become 0, not -1, so each property and
// function list needs its own -1. Openended fills all 50 attribute and all 81 property slots.
const ElementSchema ElementSchemas[ElementTypeCount] = {
    // batch (0)
    {
        element::batch,
        false,
        4,
        {},
        {
            &a_directory, &a_file, &a_groupassignment, &a_subjects
        },
        {
            prop::currentgroupnumber, prop::directory, prop::file, prop::groupcount, prop::name,
            prop::typename_, -1
        },
        {-1},
    },
    // block (1)
    {
        element::block,
        true,
        25,
        {},
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_bgstim, &a_blockfeedback, &a_correcttarget, &a_latencytarget, &a_onblockbegin, &a_onblockend,
            &a_postinstructions, &a_preinstructions, &a_responsemode, &a_screencolor, &a_stop, &a_trials
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::currentblocknumber,
            prop::currenttrialnumber, prop::screencolor, prop::screencolorblue, prop::screencolorgreen,
            prop::screencolorred, prop::trialscount, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // caption (2)
    {
        element::caption,
        true,
        7,
        {},
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // checkboxes (3)
    {
        element::checkboxes,
        true,
        19,
        {
            &a_options_required
        },
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_options_required, &a_optionvalues,
            &a_order, &a_other, &a_range
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::checked, prop::option, prop::optionvalue, prop::selected,
            prop::selectedcaption, prop::selectedcount, prop::selectedvalue, prop::maxvalue, prop::minvalue,
            prop::name, prop::typename_, -1
        },
        {-1},
    },
    // clock (4)
    {
        element::clock,
        true,
        15,
        {},
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_fontstyle,
            &a_format, &a_height, &a_mode_required, &a_resetrate, &a_timeout, &a_txbgcolor, &a_txcolor
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::currenttime, prop::elapsedtime, prop::fontheight, prop::remainingtime,
            prop::resetinterval, prop::textbgcolor, prop::textbgcolorblue, prop::textbgcolorgreen,
            prop::textbgcolorred, prop::textcolor, prop::textcolorblue, prop::textcolorgreen,
            prop::textcolorred, prop::timeout, prop::name, prop::typename_, -1
        },
        {
            fn::pause, fn::resettime, fn::start, -1
        },
    },
    // computer (5)
    {
        element::computer,
        false,
        0,
        {},
        {},
        {
            prop::availablememory, prop::cpuspeed, prop::ipaddress, prop::language, prop::languagecode,
            prop::languageid, prop::macaddress, prop::memory, prop::os, prop::osmajorversion,
            prop::osminorversion, prop::platform, prop::timerresolution, -1
        },
        {-1},
    },
    // counter (6)
    {
        element::counter,
        true,
        6,
        {
            &a_select_required
        },
        {
            &a_allowrepeats, &a_items, &a_not, &a_resetinterval, &a_select_required, &a_selectionrate
        },
        {
            prop::currentitem, prop::currentitemnumber, prop::item, prop::itemcount, prop::selectedcount,
            prop::selectedindex, prop::selectedvalue, prop::selectionmode, prop::selectionrate,
            prop::unselectedcount, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // data (7)
    {
        element::data,
        false,
        10,
        {
            &a_columns
        },
        {
            &a_audit, &a_columns, &a_encrypt, &a_file, &a_format, &a_header, &a_labels, &a_password,
            &a_separatefiles, &a_userid
        },
        {
            prop::encrypt, prop::encryptionkey, prop::file, prop::filename, prop::fullpath, prop::password,
            prop::recorddata, prop::userid, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // defaults (8)
    {
        element::defaults,
        false,
        38,
        {
            &a_inputdevice
        },
        {
            &a_bidirectional, &a_blockfeedback, &a_canvasaspectratio, &a_canvasposition, &a_canvassize,
            &a_com1baudrate, &a_com2baudrate, &a_combaudrates, &a_correctresponse, &a_displaymode,
            &a_endlock, &a_finishpage, &a_font, &a_fontstyle, &a_halign, &a_inputdevice, &a_italic,
            &a_joystickthreshold, &a_lptaddresses, &a_minimumversion, &a_position, &a_posttrialpause,
            &a_pretrialpause, &a_quitcommand, &a_refreshrate, &a_resetinterval, &a_screencolor,
            &a_txbgcolor, &a_txcolor, &a_validkeys, &a_validresponse, &a_valign, &a_voicekeythreshold,
            &a_windowaspectratio, &a_windowsize, &a_correctkeys, &a_fontquality, &a_videosync
        },
        {
            prop::finishpage, prop::fontheight, prop::hposition, prop::posttrialpause, prop::pretrialpause,
            prop::vposition, prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit,
            prop::windowhitduration, prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter,
            prop::windowmincenter, prop::windowoffset, prop::windowonset, prop::windowwidth, prop::name,
            prop::typename_, -1
        },
        {-1},
    },
    // display (9)
    {
        element::display,
        false,
        0,
        {},
        {},
        {
            prop::canvasheight, prop::canvaswidth, prop::colordepth, prop::height, prop::refreshinterval,
            prop::refreshrate, prop::width, -1
        },
        {-1},
    },
    // dropdown (10)
    {
        element::dropdown,
        true,
        18,
        {
            &a_options_required
        },
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_listsize, &a_options_required,
            &a_optionvalues, &a_order
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::checked, prop::option, prop::optionvalue, prop::selected,
            prop::selectedcaption, prop::selectedcount, prop::selectedvalue, prop::listheight,
            prop::listwidth, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // expressions (11)
    {
        element::expressions,
        false,
        0,
        {},
        {},
        {
            prop::name, prop::typename_, -1
        },
        {-1},
    },
    // expt (12)
    {
        element::expt,
        true,
        23,
        {},
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_blocks, &a_groupassignment, &a_onblockbegin, &a_onblockend, &a_onexptbegin, &a_onexptend,
            &a_postinstructions, &a_preinstructions, &a_stop, &a_subjects
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::blockcount, prop::blockscount,
            prop::currentblocknumber, prop::currentgroupnumber, prop::currenttrialnumber, prop::groupcount,
            prop::name, prop::typename_, -1
        },
        {-1},
    },
    // eyetracker (13)
    {
        element::eyetracker,
        false,
        3,
        {
            &a_plugin_required
        },
        {
            &a_aoidurationthreshold, &a_aoihitcountthreshold, &a_plugin_required
        },
        {
            prop::lastex, prop::lastey, prop::lastleftpupilheight, prop::lastleftpupilwidth,
            prop::lastleftvalidity, prop::lastleftx, prop::lastlefty, prop::lastmarker,
            prop::lastpupilheight, prop::lastpupilwidth, prop::lastrightpupilheight,
            prop::lastrightpupilwidth, prop::lastrightvalidity, prop::lastrightx, prop::lastrighty,
            prop::lasttimestamp, prop::lastx, prop::lasty, prop::maxleftpupilheight,
            prop::maxleftpupilwidth, prop::maxpupilheight, prop::maxpupilwidth, prop::maxrightpupilheight,
            prop::maxrightpupilwidth, prop::meanpupilheight, prop::meanpupilwidth, prop::minleftpupilheight,
            prop::minleftpupilwidth, prop::minpupilheight, prop::minpupilwidth, prop::minrightpupilheight,
            prop::minrightpupilwidth, prop::plugin, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // html (14)
    {
        element::html,
        true,
        15,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_items,
            &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_showborders,
            &a_showscrollbars
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::caption, prop::fontheight, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::name,
            prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // htmlpage (15)
    {
        element::htmlpage,
        true,
        1,
        {
            &a_file_required
        },
        {
            &a_file_required
        },
        {
            prop::file, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // image (16)
    {
        element::image,
        true,
        9,
        {
            &a_items_required
        },
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_imagesize, &a_items_required
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::imageheight, prop::imagewidth, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // include (17)
    {
        element::include,
        false,
        2,
        {},
        {
            &a_file, &a_precondition
        },
        {
            prop::file, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // arvella (18)
    {
        element::arvella,
        false,
        0,
        {},
        {},
        {
            prop::applicationmode, prop::releasedate, prop::version, -1
        },
        {-1},
    },
    // instruct (19)
    {
        element::instruct,
        false,
        15,
        {
            &a_inputdevice
        },
        {
            &a_finishlabel, &a_font, &a_fontstyle, &a_inputdevice, &a_lastlabel, &a_nextkey, &a_nextlabel,
            &a_prevkey, &a_prevlabel, &a_screencolor, &a_timeout, &a_txcolor, &a_wait, &a_windowsize,
            &a_finish
        },
        {
            prop::backlabel, prop::finishlabel, prop::fontheight, prop::height, prop::nextlabel,
            prop::screencolor, prop::screencolorblue, prop::screencolorgreen, prop::screencolorred,
            prop::textcolor, prop::textcolorblue, prop::textcolorgreen, prop::textcolorred, prop::timeout,
            prop::wait, prop::width, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // item (20)
    {
        element::item,
        true,
        1,
        {},
        {
            &a_items
        },
        {
            prop::item, prop::itemcount, prop::items, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::reset,
            fn::setitem, -1
        },
    },
    // joystick (21)
    {
        element::joystick,
        false,
        0,
        {},
        {},
        {
            prop::button, prop::pov, prop::rx, prop::ry, prop::rz, prop::slider, prop::x, prop::y, prop::z,
            -1
        },
        {-1},
    },
    // likert (22)
    {
        element::likert,
        true,
        45,
        {
            &a_numpoints, &a_beginresponseframe, &a_beginresponsetime, &a_responseframe, &a_responsetime
        },
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_frames, &a_inputmask, &a_iscorrectresponse, &a_numframes, &a_stimulusframes,
            &a_stimulustimes, &a_trialcode, &a_trialduration, &a_anchors, &a_anchorwidth,
            &a_beginresponseframe, &a_beginresponsetime, &a_buttonvalues, &a_correctresponse, &a_font,
            &a_fontstyle, &a_inputdevice, &a_monkeyresponse, &a_mouse, &a_numpoints, &a_position,
            &a_posttrialpause, &a_posttrialsignal, &a_pretrialpause, &a_pretrialsignal, &a_responseframe,
            &a_responseinterrupt, &a_responsemessage, &a_responsetime, &a_responsetrial, &a_trialdata,
            &a_validresponse
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::anchorlabel, prop::anchorvalue,
            prop::anchorwidth, prop::beginresponseframe, prop::beginresponsetime, prop::numpoints,
            prop::scalewidth, prop::trialcode, prop::trialduration, prop::name, prop::typename_, -1
        },
        {
            fn::clearstimulusframes, fn::insertstimulusframe, fn::insertstimulustime,
            fn::removestimulusframe, fn::removestimulustime, fn::resetstimulusframes, fn::setstimulusframe,
            fn::setstimulustime, fn::stimulusframe, fn::stimulustime, -1
        },
    },
    // list (23)
    {
        element::list,
        true,
        9,
        {},
        {
            &a_itemprobabilities, &a_items_required, &a_maxrunsize, &a_not, &a_poolsize, &a_replace,
            &a_resetinterval, &a_selectionmode, &a_selectionrate
        },
        {
            prop::currentindex, prop::currentvalue, prop::itemcount, prop::itemprobabilities, prop::items,
            prop::maxrunsize, prop::nextindex, prop::nextvalue, prop::poolitems, prop::poolsize,
            prop::replace, prop::selectedcount, prop::selectionmode, prop::selectionrate,
            prop::unselectedcount, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, fn::reset, -1
        },
    },
    // listbox (24)
    {
        element::listbox,
        true,
        18,
        {
            &a_options_required
        },
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_listsize, &a_options_required,
            &a_optionvalues, &a_order
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::checked, prop::option, prop::optionvalue, prop::selected,
            prop::selectedcaption, prop::selectedcount, prop::selectedvalue, prop::listheight,
            prop::listwidth, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // monkey (25)
    {
        element::monkey,
        false,
        2,
        {},
        {
            &a_latencydistribution, &a_percentcorrect
        },
        {
            prop::maxlatency, prop::meanlatency, prop::minlatency, prop::monkeymode, prop::percentcorrect,
            prop::sdlatency, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // mouse (26)
    {
        element::mouse,
        false,
        0,
        {},
        {},
        {
            prop::x, prop::y, -1
        },
        {-1},
    },
    // namingtrial (27)
    {
        element::namingtrial,
        true,
        33,
        {
            &a_correctresponse_required
        },
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_frames, &a_inputmask, &a_iscorrectresponse, &a_numframes, &a_stimulusframes,
            &a_stimulustimes, &a_trialcode, &a_trialduration, &a_correctresponse_required,
            &a_isvalidresponse, &a_posttrialpause, &a_posttrialsignal, &a_pretrialpause, &a_pretrialsignal,
            &a_responseframe, &a_responseinterrupt, &a_responsemessage, &a_responsetime, &a_responsetrial,
            &a_trialdata
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::name, prop::typename_, -1
        },
        {
            fn::clearstimulusframes, fn::insertstimulusframe, fn::insertstimulustime,
            fn::removestimulusframe, fn::removestimulustime, fn::resetstimulusframes, fn::setstimulusframe,
            fn::setstimulustime, fn::stimulusframe, fn::stimulustime, -1
        },
    },
    // openended (28)
    {
        element::openended,
        true,
        50,
        {
            &a_beginresponseframe, &a_beginresponsetime, &a_inputdevice, &a_responseframe, &a_responsetime,
            &a_validresponse
        },
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_frames, &a_inputmask, &a_iscorrectresponse, &a_numframes, &a_stimulusframes,
            &a_stimulustimes, &a_trialcode, &a_trialduration, &a_beginresponseframe, &a_beginresponsetime,
            &a_buttonlabel, &a_charlimit, &a_correctresponse, &a_fontstyle, &a_inputdevice,
            &a_isvalidresponse, &a_linelength, &a_mask, &a_monkeyresponse, &a_mouse, &a_multiline,
            &a_numlines, &a_position, &a_posttrialpause, &a_posttrialsignal, &a_pretrialpause,
            &a_pretrialsignal, &a_range, &a_required, &a_responseframe, &a_responseinterrupt,
            &a_responsemessage, &a_responsetime, &a_responsetrial, &a_size, &a_trialdata, &a_validresponse
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::beginresponseframe,
            prop::beginresponsetime, prop::buttonlabel, prop::charlimit, prop::firstcharlatency,
            prop::height, prop::lastcharlatency, prop::maxvalue, prop::minvalue, prop::multiline,
            prop::required, prop::trialcode, prop::trialduration, prop::width, prop::name, prop::typename_,
            -1
        },
        {
            fn::clearstimulusframes, fn::insertstimulusframe, fn::insertstimulustime,
            fn::removestimulusframe, fn::removestimulustime, fn::resetstimulusframes, fn::setstimulusframe,
            fn::setstimulustime, fn::stimulusframe, fn::stimulustime, -1
        },
    },
    // page (29)
    {
        element::page,
        true,
        0,
        {},
        {},
        {
            prop::content, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // picture (30)
    {
        element::picture,
        true,
        16,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_items,
            &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_height,
            &a_transparentcolor, &a_width
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // port (31)
    {
        element::port,
        true,
        10,
        {
            &a_items, &a_numitems, &a_port_required, &a_select
        },
        {
            &a_items, &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_erase,
            &a_port_required, &a_subport, &a_mask
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasesignal, prop::portnumber, prop::name,
            prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // radiobuttons (32)
    {
        element::radiobuttons,
        true,
        18,
        {
            &a_options_required
        },
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_options_required, &a_optionvalues,
            &a_order, &a_other
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::checked, prop::option, prop::optionvalue, prop::selected,
            prop::selectedcaption, prop::selectedcount, prop::selectedvalue, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // response (33)
    {
        element::response,
        true,
        19,
        {
            &a_mode_required
        },
        {
            &a_mode_required, &a_rwcenter, &a_rwdeccondition, &a_rwdecunit, &a_rwhitduration,
            &a_rwhitstimulus, &a_rwinccondition, &a_rwincunit, &a_rwlatencymetric, &a_rwmaxcenter,
            &a_rwmincenter, &a_rwmissstimulus, &a_rwstimulus, &a_rwwidth, &a_srautogain, &a_srsignal,
            &a_srthreshold, &a_srtimeout, &a_timeout
        },
        {
            prop::timeout, prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit,
            prop::windowhitduration, prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter,
            prop::windowmincenter, prop::windowoffset, prop::windowonset, prop::windowwidth, prop::name,
            prop::typename_, -1
        },
        {-1},
    },
    // script (34)
    {
        element::script,
        false,
        0,
        {},
        {},
        {
            prop::currentblock, prop::currentblocknumber, prop::currentexpt, prop::currenttime,
            prop::currenttrial, prop::currenttrialnumber, prop::elapsedtime, prop::filename, prop::fullpath,
            prop::groupassignmentcode, prop::groupid, prop::startdate, prop::starttime, prop::subjectid,
            prop::trialcount, -1
        },
        {
            fn::debugbreak, -1
        },
    },
    // shape (35)
    {
        element::shape,
        true,
        16,
        {},
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_color,
            &a_height, &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_shape,
            &a_width
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::color, prop::colorblue, prop::colorgreen, prop::colorred, prop::name,
            prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // slider (36)
    {
        element::slider,
        true,
        20,
        {},
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_increment, &a_labels, &a_range,
            &a_showticks, &a_showtooltips, &a_slidersize
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::increment, prop::label, prop::maxvalue, prop::minvalue, prop::showticks,
            prop::showtooltips, prop::sliderheight, prop::sliderwidth, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // sound (37)
    {
        element::sound,
        true,
        10,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_items, &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_erase,
            &a_pan, &a_playthrough, &a_volume
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::pan, prop::volume, prop::name,
            prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // summarydata (38)
    {
        element::summarydata,
        true,
        7,
        {
            &a_columns_required
        },
        {
            &a_columns_required, &a_encrypt, &a_file_required, &a_labels, &a_password, &a_separatefiles,
            &a_userid
        },
        {
            prop::encrypt, prop::encryptionkey, prop::file, prop::filename, prop::fullpath, prop::password,
            prop::recorddata, prop::userid, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // survey (39)
    {
        element::survey,
        true,
        40,
        {},
        {
            &a_backbuttonposition, &a_backlabel, &a_blocktimeout, &a_branch, &a_correcttarget, &a_encrypt,
            &a_file, &a_finishlabel, &a_fontstyle, &a_itemfontstyle, &a_itemspacing,
            &a_navigationbuttonfontstyle, &a_navigationbuttonsize, &a_nextbuttonposition, &a_nextlabel,
            &a_onblockbegin, &a_onblockend, &a_ontrialbegin, &a_ontrialend, &a_orientation,
            &a_pagefontstyle, &a_pages, &a_password, &a_recorddata, &a_response, &a_responsefontstyle,
            &a_screencapture, &a_screencolor, &a_separatefiles, &a_showbackbutton, &a_showmousecursor,
            &a_showpagenumbers, &a_showprogressbar, &a_showquestionnumbers, &a_skip, &a_subcaptionfontstyle,
            &a_timeout, &a_txcolor, &a_userid, &a_finish
        },
        {
            prop::backlabel, prop::currentpagenumber, prop::currentquestionnumber, prop::encrypt,
            prop::encryptionkey, prop::file, prop::filename, prop::finishlabel, prop::fontheight,
            prop::fullpath, prop::itemfontheight, prop::itemspacing, prop::leftmargin,
            prop::navigationbuttonheight, prop::navigationbuttonwidth, prop::nextlabel,
            prop::pagefontheight, prop::password, prop::responsefontheight, prop::rightmargin,
            prop::showbackbutton, prop::showpagenumbers, prop::showquestionnumbers,
            prop::subcaptionfontheight, prop::topmargin, prop::userid, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // surveypage (40)
    {
        element::surveypage,
        true,
        44,
        {
            &a_beginresponseframe, &a_beginresponsetime, &a_responseframe, &a_responsetime, &a_validresponse
        },
        {
            &a_frames, &a_inputmask, &a_iscorrectresponse, &a_numframes, &a_stimulusframes,
            &a_stimulustimes, &a_trialcode, &a_trialduration, &a_backbuttonposition, &a_backlabel,
            &a_beginresponseframe, &a_beginresponsetime, &a_blocktimeout, &a_branch, &a_caption,
            &a_correctmessage, &a_errormessage, &a_finishlabel, &a_fontstyle, &a_isvalidresponse,
            &a_itemfontstyle, &a_itemspacing, &a_navigationbuttonfontstyle, &a_navigationbuttonsize,
            &a_nextbuttonposition, &a_nextlabel, &a_ontrialbegin, &a_ontrialend, &a_orientation,
            &a_questions, &a_recorddata, &a_response, &a_responsefontstyle, &a_screencapture,
            &a_showbackbutton, &a_showmousecursor, &a_showpagenumbers, &a_showquestionnumbers, &a_skip,
            &a_subcaption, &a_subcaptionfontstyle, &a_timeout, &a_txcolor, &a_finish
        },
        {
            prop::backlabel, prop::beginresponseframe, prop::beginresponsetime, prop::caption,
            prop::currentquestionnumber, prop::finishlabel, prop::fontheight, prop::inputmask,
            prop::itemfontheight, prop::itemspacing, prop::leftmargin, prop::navigationbuttonheight,
            prop::navigationbuttonwidth, prop::nextlabel, prop::posttrialpause, prop::pretrialpause,
            prop::responsefontheight, prop::rightmargin, prop::selectedcount, prop::showbackbutton,
            prop::showpagenumbers, prop::showquestionnumbers, prop::subcaption, prop::subcaptionfontheight,
            prop::topmargin, prop::trialcode, prop::trialduration, prop::name, prop::typename_, -1
        },
        {
            fn::clearstimulusframes, fn::insertstimulusframe, fn::insertstimulustime,
            fn::removestimulusframe, fn::removestimulustime, fn::resetstimulusframes, fn::setstimulusframe,
            fn::setstimulustime, fn::stimulusframe, fn::stimulustime, -1
        },
    },
    // systembeep (41)
    {
        element::systembeep,
        true,
        0,
        {},
        {},
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::duration, prop::frequency, prop::name,
            prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // tcpiplistener (42)
    {
        element::tcpiplistener,
        true,
        3,
        {},
        {
            &a_onmessagereceived, &a_port_required, &a_response
        },
        {
            prop::lastmessage, prop::port, prop::response, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // text (43)
    {
        element::text,
        true,
        25,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_items,
            &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_area, &a_color,
            &a_font, &a_fontstyle, &a_height, &a_hjustify, &a_italic, &a_txbgcolor, &a_txcolor, &a_vjustify,
            &a_width, &a_fontquality
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::fontheight, prop::textbgcolor, prop::textbgcolorblue, prop::textbgcolorgreen,
            prop::textbgcolorred, prop::textcolor, prop::textcolorblue, prop::textcolorgreen,
            prop::textcolorred, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // textbox (44)
    {
        element::textbox,
        true,
        20,
        {},
        {
            &a_caption, &a_fontstyle, &a_position, &a_size, &a_subcaption, &a_subcaptionfontstyle,
            &a_txcolor, &a_correctresponse, &a_defaultresponse, &a_monkeyresponse, &a_orientation,
            &a_required, &a_responsefontstyle, &a_validresponse, &a_mask, &a_maxchars, &a_minchars,
            &a_multiline, &a_range, &a_textboxsize
        },
        {
            prop::caption, prop::fontheight, prop::height, prop::hposition, prop::required, prop::response,
            prop::responsefontheight, prop::subcaption, prop::subcaptionfontheight, prop::vposition,
            prop::width, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // trial (45)
    {
        element::trial,
        true,
        42,
        {
            &a_beginresponseframe, &a_beginresponsetime, &a_inputdevice, &a_responseframe, &a_responsetime,
            &a_validkeys, &a_validresponse
        },
        {
            &a_blocktimeout, &a_branch, &a_correctmessage, &a_errormessage, &a_ontrialbegin, &a_ontrialend,
            &a_quit, &a_recorddata, &a_response, &a_screencapture, &a_showmousecursor, &a_skip, &a_timeout,
            &a_frames, &a_inputmask, &a_iscorrectresponse, &a_numframes, &a_stimulusframes,
            &a_stimulustimes, &a_trialcode, &a_trialduration, &a_beginresponseframe, &a_beginresponsetime,
            &a_correctresponse, &a_draw, &a_inputdevice, &a_isvalidresponse, &a_monkeyresponse,
            &a_posttrialpause, &a_posttrialsignal, &a_pretrialpause, &a_pretrialsignal, &a_responseframe,
            &a_responseinterrupt, &a_responsemessage, &a_responsemode, &a_responsetime, &a_responsetrial,
            &a_trialdata, &a_undodraw, &a_validkeys, &a_validresponse
        },
        {
            prop::correct, prop::correctcount, prop::correctstreak, prop::count, prop::elapsedtime,
            prop::error, prop::errorcount, prop::errorstreak, prop::inwindow, prop::inwindowcount,
            prop::inwindowstreak, prop::latency, prop::maxlatency, prop::meanlatency, prop::medianlatency,
            prop::minlatency, prop::next, prop::notinwindow, prop::notinwindowcount,
            prop::notinwindowstreak, prop::numcorrect, prop::numinwindow, prop::percentcorrect,
            prop::percentinwindow, prop::recorddata, prop::response, prop::responsex, prop::responsey,
            prop::screencapture, prop::sdlatency, prop::selectedcount, prop::showmousecursor,
            prop::sumlatency, prop::timeout, prop::totalcorrectcount, prop::totalcount,
            prop::totalerrorcount, prop::totalinwindowcount, prop::totalmaxlatency, prop::totalmeanlatency,
            prop::totalmedianlatency, prop::totalminlatency, prop::totalnotinwindowcount,
            prop::totalnumcorrect, prop::totalnuminwindow, prop::totalpercentcorrect,
            prop::totalpercentinwindow, prop::totalsdlatency, prop::totalsumlatency, prop::totaltrialcount,
            prop::totalvarlatency, prop::trialcount, prop::unselectedcount, prop::varlatency,
            prop::windowcenter, prop::windowdecthreshold, prop::windowdecunit, prop::windowhitduration,
            prop::windowincthreshold, prop::windowincunit, prop::windowmaxcenter, prop::windowmincenter,
            prop::windowoffset, prop::windowonset, prop::windowwidth, prop::beginresponseframe,
            prop::beginresponsetime, prop::inputmask, prop::posttrialpause, prop::pretrialpause,
            prop::trialcode, prop::trialduration, prop::name, prop::typename_, -1
        },
        {
            fn::clearstimulusframes, fn::insertstimulusframe, fn::insertstimulustime,
            fn::removestimulusframe, fn::removestimulustime, fn::resetstimulusframes, fn::setstimulusframe,
            fn::setstimulustime, fn::stimulusframe, fn::stimulustime, -1
        },
    },
    // values (46)
    {
        element::values,
        false,
        0,
        {},
        {},
        {
            prop::name, prop::typename_, -1
        },
        {-1},
    },
    // variables (47)
    {
        element::variables,
        false,
        3,
        {},
        {
            &a_default, &a_group, &a_groupassignment
        },
        {
            prop::currentgroupnumber, prop::groupcount, prop::name, prop::typename_, -1
        },
        {-1},
    },
    // video (48)
    {
        element::video,
        true,
        17,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_erase, &a_halign, &a_hposition, &a_position, &a_size, &a_valign, &a_vposition, &a_items,
            &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_height, &a_loop,
            &a_playthrough, &a_width
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasecolor, prop::erasecolorblue,
            prop::erasecolorgreen, prop::erasecolorred, prop::height, prop::hposition, prop::vposition,
            prop::width, prop::loop, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
    // xid (49)
    {
        element::xid,
        true,
        10,
        {
            &a_items, &a_numitems, &a_select
        },
        {
            &a_items, &a_numitems, &a_onprepare, &a_resetinterval, &a_select, &a_selectionrate, &a_erase,
            &a_product_required, &a_pulseduration, &a_mask
        },
        {
            prop::currentindex, prop::currentitem, prop::currentitemnumber, prop::currentvalue, prop::erase,
            prop::item, prop::itemcount, prop::items, prop::nextindex, prop::nextvalue, prop::playthrough,
            prop::resetrate, prop::selectedcount, prop::selectedindex, prop::selectedvalue, prop::skip,
            prop::stimulusonset, prop::unselectedcount, prop::erasesignal, prop::lastevent,
            prop::lasteventaction, prop::lasteventbutton, prop::lasteventport, prop::lastlatency,
            prop::product, prop::name, prop::typename_, -1
        },
        {
            fn::appenditem, fn::clearitems, fn::insertitem, fn::item, fn::removeitem, fn::resetselection,
            fn::setitem, -1
        },
    },
};

} // namespace arvella
