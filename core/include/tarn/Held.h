// Held<T>: one reference on a reference-counted object of the document,
// project and locator models (any class with AddRefCount() and Release()),
// given back when the holder goes out of scope, also when an exception
// leaves it.
//
// It is how code holds what it made between the object's Create and the
// moment the object is handed over, so that a throw in between (a setter
// that allocates, a list that cannot grow) loses nothing:
//
//   Held<XDocChar> c(XDocChar::Create());
//   c->SetText(text);            // may throw: the holder gives c back
//   chars->AppendItem(c.object); // the list takes a reference of its own
//
// or `return c.Take();` to pass the creation reference on to the caller, or
// `slot = c.Take();` once a table that owns its entries has room for it.
// Nothing here allocates or throws.
#pragma once

namespace Tarn {

template <typename T>
struct Held {
  T* object = nullptr;

  Held() = default;
  // Takes over one reference the caller holds (a Create result, a Clone).
  explicit Held(T* owned) noexcept : object(owned) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(nullptr); }

  T* operator->() const noexcept { return object; }

  // Passes the reference on: whoever receives the pointer now holds it.
  [[nodiscard]] T* Take() noexcept {
    T* taken = object;
    object = nullptr;
    return taken;
  }

  // Gives back the reference held and takes over `owned` instead.
  void Reset(T* owned) noexcept {
    T* previous = object;
    object = owned;
    if (previous != nullptr) previous->Release();
  }
};

// A holder of a further reference on an object others hold too.
template <typename T>
Held<T> HoldShared(T* shared) noexcept {
  if (shared != nullptr) shared->AddRefCount();
  return Held<T>(shared);
}

}  // namespace Tarn
