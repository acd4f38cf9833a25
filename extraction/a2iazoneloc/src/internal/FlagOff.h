// Clears a flag for the length of a scope and sets it again afterwards,
// also when an exception leaves the scope.
#pragma once

namespace Tarn {

class FlagOff {
 public:
  explicit FlagOff(bool& flag) : m_flag(flag) { m_flag = false; }
  ~FlagOff() { m_flag = true; }
  FlagOff(const FlagOff&) = delete;
  FlagOff& operator=(const FlagOff&) = delete;

 private:
  bool& m_flag;
};

}  // namespace Tarn
