#pragma once
// Scope guard of the host references a call into host code holds: one
// locked host object and one locked host string. Whatever way the call
// leaves, both are released.

#include "host/host_entries.h"
#include "host/host_types.h"

class HostRefPair {
 public:
  // Takes over references the caller already holds (either may be null).
  HostRefPair(HostObject object, HostString string) noexcept : object_(object), string_(string) {}
  HostRefPair(const HostRefPair&) = delete;
  HostRefPair& operator=(const HostRefPair&) = delete;
  ~HostRefPair() { Release(); }

  // Unlocks the object, then the string, and forgets both.
  void Release() noexcept {
    if (object_) host::OMBRUnlockObject(object_);
    if (string_) host::OMBRUnlockString(string_);
    object_ = nullptr;
    string_ = nullptr;
  }

 private:
  HostObject object_;
  HostString string_;
};
