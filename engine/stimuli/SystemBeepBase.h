#pragma once

#include "engine/stimuli/Stimulus.h"

#include <QString>

#include <memory>

namespace arvella {

class ExpressionSetting;

// The built-in systembeep stimulus, the one every script has: a tone of frequency Hz (750 by
// default) for duration ms (250 by default), started at the onset of its frame without holding
// the frames up. It has no attributes; scripts set its frequency and duration properties. The
// script makes it with its built-in elements (name "systembeep", implicit).
class SystemBeepBase : public Stimulus
{
public:
    static constexpr qint64 DefaultFrequency = 750;
    static constexpr qint64 DefaultDuration = 250;

    explicit SystemBeepBase(const QString& name);
    ~SystemBeepBase() override;

    // ---- PropertyBag: frequency and duration, read as evaluated, written as values.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Stimulus
    // True: a beep ends by itself.
    bool erase() override;

    ExpressionSetting& frequency() { return *m_frequency; }
    ExpressionSetting& duration() { return *m_duration; }

protected:
    std::unique_ptr<ExpressionSetting> m_frequency;
    std::unique_ptr<ExpressionSetting> m_duration;
};

} // namespace arvella
