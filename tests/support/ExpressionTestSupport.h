#pragma once

// Helpers shared by the expression parser and evaluation tests: both run whole expressions the
// way a script setting does and print the recorded messages when a case fails.

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/Element.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace exprtest {

// The messages the engine notified while the current test ran; each test clears it and installs
// recordMessage as the notify callback in its SetUp.
inline std::vector<arvella::RuntimeMessage> g_messages;

inline void recordMessage(const arvella::RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// What one evaluation gave.
struct Outcome
{
    bool ok = false;
    arvella::ExpressionError code = 0;
    arvella::ExpressionValue value;
};

// Compiles and evaluates text as a setting of owner (none: an expression of the script itself).
inline Outcome runExpression(const QString& text, arvella::Element* owner)
{
    arvella::ExpressionSetting setting(owner, text);
    Outcome outcome;
    outcome.ok = setting.evaluate(outcome.value);
    outcome.code = setting.lastError();
    return outcome;
}

inline QStringList messageTexts(const std::vector<arvella::RuntimeMessage>& messages)
{
    QStringList texts;
    for (const arvella::RuntimeMessage& message : messages)
        texts << message.text();
    return texts;
}

} // namespace exprtest
