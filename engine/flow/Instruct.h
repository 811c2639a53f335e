#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/flow/InstructServices.h"
#include "engine/flow/InstructSettings.h"
#include "engine/model/Element.h"
#include "engine/script/DefaultsElement.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ARFont;
class ExpressionSetting;
class InstructButton;
class Page;
class RunContext;
class ValidResponseValues;

// The <instruct> element (one built-in per script): how instruction pages look and are worked,
// and the page sequence itself. It shows a list of pages one at a time in the instruction window,
// a rectangle in the middle of the run window, with a next button and, from the second page on, a
// back button, and moves on and back on the navigation input (keys by default: Enter and
// Backspace; the buttons with /inputdevice = mouse, mousekey or touchscreen; a port's bytes) until
// the participant leaves the last page. An expired page /timeout moves on as the next key does.
// Expts and blocks show their pre- and post-instruction pages and a block its feedback through it
// (InstructServices); the page views read their window, colours and font from it
// (InstructSettings).
//
// Properties (all writable): backlabel, finishlabel, nextlabel, fontheight, height, width,
// screencolor, textcolor and their red, green and blue channels, timeout, wait.
//
// Run thread only.
class Instruct final : public Element, public InstructServices, public InstructSettings
{
public:
    static constexpr qint32 DefaultWidth = 640;
    static constexpr qint32 DefaultHeight = 480;
    // Scan codes of the default navigation keys.
    static constexpr qint32 EnterKey = 28;
    static constexpr qint32 BackspaceKey = 14;
    // The least time a page shows before input counts, by default.
    static constexpr qint32 DefaultWait = 300;
    // What the buttons add to the largest label, and where they stand in the window.
    static constexpr qint32 ButtonPadding = 10;
    static constexpr qint32 ButtonStripMargin = 70;

    Instruct();
    ~Instruct() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // The input device of the defaults element (the kinds that can navigate pages; mouse and
    // touchscreen become the buttons), and its colours.
    void applyDefaults() override;
    bool setAttribute(AttributeCommand& command) override;
    // The input device must be one that can navigate pages: com, instruct (the buttons),
    // keyboard, lpt, lptdata or xid.
    void validate() override;

    // ---- InstructServices
    void showPages(const QList<Element*>& pages, qint32 first) override;
    void showTextPage(const QString& text) override;

    // ---- InstructSettings
    // Laid out on first use when no page sequence laid it out yet.
    QRect instructionWindow() override;
    qint32 buttonAreaHeight() override;
    ColorSetting& screenColor() override { return m_screenColor; }
    ColorSetting& textColor() override { return m_textColor; }
    ARFont* font() override { return m_font.get(); }
    qint32 inputDeviceKind() override { return m_inputDevice.kind; }
    InstructWnd* pageWindow() override { return m_pageWindow.get(); }

    // ---- Layout: the window in the middle of the canvas, the default labels, and the buttons
    // (as high as the tallest label, as wide as the widest, plus their padding) at the bottom of
    // the window, next at the trailing edge, back at the leading one; all in window pixels,
    // mirrored for right-to-left layouts. False (the button rectangles kept) when the labels could
    // not be measured.
    bool layout();
    QRect nextButtonRect() const { return m_nextRect; }
    QRect backButtonRect() const { return m_backRect; }

    // Whether the run is being stopped (quit command, Ctrl+Q, Ctrl+B): page sequences, trials and
    // waits end on it.
    static bool isRunStopping();

    // ---- State, for the run and its tests
    qint32 pageIndex() const { return m_pageIndex; }
    InstructButton* nextButton() const { return m_nextButton.get(); }
    InstructButton* backButton() const { return m_backButton.get(); }
    const InputDeviceSetting& inputDevice() const { return m_inputDevice; }
    bool cursorHidden() const { return m_cursorHidden; }
    const QString& nextLabel() const { return m_nextLabel; }
    const QString& previousLabel() const { return m_previousLabel; }
    const QString& lastLabel() const { return m_lastLabel; }
    qint32 waitMs() const { return m_wait; }

private:
    // Creates, captions, shows and hides the buttons for the page at the index.
    void updateButtons();
    // Removes both buttons and fills the window with the script's screen colour.
    void eraseButtons();
    // Waits for the input that moves the page index; false when the run is stopping or the
    // page's time is up.
    bool waitForPageInput();
    // Moves the index by a navigation code; true when it moved.
    bool navigate(qint32 code);
    void ensureKeys();
    // The next or previous keys and their name from a /nextkey or /prevkey value.
    int parseKeys(const QString& text, std::unique_ptr<ValidResponseValues>& keys, QString& name);
    void setUpMouseMode();
    RunContext* runContext() const;
    // The element's font, else the defaults element's (null without either).
    ARFont* pageFont() const;

    std::unique_ptr<ARFont> m_font;
    std::unique_ptr<ExpressionSetting> m_width;
    std::unique_ptr<ExpressionSetting> m_height;
    QRect m_windowRect;
    bool m_laidOut = false;
    qint32 m_pageIndex = 0;
    ColorSetting m_screenColor;
    ColorSetting m_textColor;
    bool m_screenColorGiven = false;
    bool m_textColorGiven = false;
    InputDeviceSetting m_inputDevice;
    bool m_cursorHidden = true;
    std::unique_ptr<InstructButton> m_nextButton;
    std::unique_ptr<InstructButton> m_backButton;
    QRect m_nextRect;
    QRect m_backRect;
    qint32 m_labelHeight = 0;
    QString m_previousLabel;
    QString m_lastLabel;
    QString m_nextLabel;
    QString m_nextKeyName = QStringLiteral("Enter");
    QString m_previousKeyName = QStringLiteral("Backspace");
    std::unique_ptr<ValidResponseValues> m_nextKeys;
    std::unique_ptr<ValidResponseValues> m_previousKeys;
    qint32 m_wait = DefaultWait;
    std::unique_ptr<ExpressionSetting> m_timeout;
    qint64 m_currentTimeout = 0;
    QList<Element*> m_pages;
    std::unique_ptr<InstructWnd> m_pageWindow;
    // The one page of showTextPage, made on first use.
    std::unique_ptr<Page> m_textPage;
};

} // namespace arvella
