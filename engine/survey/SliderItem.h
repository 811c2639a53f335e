#pragma once

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/language/KeywordCodes.h"
#include "engine/survey/SurveyItem.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace arvella {

class SliderControl;

// A value on a scale: a track bar over an integer range with a step, optional ticks and text labels
// spaced evenly along it (above a horizontal track, to the right of a vertical one). The answer is
// the thumb's position in decimal. A slider is not required by default; a required one must be
// moved by the participant before its page accepts it.
class SliderItem : public SurveyItem
{
public:
    // The length along the track and the thickness across it (38, 26 with ticks switched off) when
    // /slidersize gives none; the label inset at each end of the track.
    static constexpr qint32 DefaultLength = 200;
    static constexpr qint32 Thickness = 38;
    static constexpr qint32 ThicknessWithoutTicks = 26;
    static constexpr qint32 LabelInset = 15;

    explicit SliderItem(const QString& name);
    ~SliderItem() override;

    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) override;
    void setFocus() override;
    bool erase() override;
    void destroyControls() override;
    bool hasControl() const override;
    void simulateAnswer() override;
    const QString& answer(qint32 index) override;
    void setAnswer(qint32 index, const QString& text) override;

    const PixelRect& sliderRect() const { return m_sliderRect; }
    const PixelRect& labelsRect() const { return m_labelsRect; }
    const QList<PixelRect>& labelRects() const { return m_labelRects; }
    // The track bar (null before the first layout and after destroyControls).
    SliderControl* control() const { return m_control.get(); }
    qint32 minimum() const;
    qint32 maximum() const;
    qint32 increment() const;
    // The thickness across the track without a /slidersize: 38, or 26 when ticks are switched off.
    qint32 defaultThickness() const;

protected:
    bool sizeControl(bool reentry) override;
    bool showControls() override;
    void readAnswer() override;
    bool resetLayout() override;
    void adjustRects() override;

private:
    bool layoutVertical();
    bool layoutHorizontal();
    // Measures the labels along a track of usable length (inset taken off); labelRect gives label
    // i's rectangle before measuring from its position along the track. Each is then moved along the
    // track to centre it on its tick, and united into the labels rectangle. e is half the extent of
    // the first label across its row. False when measuring failed.
    template <class RectAt> bool placeLabels(qint32 usable, bool vertical, RectAt labelRect, qint32& e);
    // Label i with its embedded expressions substituted.
    QString labelText(qint32 index);
    // The pixels of the setting, else fallback.
    static qint32 pixelsOr(ExpressionSetting* setting, qint32 fallback);

    std::unique_ptr<ExpressionSetting> m_minimum;
    std::unique_ptr<ExpressionSetting> m_maximum;
    std::unique_ptr<ExpressionSetting> m_increment;
    std::unique_ptr<ExpressionSetting> m_sliderWidth;
    std::unique_ptr<ExpressionSetting> m_sliderHeight;
    QStringList m_labels;
    QList<PixelRect> m_labelRects;
    PixelRect m_labelsRect{0, 0, 0, 0};
    PixelRect m_sliderRect{0, 0, 0, 0};
    // -1 unset, 0 false, 1 true.
    qint32 m_showTicks = -1;
    qint32 m_showToolTips = -1;
    std::unique_ptr<SliderControl> m_control;
    EmbeddedExpressionCache m_expressions;
};

} // namespace arvella
