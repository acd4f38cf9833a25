// The system's members of the class tree: the sub-class lookup by index,
// the class-map iterator and the copies of a class.
#include <iterator>
#include <new>

#include "tarn/ClassMapIterator.h"
#include "tarn/ClassNode.h"

namespace Tarn {

// Finds sub-classes by position, copies class nodes and hands out map entries through an iterator.
// The index counts in the map's own order: with three entries, 2 gives the last and 3 gives null,
// and the walk starts from the beginning on each call. Copies are shallow: the sub-class map is
// duplicated but its nodes are not, so source and copy lead to the same children.
ClassNode* ClassNode::GetSubClassByIndex(unsigned int index) {
  if (index >= subClasses_.size()) return nullptr;
  auto position = subClasses_.begin();
  std::advance(position, index);
  return position->second;
}

// The copy starts as a non-owner even when the source owns its objects, so those must outlive its
// use of them. The shared children are not touched and keep the parent they had.
ClassNode::ClassNode(const ClassNode& other)
    : Composite(other),
      XDocReclassifyCallback(other),
      XmlSaxCallback(other),
      classId_(other.classId_),
      name_(other.name_),
      scriptCode_(other.scriptCode_),
      defaultTrainingFolder_(other.defaultTrainingFolder_),
      parent_(other.parent_),
      subClasses_(other.subClasses_),
      clsSettings_(other.clsSettings_),
      fields_(other.fields_),
      locators_(other.locators_),
      validationRules_(other.validationRules_),
      docStructureRules_(other.docStructureRules_),
      extrEventCallback_(other.extrEventCallback_),
      requiredSubtreeClsId_(other.requiredSubtreeClsId_),
      showInKeyingModules_(other.showInKeyingModules_),
      pageRecogProfileId_(other.pageRecogProfileId_),
      project_(other.project_),
      owner_(false) {}

ClassNode& ClassNode::operator=(const ClassNode& other) {
  // More than a shortcut: without it, assigning a node to itself would clear owner_ below and an
  // owning node would lose its ownership.
  if (this == &other) return *this;
  Composite::operator=(other);
  classId_ = other.classId_;
  name_ = other.name_;
  scriptCode_ = other.scriptCode_;
  defaultTrainingFolder_ = other.defaultTrainingFolder_;
  parent_ = other.parent_;
  subClasses_ = other.subClasses_;
  clsSettings_ = other.clsSettings_;
  fields_ = other.fields_;
  locators_ = other.locators_;
  validationRules_ = other.validationRules_;
  docStructureRules_ = other.docStructureRules_;
  extrEventCallback_ = other.extrEventCallback_;
  requiredSubtreeClsId_ = other.requiredSubtreeClsId_;
  showInKeyingModules_ = other.showInKeyingModules_;
  pageRecogProfileId_ = other.pageRecogProfileId_;
  project_ = other.project_;
  // The target now shares the source's pointers, so it must not give them
  // back.
  owner_ = false;
  return *this;
}

// Gives null instead of throwing when memory for the iterator runs out, so callers must check.
ClassMapIterator* ClassMapIterator::Create(ClassMap& map) {
  return new (std::nothrow) ClassMapIterator(map);
}

// Reads the entry without an end check; the position must be on an entry, which an empty map never
// has.
Node* ClassMapIterator::Current() { return position_->second; }

}  // namespace Tarn
