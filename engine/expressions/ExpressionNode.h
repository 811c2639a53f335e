#pragma once

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/model/PropertyBag.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

class ExpressionNode;
class ExpressionSetting;
class Function;
class Property;

// How an operator node computes its value: the evaluating setting (its owner is the context for
// names and messages), the operator's own node and the value to fill. 0 or an error code.
using OperatorEvaluation = ExpressionError (*)(ExpressionSetting* setting, ExpressionNode* node,
                                               ExpressionValue& out);

// State that a built-in function keeps at its call site between evaluations (the anonymous
// counter of an inline selector such as noreplace(1, 2, 3)). The call node owns it.
class CallSiteState
{
public:
    virtual ~CallSiteState();
};

// One node of a compiled expression. The parser builds the tree once into the setting's root; the
// evaluator walks it depth first at every evaluation and never changes it (only a call site's
// state may be created on first use). A plain record: the parser and the evaluator read and write
// its fields directly.
class ExpressionNode
{
public:
    enum Kind : qint32
    {
        None = 0,                // nothing compiled here; evaluating it is code 31
        Literal = 1,             // number, extent, constant, colour
        StringLiteral = 2,       // decoded string, quotes kept
        ElementNode = 3,         // element reference
        PropertyNode = 4,        // property reference, read at every evaluation
        IndexedPropertyName = 5, // property name text, looked up at every evaluation
        SelectorNode = 6,        // counter, list or stimulus item selector reference
        FunctionCall = 7,        // function, arguments in operands
        Operator = 8,            // evaluation, operands (statement lists and if statements too)
        Assignment = 9,          // target, valueNode
    };

    ExpressionNode();
    virtual ~ExpressionNode();
    ExpressionNode(const ExpressionNode&) = delete;
    ExpressionNode& operator=(const ExpressionNode&) = delete;

    // Appends count new empty operands; returns the last one (null for a count below 1).
    ExpressionNode* addOperands(int count);
    // Back to a new node: kind None, no value, operands, value node, body or call-site state.
    // The axis stays.
    void clear();

    qint32 kind = None;
    // Kinds 1 to 6: the literal, element reference, property reference, property name text or
    // selector reference.
    ExpressionValue value;
    // The owning setting's axis, copied into atom nodes; -1 none.
    qint32 axis = -1;
    // Kind 7; the function registry owns it.
    Function* function = nullptr;
    // Kind 8.
    OperatorEvaluation evaluation = nullptr;
    // Operator operands, call arguments, statements of a sequence, clauses of an if statement,
    // the condition of a clause.
    std::vector<std::unique_ptr<ExpressionNode>> operands;
    // Kind 9: the property assigned to; its owner's script owns it.
    Property* target = nullptr;
    // Kind 9: the expression whose value is assigned.
    std::unique_ptr<ExpressionNode> valueNode;
    // The body of an if clause or of the else part.
    std::unique_ptr<ExpressionNode> body;
    // Kind 7: what the called built-in keeps between evaluations; created by the built-in.
    std::unique_ptr<CallSiteState> callState;
};

// ---- Evaluation ------------------------------------------------------------------------------

// Evaluates one node into out (kinds as documented on ExpressionNode). Any error is returned and
// not reported: the setting reports it. A node of kind None gives code 31, a null node code 1.
ExpressionError evaluateNode(ExpressionSetting* setting, ExpressionNode* node,
                             ExpressionValue& out);

// Evaluates every operand of a call node in order, appending each value to arguments; stops at
// the first error and returns it.
ExpressionError evaluateArguments(ExpressionSetting* setting, ExpressionNode* node,
                                  ExpressionValueList& arguments);

// How deep settings may nest while they evaluate: a setting whose expression reads a property that
// is itself an expression (directly or in a cycle) evaluates again inside its own evaluation.
inline constexpr int MaxEvaluationDepth = 200;

// The outcome of evaluating a setting's whole tree.
struct TreeEvaluation
{
    ExpressionError error = exprerr::NoError;
    // Whether the caller should report the error ("Error evaluating '%1': %2"). False on success
    // and for the inner levels of an evaluation that went too deep: such an evaluation is
    // abandoned at every level at once with code 18 and reported by its outermost setting only.
    bool report = false;
};

// The entry point through which a setting evaluates its compiled root. It counts the settings
// evaluating inside one another; past MaxEvaluationDepth the whole evaluation is abandoned with
// code 18 ("Expression is invalid."). A null root gives code 1.
TreeEvaluation evaluateTree(ExpressionSetting* setting, ExpressionNode* root, ExpressionValue& out);

// Settings now evaluating inside one another (0 when no evaluation runs).
int evaluationDepth();

} // namespace arvella
