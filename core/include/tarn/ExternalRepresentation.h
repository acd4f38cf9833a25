// ExternalRepresentation: a representation of a document that lives outside
// the classification framework (its text, a file). The framework only keeps
// its tag; a derived class says how its content is read.
#pragma once

#include <cstdint>

#include "tarn/Node.h"
#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ExternalRepresentation : public Node, public Representation {
 public:
  explicit ExternalRepresentation(RepTag tag) : Representation(tag) {}
  ExternalRepresentation(const ExternalRepresentation&) = default;
  ExternalRepresentation& operator=(const ExternalRepresentation&) = default;

  // No block reading and no stream form of its own.
  virtual uint32_t GetBlock(void* /*buffer*/, uint32_t /*length*/) { return 0; }
  virtual bool CanStream() { return false; }
  bool Save(std::ostream*) override { return false; }
  bool Load(std::istream*) override { return false; }

 protected:
  ~ExternalRepresentation() override = default;
};

}  // namespace Tarn
