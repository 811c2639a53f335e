#pragma once

#include "engine/survey/Question.h"

#include <QList>
#include <QRect>
#include <QStringList>

#include <memory>
#include <vector>

namespace arvella {

class ColorSetting;
class LikertButton;

// The <likert> element: a rating scale of numbered push buttons on a horizontal line, with an
// anchor label above each point, answered by a click or from the keyboard. A click posts the
// 1-based point (1125); the response is the button value of that point, and the valid responses
// are the points 1 to numpoints.
class Likert final : public Question
{
public:
    static constexpr qint32 DefaultPoints = 5;
    static constexpr qint32 MaximumPoints = 100;

    Likert(const QString& name, const QString& baseText);
    ~Likert() override;

    // ---- PropertyBag: anchorlabel and anchorvalue (by 1-based index; -1 appends on write),
    // anchorwidth, numpoints, scalewidth (read only).
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // ---- Element
    void applyDefaults() override;
    // The default number of points first, then the usual build.
    void build() override;
    // anchors, buttonvalues, anchorwidth, numpoints; validkeys and validresponse are not
    // attributes of a rating scale.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Trial
    bool prepare() override;
    qint32 numberOfPoints() const override { return m_numPoints; }
    // The keyboard of the scale: arrows, Tab, Space and Backspace move among the buttons (in a
    // ring), digits 1-9 select a point, Enter clicks the selected one, Esc gives the focus back
    // to the run window. A pending stop clicks the selected button. True when consumed.
    bool handleMessage(const platform::RunMessage& message) override;

    // ---- Question
    bool layout() override;

    // ---- QuestionControls
    void createControls() override;
    void destroyControls() override;
    QString answerText(qint32 answer) override;
    QString editText() override { return QString(); }

    // Rebuilds the scale for count points: buttons, valid responses, the button values "1" to
    // "count" (anchors and values already given for points that remain stay when keep is set).
    void setNumPoints(qint32 count, bool keepValues = false);
    // point is 1-based; errors are reported and answer false.
    bool setAnchor(const QString& text, qint32 point);
    bool setButtonValue(const QString& text, qint32 point);
    // Makes button index (0-based) the selected one; false outside the scale.
    bool selectPoint(qint32 index);

    // Places the controls; false when drawing, a button or presenting failed.
    bool placeControls();
    // Removes them and clears the scale from the screen; false when the clearing failed.
    bool removeControls();

    // The texts of the scale's points (the lists keep entries beyond a count that shrank).
    QStringList anchors() const { return m_anchors.mid(0, m_numPoints); }
    QStringList buttonValues() const { return m_buttonValues.mid(0, m_numPoints); }
    const QList<QRect>& buttonRects() const { return m_buttonRects; }
    QRect lineRect() const { return m_lineRect; }
    QRect scaleRect() const { return m_scaleRect; }
    const std::vector<std::unique_ptr<LikertButton>>& buttons() const { return m_buttons; }
    // The selected button's index, or -1.
    qint32 currentIndex() const;

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

private:
    // A 1-based point of the scale; otherwise the error is reported and the answer is false.
    bool checkPoint(qint32 point);
    bool createButtons();
    void destroyButtons();
    // Moves the selection one button on (or back), starting from the middle without one.
    void step(bool forward);
    void makeCurrent(LikertButton* button);

    qint32 m_numPoints = 0;
    QStringList m_anchors;
    QStringList m_buttonValues;
    std::unique_ptr<ExpressionSetting> m_anchorWidth;
    qint32 m_buttonWidth = 30;
    qint32 m_buttonHeight = 30;
    std::vector<std::unique_ptr<LikertButton>> m_buttons;
    QList<QRect> m_buttonRects;
    QRect m_lineRect;
    QRect m_scaleRect;
    LikertButton* m_current = nullptr;
};

} // namespace arvella
