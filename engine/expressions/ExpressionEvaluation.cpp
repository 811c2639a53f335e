#include "engine/expressions/ExpressionEvaluation.h"

#include "engine/expressions/ExpressionAtoms.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

// Evaluation nests in two ways: nodes inside one tree (bounded by the compile's nesting limit) and
// settings inside one another, through property reads, selectors and functions that evaluate
// other settings. A cycle of the second kind (an expression reading itself) never ends on its own,
// so settings are counted and an evaluation that nests too deep is abandoned at every level at
// once: all nodes answer code 18 until the outermost evaluation has returned. Abandoning at once
// also keeps an expression such as a + a, with a reading itself, from doubling its work per level.
thread_local int t_treeDepth = 0;
thread_local int t_nodeDepth = 0;
thread_local bool t_abandoned = false;

class NodeDepth
{
public:
    explicit NodeDepth(bool treeEntry) : m_treeEntry(treeEntry)
    {
        ++t_nodeDepth;
        if (m_treeEntry)
            ++t_treeDepth;
    }
    ~NodeDepth()
    {
        if (m_treeEntry)
            --t_treeDepth;
        if (--t_nodeDepth == 0)
            t_abandoned = false;
    }
    NodeDepth(const NodeDepth&) = delete;
    NodeDepth& operator=(const NodeDepth&) = delete;

private:
    bool m_treeEntry;
};

ExpressionError evaluateKind(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    switch (node->kind) {
    case ExpressionNode::Literal:
    case ExpressionNode::StringLiteral:
    case ExpressionNode::ElementNode:
        out = node->value;
        return exprerr::NoError;

    case ExpressionNode::PropertyNode: {
        ValueSource* property = node->value.property();
        if (!property)
            return exprerr::NullPointer;
        out = property->referencedValue();
        return exprerr::NoError;
    }

    case ExpressionNode::IndexedPropertyName: {
        // The indexed member may appear while the script runs (item.4 after an insert), so the
        // name is looked up at every evaluation; none yet reads as the empty string.
        Script* script = setting && setting->script() ? setting->script() : Script::current();
        Property* property = findProperty(script, node->value.text(), setting ? setting->owner() : nullptr);
        if (property)
            out = property->value();
        else
            out.setString(QString());
        return exprerr::NoError;
    }

    case ExpressionNode::SelectorNode:
        if (!node->value.selector())
            return exprerr::NullPointer;
        out = node->value.resolved();
        return exprerr::NoError;

    case ExpressionNode::FunctionCall: {
        if (!node->function)
            return exprerr::NullPointer;
        ExpressionValueList arguments;
        const ExpressionError error = evaluateArguments(setting, node, arguments);
        if (error != exprerr::NoError)
            return error;
        const QString text = setting ? setting->text() : QString();
        PropertyBag* owner = setting ? setting->owner() : nullptr;
        return node->function->call(setting, node, arguments, out, text, owner);
    }

    case ExpressionNode::Operator:
        if (!node->evaluation)
            return exprerr::NullPointer;
        return node->evaluation(setting, node, out);

    case ExpressionNode::Assignment: {
        if (!node->valueNode)
            return exprerr::NullPointer;
        const ExpressionError error = evaluateNode(setting, node->valueNode.get(), out);
        if (error != exprerr::NoError)
            return error;
        Property* target = node->target;
        if (!target)
            return exprerr::NullPointer;
        // A property on the right is assigned by value: x = y copies y now.
        if (out.type() == ExpressionValue::Type::PropertyReference) {
            ValueSource* source = out.property();
            out = source ? source->referencedValue() : ExpressionValue();
        }
        // The property reports a refused write itself; the assignment still succeeds.
        target->setValue(out);
        return exprerr::NoError;
    }

    default:
        return exprerr::Unknown;
    }
}

// Evaluates one operand of an operator node.
ExpressionError evaluateOperand(ExpressionSetting* setting, ExpressionNode* node, std::size_t index,
                                ExpressionValue& out)
{
    ExpressionNode* operand = node->operands[index].get();
    if (!operand)
        return exprerr::NullPointer;
    return evaluateNode(setting, operand, out);
}

