// Small document trees for the text classifier's tests, made in code.
#pragma once

#include <string>

#include "tarn/DocumentNode.h"
#include "tarn/TextRepresentation.h"

namespace Tarn::testing {

// A document node of the class with the text, added under parent (which
// takes the reference) when one is given.
inline DocumentNode* AddDocument(DocumentNode* parent, uint32_t classId, const std::wstring& text) {
  DocumentNode* node = DocumentNode::Create();
  node->SetClassId(classId);
  if (!text.empty()) node->AddRepresentation(TextRepresentation::Create(text));
  if (parent != nullptr) parent->AddChild(node);
  return node;
}

}  // namespace Tarn::testing
