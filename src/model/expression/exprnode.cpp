/*
 * Tears down a tree of nodes by moving children out of their owner before the owner is freed.
 */
#include "exprnode.h"

void ExprNode::moveChildrenTo(std::vector<ExprNodePtr> &pending)
{
    for (ExprNodePtr &arg : args) {
        if (arg)
            pending.push_back(std::move(arg));
    }
    args.clear();
    for (ExprNodePtr *child : {&operand, &left, &right, &condition, &thenBranch, &elseBranch, &letValue, &letBody}) {
        if (*child)
            pending.push_back(std::move(*child));
    }
}

ExprNode::~ExprNode()
{
    std::vector<ExprNodePtr> pending;
    moveChildrenTo(pending);
    while (!pending.empty()) {
        ExprNodePtr node = std::move(pending.back());
        pending.pop_back();
        // Once emptied, node is destroyed at the end of this turn and its own destructor finds no
        // children, so destructor calls do not nest with tree depth.
        node->moveChildrenTo(pending);
    }
}
