#pragma once

#include "engine/attributes/InputMask.h"
#include "engine/survey/Question.h"

#include <QRect>
#include <QString>

#include <memory>

namespace arvella {

class OpenEndedButton;
class OpenEndedEdit;

// The <openended> element: a question answered with free text typed into an edit box, handed
// over with a continue button below it ("Next >>"). Masks filter the typing and check the answer;
// /required, /range and the valid responses are checked when the answer arrives, and a refused
// answer beeps and leaves the box for correcting. The times of the first and the last keystroke
// are kept.
class OpenEnded final : public Question
{
public:
    static constexpr int DefaultLineLength = 20;
    static constexpr int DefaultCharLimit = 20;
    // Measured in the fallback font to find the average character width.
    static const char* const SampleText;

    OpenEnded(const QString& name, const QString& baseText);
    ~OpenEnded() override;

    // ---- PropertyBag: width, height, charlimit, buttonlabel, multiline, minvalue, maxvalue,
    // required, firstcharlatency and lastcharlatency (both read only).
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    void applyDefaults() override;
    bool setAttribute(AttributeCommand& command) override;
    // Keys and controls are refused as correct or valid responses: the answer is compared as text.
    void validate() override;

    // ---- Trial
    bool prepare() override;
    bool isValidResponse(const ResponseMatch& matches) override;
    // Key-up messages: Enter submits with Ctrl held, or in a one-line box used without the mouse;
    // Esc gives the focus back to the run window; a pending stop submits.
    bool handleMessage(const platform::RunMessage& message) override;

    // ---- Question
    bool layout() override;

    // ---- QuestionControls
    void createControls() override;
    void destroyControls() override;
    QString answerText(qint32 answer) override { return QString::number(answer); }
    QString editText() override;

    // Stamps the keystroke times: ms since the response window opened.
    void stampKeystroke();
    bool placeControls();
    bool removeControls();

    OpenEndedEdit* edit() const { return m_edit.get(); }
    OpenEndedButton* button() const { return m_button.get(); }
    QRect editRect() const { return m_editRect; }
    QRect buttonRect() const { return m_buttonRect; }
    const QString& buttonLabel() const { return m_buttonLabel; }
    qint64 firstKeystroke() const { return m_firstKeystroke; }
    qint64 lastKeystroke() const { return m_lastKeystroke; }
    // The box has several lines: /multiline, a height given, or more than one line.
    bool isMultilineBox() const;

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

private:
    // The answer's text as the response collection has it (the edit box's without one).
    QString answerTextNow();
    bool refuse();

    QString m_buttonLabel;
    qint32 m_lineLength = DefaultLineLength;
    qint32 m_numLines = 1;
    qint32 m_charLimit = DefaultCharLimit;
    bool m_multiline = false;
    std::unique_ptr<ExpressionSetting> m_width;
    std::unique_ptr<ExpressionSetting> m_height;
    std::unique_ptr<ExpressionSetting> m_minimum;
    std::unique_ptr<ExpressionSetting> m_maximum;
    InputMaskList m_masks;
    bool m_required = false;
    qint64 m_firstKeystroke = 0;
    qint64 m_lastKeystroke = 0;
    QRect m_editRect;
    QRect m_buttonRect;
    std::unique_ptr<OpenEndedEdit> m_edit;
    std::unique_ptr<OpenEndedButton> m_button;
    bool m_validSetGiven = false;
    bool m_controlDown = false;
};

} // namespace arvella
