// ClassMapIterator: walks a class's sub-classes (a map from class name to
// class) in name order. It belongs to whoever obtained it and is given back
// with Release.
#pragma once

#include <map>
#include <string>

#include "tarn/Iterator.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class ClassNode;

class TARN_EXPORT ClassMapIterator : public Iterator {
 public:
  using ClassMap = std::map<std::wstring, ClassNode*>;

  // A new iterator on its first entry, or null when no memory is returned.
  static ClassMapIterator* Create(ClassMap& map);

  ClassMapIterator(const ClassMapIterator& other) = default;
  ClassMapIterator& operator=(const ClassMapIterator& other) = default;

  void Start() override { position_ = map_->begin(); }
  void Next() override { ++position_; }
  bool Done() override { return position_ == map_->end(); }
  // The current class as a node; only while Done() is false.
  Node* Current() override;
  ~ClassMapIterator() override = default;

 protected:
  explicit ClassMapIterator(ClassMap& map) : map_(&map), position_(map.begin()) {}

 private:
  ClassMap* map_;
  ClassMap::iterator position_;
};

}  // namespace Tarn
