#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/responses/InputEventRecord.h"
#include "engine/responses/ResponseEvent.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>

namespace arvella {

class Element;
class RandomGenerator;
class Trial;

// What the values added last were: it tells the response matching whether a mouse response names
// events or stimuli, and an open-ended one texts or item stimuli.
enum ResponseValueKind : int
{
    ResponseValueNone = 0,
    ResponseValueCodes = 1, // keys, joystick controls, mouse events, numbers
    ResponseValueTexts = 2,
    ResponseValueStimuli = 3,
};

// Joystick controls (sorted, for lookupKeyword); a control's code is its index.
inline constexpr int JoystickControlCount = 66;
extern const char* const JoystickControlKeywords[JoystickControlCount];
// Mouse events (sorted); an event's index is its code.
inline constexpr int MouseEventCount = 11;
extern const char* const MouseEventKeywords[MouseEventCount];

// Key codes run from 1 to this; 0 is the no-response code.
inline constexpr int KeyCodeLimit = 255;

// A text as spoken answers are compared: without leading and trailing white space, in lower case,
// every run of blanks made one blank.
QString normalizeResponseText(const QString& text);

// The parsed form of a list of response values: what /validresponse, /correctresponse, /nextkey,
// /prevkey or the response list of a response-trial rule or feedback record says about acceptable
// responses. Each value is interpreted for the input device it was written for and stored as key
// scan codes (pressed or released), joystick controls, mouse events, stimuli or texts, together
// with the no-response and any-response flags. Values the set cannot accept are reported through
// the owner element as script errors and skipped; the values before and after them still count.
//
// The response collection asks a set whether a collected response is in it (matches); the
// monkey asks how many members it has and has one built as an input event (count, valueAt).
//
// Ownership: whoever creates a set owns it (an element, a response-trial rule, a feedback
// record); the set only observes its owner and the stimuli it lists.
class ResponseValues
{
public:
    explicit ResponseValues(Element* owner);
    // A copy of every flag, list, kind, mode and the defined flag of other, for a new owner.
    ResponseValues(Element* owner, const ResponseValues& other);
    virtual ~ResponseValues();
    ResponseValues(const ResponseValues&) = delete;
    ResponseValues& operator=(const ResponseValues&) = delete;

    // ---- Adding values
    // Adds one value for the device (an InputDeviceType code): a quoted text is taken unchanged
    // (its quotes already removed), an unquoted one from its first non-separator character. Sets
    // the defined flag. A device code outside 0..20 is refused with false and no message;
    // otherwise true, also when the value itself was refused (with a message).
    virtual bool addTextValue(const QString& text, int device, bool quoted);
    // Stores the response mode (ResponseMode); anykey and anyresponse make the set defined,
    // noresponse lists the no-response code for presses and releases and makes it defined.
    virtual void setResponseMode(int mode);

    // The interpretations addTextValue chooses from by device. Each checks the no-response and
    // any-response words first unless it says otherwise.
    // Keys of the keyboard and the port devices: quoted, one character (empty: no response);
    // unquoted, a scan code, negative for a release.
    virtual void parseKeyValue(const QString& text, bool quoted);
    // Likert answers: a number from 0 to 255.
    virtual void parseNumberValue(const QString& text);
    // A joystick control name.
    virtual void parseJoystickValue(const QString& text);
    // A visual stimulus by name, or else a mouse event name.
    virtual void parseMouseValue(const QString& text);
    // A visual stimulus by name (eye tracker, mouse-over, touch screen).
    virtual void parseStimulusValue(const QString& text);
    // Quoted: a text; unquoted: a visual stimulus (open-ended answers, speech).
    virtual void parseStimulusOrText(const QString& text, bool quoted);
    // Quoted: a text; otherwise only the words (survey pages, TCP/IP listeners).
    virtual void parseValue(const QString& text, bool quoted);
    // Voice key and voice recording: "1" (a voice) or the no-response words.
    virtual void parseQuotedText(const QString& text, bool quoted);
    // An empty text, two double quotes, "0" or "noresponse" (any case): sets the none flag.
    virtual bool parseNoResponse(const QString& text);
    // "anyresponse" (any case) or "*": sets the any flag.
    virtual bool parseAnyResponse(const QString& text);

    // 0: no response (press and release entry 0); 1..255: a press; -255..-1: the release of -code.
    // Others: "%1 is invalid. Value must be an integer from %2 to %3.".
    virtual void addScanCode(int code);
    // The key that types the character (and, for a digit, also its keypad key); 0: no response.
    virtual void addCharacter(QChar character);
    // -1: no response; 0..65: the control; others "Invalid setting.".
    virtual void addJoystickControl(int code);
    // 0..10: the event; others "Invalid setting.".
    virtual void addMouseEvent(int code);
    // Appended unless already listed.
    virtual void addText(const QString& text);
    // Appended unless already listed; null: no response.
    virtual void addStimulus(Element* stimulus);

    // ---- Matching a collected response (for the trial's input device)
    virtual bool matches(Trial* trial, const ResponseEvent& event, int device) const;