// The one operand of a unary operator.
ExpressionError evaluateUnary(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& operand)
{
    if (node->operands.size() != 1)
        return exprerr::WrongArgumentCount;
    return evaluateOperand(setting, node, 0, operand);
}

// Both operands of a binary operator, left first.
ExpressionError evaluateBinary(ExpressionSetting* setting, ExpressionNode* node,
                               ExpressionValue& left, ExpressionValue& right)
{
    if (node->operands.size() != 2)
        return exprerr::WrongArgumentCount;
    ExpressionError error = evaluateOperand(setting, node, 0, left);
    if (error != exprerr::NoError)
        return error;
    return evaluateOperand(setting, node, 1, right);
}

using Comparison = bool (ExpressionValue::*)(const ExpressionValue&) const;

ExpressionError evaluateComparison(ExpressionSetting* setting, ExpressionNode* node,
                                   ExpressionValue& out, Comparison comparison)
{
    ExpressionValue left;
    ExpressionValue right;
    const ExpressionError error = evaluateBinary(setting, node, left, right);
    if (error != exprerr::NoError)
        return error;
    out.setBool((left.*comparison)(right));
    return exprerr::NoError;
}

using Arithmetic = ExpressionValue (ExpressionValue::*)(const ExpressionValue&) const;

ExpressionError evaluateArithmetic(ExpressionSetting* setting, ExpressionNode* node,
                                   ExpressionValue& out, Arithmetic arithmetic)
{
    ExpressionValue left;
    ExpressionValue right;
    const ExpressionError error = evaluateBinary(setting, node, left, right);
    if (error != exprerr::NoError)
        return error;
    out = (left.*arithmetic)(right);
    return exprerr::NoError;
}

// "or" (decisive true) and "and" (decisive false): a left operand whose truth is the decisive one
// settles the result, and the right one is then never evaluated (its side effects must not run).
ExpressionError evaluateShortCircuit(ExpressionSetting* setting, ExpressionNode* node,
                                     ExpressionValue& out, bool decisive)
{
    if (node->operands.size() != 2)
        return exprerr::WrongArgumentCount;
    ExpressionValue left;
    ExpressionError error = evaluateOperand(setting, node, 0, left);
    if (error != exprerr::NoError)
        return error;
    if (left.isTrue() == decisive) {
        out.setBool(decisive);
        return exprerr::NoError;
    }
    ExpressionValue right;
    error = evaluateOperand(setting, node, 1, right);
    if (error != exprerr::NoError)
        return error;
    out.setBool(right.isTrue());
    return exprerr::NoError;
}

} // namespace

// ---- Entry points ------------------------------------------------------------------------------

ExpressionError evaluateNode(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    if (!node)
        return exprerr::NullPointer;
    if (t_abandoned)
        return exprerr::Invalid;

    const bool treeEntry = setting && node == setting->root();
    if (treeEntry && t_treeDepth >= MaxEvaluationDepth) {
        t_abandoned = t_nodeDepth > 0;
        return exprerr::Invalid;
    }

    NodeDepth depth(treeEntry);
    const ExpressionError error = evaluateKind(setting, node, out);
    // A nested evaluation gave up too deep: whatever this node computed is not the answer.
    if (t_abandoned)
        return exprerr::Invalid;
    return error;
}

ExpressionError evaluateArguments(ExpressionSetting* setting, ExpressionNode* node,
                                  ExpressionValueList& arguments)
{
    if (!node)
        return exprerr::NullPointer;
    for (std::size_t i = 0; i < node->operands.size(); ++i) {
        ExpressionValue value;
        const ExpressionError error = evaluateOperand(setting, node, i, value);
        if (error != exprerr::NoError)
            return error;
        arguments.append(value);
    }
    return exprerr::NoError;
}

TreeEvaluation evaluateTree(ExpressionSetting* setting, ExpressionNode* root, ExpressionValue& out)
{
    TreeEvaluation result;
    if (!root) {
        result.error = exprerr::NullPointer;
        result.report = true;
        return result;
    }

    // evaluateNode counts the setting's own root; a tree the setting no longer calls its root
    // (one replaced while it runs) is counted here.
    const bool counted = setting && root == setting->root();
    if (!counted && t_treeDepth >= MaxEvaluationDepth) {
        t_abandoned = t_nodeDepth > 0;
        result.error = exprerr::Invalid;
        result.report = !t_abandoned;
        return result;
    }
    {
        NodeDepth depth(!counted);
        result.error = evaluateNode(setting, root, out);
        // Still abandoned after this tree returned: an outer evaluation is unwinding too and
        // reports the error once, when it is back at the top.
        result.report = result.error != exprerr::NoError && !(t_abandoned && t_nodeDepth > 1);
    }
    return result;
}

