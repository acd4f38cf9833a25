// The Create and Release bodies of the framework's reference-counted classes: the count
// member is refCount_ (counted with detail::AddRef/DropRef of RefCount.h);
// the last Release (the count dropping to 0 or below) deletes the object.
// The deletion stays in each class's own Release, where its protected
// destructor is reachable.
#pragma once

#include <new>

#include "internal/RefCount.h"
#include "tarn/Exceptions.h"

#define TARN_RELEASE_BODY()                                  \
  do {                                                       \
    const int32_t left = ::Tarn::detail::DropRef(refCount_); \
    if (left <= 0) delete this;                              \
    return left;                                             \
  } while (false)

// The static Create body: a new object holding one reference, or
// BaseException 5 when no memory is returned.
#define TARN_CREATE_BODY(Type)                                              \
  do {                                                                      \
    Type* object = new (std::nothrow) Type();                               \
    if (object == nullptr) throw ::Tarn::BaseException(::Tarn::ErrorId::kOutOfMemory); \
    object->AddRefCount();                                                  \
    return object;                                                          \
  } while (false)
