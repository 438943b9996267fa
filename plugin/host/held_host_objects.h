#pragma once

#include <vector>

#include "host/host_entries.h"
#include "host/host_types.h"

namespace host {

// Host references made for one event, released when the event's bridge
// returns.
class HeldObjects {
 public:
  HeldObjects() = default;
  HeldObjects(const HeldObjects&) = delete;
  HeldObjects& operator=(const HeldObjects&) = delete;
  ~HeldObjects() {
    for (HostObject o : objects_)
      if (o) OMBRUnlockObject(o);
  }
  HostObject Hold(HostObject o) {
    objects_.push_back(o);
    return o;
  }

 private:
  std::vector<HostObject> objects_;
};

} // namespace host
