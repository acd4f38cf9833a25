/*
 * Keeps the dictionaries of a profile as a list of heap objects that it owns and deletes. Copying
 * makes deep copies, while SetDictionaries brings the list in line with a set of names instead of
 * rebuilding it, so entries that stay keep their content. Saving and loading leave the XML of an
 * entry to the dictionary itself. Loading can also touch the disk, because a dictionary may write
 * its copy to the data folder while it loads.
 */
#include "tarn/RecoStarDictionaries.h"

#include <list>
#include <new>

#include "internal/TextUtil.h"
#include "tarn/Exceptions.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

using recostar::EqualNoCase;

RecoStarDictionary* NewDictionary() {
  RecoStarDictionary* dictionary = new (std::nothrow) RecoStarDictionary();
  if (dictionary == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return dictionary;
}

}  // namespace

// The list is still empty here, so the Clear inside the assignment has nothing to free.
RecoStarDictionaries::RecoStarDictionaries(const RecoStarDictionaries& other) { *this = other; }

RecoStarDictionaries& RecoStarDictionaries::operator=(const RecoStarDictionaries& other) {
  if (this == &other) return *this;
  // Each list owns copies of its own, so that no two lists free one dictionary.
  std::vector<RecoStarDictionary*> copies;
  try {
    for (const RecoStarDictionary* dictionary : other.m_dictionaries) {
      RecoStarDictionary* copy = NewDictionary();
      *copy = *dictionary;
      copies.push_back(copy);
    }
  } catch (...) {
    for (RecoStarDictionary* copy : copies) delete copy;
    throw;
  }
  // The old entries go only once all the copies exist, so a failed allocation above leaves this
  // list as it was.
  Clear();
  m_dictionaries = std::move(copies);
  return *this;
}

RecoStarDictionaries::~RecoStarDictionaries() { Clear(); }

void RecoStarDictionaries::Clear() {
  for (RecoStarDictionary* dictionary : m_dictionaries) delete dictionary;
  m_dictionaries.clear();
}

// The list keeps ownership. The pointer is dead after the next assignment, load or Clear, or once
// SetDictionaries drops the name.
RecoStarDictionary* RecoStarDictionaries::GetDictionary(int32_t index) const {
  if (index < 0 || index >= GetDictionaryCount()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, GetDictionaryCount());
  }
  return m_dictionaries[static_cast<size_t>(index)];
}

void RecoStarDictionaries::SetDictionaries(std::vector<std::wstring>& names) {
  // Walking from the back keeps the indexes still to be visited valid after an erase. The match is
  // exact here but ignores case below: with "Names" in the list and "names" asked for, the old
  // entry is deleted and a new one with the requested spelling is added.
  for (size_t i = m_dictionaries.size(); i > 0; --i) {
    RecoStarDictionary* dictionary = m_dictionaries[i - 1];
    bool kept = false;
    for (const std::wstring& name : names) kept = kept || dictionary->GetName() == name;
    if (!kept) {
      delete dictionary;
      m_dictionaries.erase(m_dictionaries.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
  for (const std::wstring& name : names) {
    bool present = false;
    // Entries added by earlier rounds are compared too, so a name given twice, even in different
    // case, yields one dictionary.
    for (RecoStarDictionary* dictionary : m_dictionaries) {
      present = present || EqualNoCase(dictionary->GetName(), name);
    }
    if (present) continue;
    RecoStarDictionary* dictionary = new (std::nothrow) RecoStarDictionary(name);
    if (dictionary == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    m_dictionaries.push_back(dictionary);
  }
}

XmlNode* RecoStarDictionaries::SaveToXmlNode() {
  XmlNode* node = XmlNode::Create(L"Dictionaries");
  try {
    for (RecoStarDictionary* dictionary : m_dictionaries) node->AddChild(dictionary->SaveToXmlNode());
  } catch (...) {
    // The caller never receives this half-built node, so it has to be released here.
    node->Release();
    throw;
  }
  return node;
}

bool RecoStarDictionaries::LoadFromXmlNode(XmlNode* node) {
  // The old entries go even when the node is null: a missing node means no dictionaries and counts
  // as success.
  Clear();
  if (node == nullptr) return true;
  std::list<XmlNode*> children;
  node->FilterChildren(children, L"Dictionary");
  for (XmlNode* child : children) {
    RecoStarDictionary* dictionary = NewDictionary();
    m_dictionaries.push_back(dictionary);  // owned before loading, freed by Clear on failure
    dictionary->LoadFromXmlNode(child);
  }
  return true;
}

}  // namespace Tarn
