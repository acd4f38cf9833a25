// Held: one reference on a reference-counted object of the host's model,
// given back when it goes, also by an exception. The locate road and the
// legacy conversion hold what they create this way.
#pragma once

namespace Tarn {

template <typename T>
struct Held {
  T* object = nullptr;
  Held() = default;
  explicit Held(T* created) : object(created) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

}  // namespace Tarn
