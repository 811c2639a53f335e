#include "engine/expressions/ExpressionNode.h"

namespace arvella {

CallSiteState::~CallSiteState() = default;

ExpressionNode::ExpressionNode() = default;

ExpressionNode::~ExpressionNode()
{
    // Deep trees (long operator chains) are destroyed child by child; the compile's nesting limit
    // keeps this recursion as shallow as the compile's own.
    operands.clear();
    valueNode.reset();
    body.reset();
}

ExpressionNode* ExpressionNode::addOperands(int count)
{
    ExpressionNode* last = nullptr;
    for (int i = 0; i < count; ++i) {
        operands.push_back(std::make_unique<ExpressionNode>());
        last = operands.back().get();
    }
    return last;
}

void ExpressionNode::clear()
{
    kind = None;
    value = ExpressionValue();
    function = nullptr;
    evaluation = nullptr;
    operands.clear();
    target = nullptr;
    valueNode.reset();
    body.reset();
    callState.reset();
}

} // namespace arvella