int evaluationDepth()
{
    return t_treeDepth;
}

// ---- Operators ---------------------------------------------------------------------------------

ExpressionError evaluateSequence(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    // One working value for all statements: a statement that writes nothing (an if whose
    // conditions all fail) leaves the previous statement's value as the result.
    ExpressionValue working;
    for (std::size_t i = 0; i < node->operands.size(); ++i) {
        const ExpressionError error = evaluateOperand(setting, node, i, working);
        if (error != exprerr::NoError)
            return error;
    }
    out = working;
    return exprerr::NoError;
}

ExpressionError evaluateOr(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateShortCircuit(setting, node, out, true);
}

ExpressionError evaluateAnd(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateShortCircuit(setting, node, out, false);
}

ExpressionError evaluateEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::equals);
}

ExpressionError evaluateNotEqual(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::notEquals);
}

ExpressionError evaluateLess(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::lessThan);
}

ExpressionError evaluateGreater(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::greaterThan);
}

ExpressionError evaluateLessOrEqual(ExpressionSetting* setting, ExpressionNode* node,
                                    ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::lessOrEqual);
}

ExpressionError evaluateGreaterOrEqual(ExpressionSetting* setting, ExpressionNode* node,
                                       ExpressionValue& out)
{
    return evaluateComparison(setting, node, out, &ExpressionValue::greaterOrEqual);
}

ExpressionError evaluateAdd(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateArithmetic(setting, node, out,
                              static_cast<Arithmetic>(&ExpressionValue::add));
}

ExpressionError evaluateSubtract(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateArithmetic(setting, node, out,
                              static_cast<Arithmetic>(&ExpressionValue::subtract));
}

ExpressionError evaluateMultiply(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    return evaluateArithmetic(setting, node, out,
                              static_cast<Arithmetic>(&ExpressionValue::multiply));
}

ExpressionError evaluateDivide(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    ExpressionValue left;
    ExpressionValue right;
    const ExpressionError error = evaluateBinary(setting, node, left, right);
    if (error != exprerr::NoError)
        return error;
    // Dividing by a number that is zero is no error in this language: the result is blank.
    if (right.isNumber() && right.toDouble() == 0.0)
        out.setString(QString());
    else
        out = left.divide(right);
    return exprerr::NoError;
}

ExpressionError evaluateNegate(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    ExpressionValue operand;
    const ExpressionError error = evaluateUnary(setting, node, operand);
    if (error != exprerr::NoError)
        return error;
    out = operand.multiply(qint64(-1));
    return exprerr::NoError;
}

ExpressionError evaluateNot(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    ExpressionValue operand;
    const ExpressionError error = evaluateUnary(setting, node, operand);
    if (error != exprerr::NoError)
        return error;
    out.setBool(operand.isNumber() && operand.toDouble() == 0.0);
    return exprerr::NoError;
}

ExpressionError evaluateIf(ExpressionSetting* setting, ExpressionNode* node, ExpressionValue& out)
{
    const std::size_t count = node->operands.size();
    for (std::size_t i = 0; i < count; ++i) {
        ExpressionNode* clause = node->operands[i].get();
        if (!clause || clause->operands.size() > 1)
            return exprerr::Invalid;
        if (clause->operands.empty()) {
            // The else part: only as the last clause.
            if (i + 1 != count)
                return exprerr::Invalid;
            if (!clause->body)
                return exprerr::NullPointer;
            return evaluateNode(setting, clause->body.get(), out);
        }
        ExpressionValue condition;
        const ExpressionError error = evaluateOperand(setting, clause, 0, condition);
        if (error != exprerr::NoError)
            return error;
        if (condition.isTrue()) {
            if (!clause->body)
                return exprerr::NullPointer;
            return evaluateNode(setting, clause->body.get(), out);
        }
    }
    return exprerr::NoError;
}

} // namespace arvella
