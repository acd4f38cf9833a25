// Representation: an abstract feature vector tagged with the kind of
// representation it is. The defaults describe an empty, invalid vector.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "tarn/platform/Export.h"

namespace Tarn {

// The tag of a representation: its numeric id, or four characters.
union RepTag {
  int32_t id;
  char chars[4];
};

// The tag of four characters, the first one in the lowest byte ("Iqad").
constexpr RepTag MakeRepTag(const char (&text)[5]) {
  RepTag tag{static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
                                  static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24)};
  return tag;
}

class TARN_EXPORT Representation {
 public:
  Representation() : m_tag(GetDefaultTag()) {}
  explicit Representation(RepTag tag) : m_tag(tag) {}
  Representation(const Representation&) = default;
  Representation& operator=(const Representation&) = default;

  // The tag of a representation made without one (id 0).
  static RepTag GetDefaultTag();

  int GetTagId() const { return m_tag.id; }
  void SetTagId(int id) { m_tag.id = id; }

  virtual ~Representation() = default;
  virtual double dot(const Representation&) const { return 0.0; }
  virtual void add(const Representation&) {}
  virtual void sub(const Representation&) {}
  virtual double dist(const Representation&) const { return 0.0; }
  virtual bool IsValid() const { return false; }
  virtual double GetMinimum() const { return 1.0; }
  virtual double GetMaximum() const { return 1.0; }
  virtual bool Save(std::ostream*) { return false; }
  virtual bool Load(std::istream*) { return false; }

 private:
  RepTag m_tag;
};

}  // namespace Tarn
