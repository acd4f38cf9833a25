// Iterator: the walking interface over a node's children. The defaults make
// an empty iterator (done at once, no current node); Release() deletes it.
#pragma once

#include "tarn/platform/Export.h"

namespace Tarn {

class Node;

class TARN_EXPORT Iterator {
 public:
  Iterator() = default;
  Iterator(const Iterator&) = default;
  Iterator& operator=(const Iterator&) = default;

  virtual void Start() {}
  virtual void Next() {}
  virtual bool Done() { return true; }
  virtual Node* Current() { return nullptr; }
  virtual void Release() { delete this; }
  virtual ~Iterator() = default;
};

}  // namespace Tarn
