// Conversions between XmlNode trees and XML text, through XmlTree.
#include "internal/XmlText.h"

#include "tarn/XmlNode.h"
#include "tarn/XmlTree.h"
#include "tarn/platform/Text.h"

namespace Tarn::detail {

std::string NodeToBytes(XmlNode* node) {
  if (node == nullptr) return std::string();
  node->AddRefCount();  // the tree gives this reference back
  XmlTree tree;
  tree.SetRoot(node);
  return tree.WriteToString();
}

std::wstring NodeToText(XmlNode* node) { return tarn::platform::FromUtf8(NodeToBytes(node)); }

XmlNode* BytesToNode(const std::string& bytes) {
  XmlTree tree;
  if (bytes.empty() || !tree.ReadFromMemory(bytes.data(), bytes.size())) return nullptr;
  XmlNode* root = tree.GetRoot();
  if (root != nullptr) root->AddRefCount();  // the caller's, beside the tree's
  return root;
}

XmlNode* TextToNode(const std::wstring& text) { return BytesToNode(tarn::platform::ToUtf8(text)); }

}  // namespace Tarn::detail
