// Pre-order walk over a node tree through Composite::CreateIterator: a node
// before its children, children in their stored order. The walk keeps its
// own stack, so deep trees do not exhaust the call stack.
#pragma once

#include <vector>

#include "tarn/Iterator.h"
#include "tarn/Node.h"

namespace Tarn::detail {

template <class Visit>
void WalkPreOrder(Node* root, bool wholeTree, Visit visit) {
  if (root == nullptr) return;
  std::vector<Node*> stack{root};
  std::vector<Node*> children;
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    visit(node);
    if (!wholeTree) return;
    Composite* composite = node->GetComposite();
    if (composite == nullptr) continue;
    Iterator* iterator = composite->CreateIterator();
    if (iterator == nullptr) continue;
    children.clear();
    for (iterator->Start(); !iterator->Done(); iterator->Next()) {
      if (iterator->Current() != nullptr) children.push_back(iterator->Current());
    }
    iterator->Release();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace Tarn::detail