    // ---- Enumerating members, for simulated responses
    // How many different responses the set stands for; with any response accepted, valueRange.
    virtual qint32 count(Trial* trial, int device) const;
    // How many different responses the device can give at all; -1: unbounded (texts).
    virtual qint32 valueRange(Trial* trial, int device) const;
    // The index-th member as an input event (and a text for the text devices); false when the set
    // has nothing to give. Random positions (mouse events) are drawn from generator.
    virtual bool valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event, QString& text,
                         RandomGenerator& generator) const;
    // The index-th of all responses the device can give (with any response accepted). Key codes
    // and port bytes run 1-255 whatever the index: 0 and 256 would never answer.
    virtual bool anyValueAt(qint32 index, Trial* trial, int device, InputEventRecord& event,
                            QString& text) const;
    // The name of the listed stimulus that contains the point (of the trial's visual stimuli when
    // none is listed); name "0" and false when none does.
    virtual bool stimulusAt(Trial* trial, qint32 x, qint32 y, QString& name) const;

    // ---- State
    // Some value or a mode that implies values was given.
    virtual bool isDefined() const { return m_defined; }
    virtual bool acceptsAnyResponse() const;
    virtual bool acceptsNoResponse() const;
    virtual int valueKind() const { return m_valueKind; }

    Element* owner() const { return m_owner; }
    // Whether the set holds anything given by the script (the defined flag).
    bool hasValues() const { return m_defined; }
    // The response mode given to the set, -1 when none.
    int responseMode() const { return m_mode; }
    bool noResponseFlag() const { return m_none; }
    bool anyResponseFlag() const { return m_any; }
    // Press and release entries by scan code (entry 0 is the no-response code).
    bool isPressListed(int scanCode) const;
    bool isReleaseListed(int scanCode) const;
    bool isJoystickControlListed(int code) const;
    bool isMouseEventListed(int code) const;
    const QList<Element*>& stimuli() const { return m_stimuli; }
    const QList<QString>& texts() const { return m_texts; }

protected:
    // "'%1' is not a valid setting." (with the visual-stimulus hint when asked) through the owner;
    // a set without owner stays silent.
    void reportInvalidSetting(const QString& text, bool visualOnly = false) const;
    void reportError(const QString& text) const;
    void setValueKind(int kind) { m_valueKind = kind; }
    // The set's own answer for the stimuli a mouse or touch response points at: a press or
    // double-click inside a listed stimulus; index -1 at (0, 0) when no response is accepted.
    bool hitsListedStimulus(const ResponseEvent& event) const;
    // The index-th set press or release flag, walking codes 0..255 with a press before its release.
    bool keyCodeAt(qint32 index, qint32& code) const;
    qint32 listedKeyCount() const;
    // The stimuli a pointing response can aim at in the trial: its visual frame stimuli with an
    // area, each once.
    static QList<Element*> visibleStimuli(Trial* trial);
    // The number of answers of a rating-scale trial.
    static qint32 numberOfPoints(Trial* trial);

private:
    Element* m_owner = nullptr;
    std::array<bool, 256> m_press{};
    std::array<bool, 256> m_release{};
    std::array<bool, JoystickControlCount> m_joystick{};
    std::array<bool, MouseEventCount> m_mouse{};
    QList<Element*> m_stimuli;
    QList<QString> m_texts;
    int m_valueKind = ResponseValueNone;
    bool m_none = false;
    bool m_any = false;
    int m_mode = -1;
    bool m_defined = false;
};

// The correct responses of a trial, a survey item, a response-trial rule or a feedback record.
class CorrectResponseValues : public ResponseValues
{
public:
    explicit CorrectResponseValues(Element* owner);
    CorrectResponseValues(Element* owner, const CorrectResponseValues& other);
    ~CorrectResponseValues() override;

    // Likert answers by their flags; open-ended and spoken answers against the item each listed
    // stimulus presents now; the base rule otherwise.
    bool matches(Trial* trial, const ResponseEvent& event, int device) const override;
    qint32 count(Trial* trial, int device) const override;
    bool valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event, QString& text,
                 RandomGenerator& generator) const override;
};

// The valid responses. When it says nothing itself it consults its fallback, the correct set, so
// that correct responses also count as valid.
class ValidResponseValues : public ResponseValues
{
public:
    explicit ValidResponseValues(Element* owner);
    // Copies other's values; the fallback is not copied (the new owner links its own).
    ValidResponseValues(Element* owner, const ValidResponseValues& other);
    ~ValidResponseValues() override;

    // Observes the correct set (owned elsewhere); null clears it.
    void setFallback(ResponseValues* fallback) { m_fallback = fallback; }
    ResponseValues* fallback() const { return m_fallback; }

    // Mode anyresponse; else the fallback's answer while this set is undefined; else the any flag.
    bool acceptsAnyResponse() const override;
    // The fallback's kind while this set is undefined or has no kind, else its own.
    int valueKind() const override;

    // With any response accepted, whether the response is one the device can give at all
    // (isPlausible); else a response the fallback matches, or the set's own rule: Likert answers
    // by flag, open-ended and spoken answers against any item of the listed stimuli.
    bool matches(Trial* trial, const ResponseEvent& event, int device) const override;
    qint32 count(Trial* trial, int device) const override;
    bool valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event, QString& text,
                 RandomGenerator& generator) const override;
    // Its own search, then the fallback's.
    bool stimulusAt(Trial* trial, qint32 x, qint32 y, QString& name) const override;
    // A mouse event is present and it is a button press or double-click.
    bool isAcceptedMouseEvent(const ResponseEvent& event) const;
    // Whether the device can give the response at all.
    bool isPlausible(Trial* trial, const ResponseEvent& event, int device) const;

private:
    // The set's own count, without consulting the fallback.
    qint32 ownCount(Trial* trial, int device) const;

    ResponseValues* m_fallback = nullptr;
};

} // namespace arvella
