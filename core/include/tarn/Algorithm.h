// Algorithm and Control: an algorithm run under a controller object that the
// algorithm hands out. The defaults do nothing and report failure.
#pragma once

#include <iosfwd>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT Control {
 public:
  virtual ~Control() = default;
};

class TARN_EXPORT Algorithm {
 public:
  virtual ~Algorithm() = default;
  virtual void DoAlgorithm(Control*) {}
  virtual Control* CreateController() { return nullptr; }
  virtual bool Save(std::ostream*) { return false; }
  virtual bool Load(std::istream*) { return false; }
};

}  // namespace Tarn
