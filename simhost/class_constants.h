#pragma once
// Class constants as a host program sees them: by name, with the value the
// host reads from the declaration ("kName = 7", "kName = &h0000000A").

#include <cstdint>
#include <optional>
#include <string>

#include "simhost/runtime.h"

namespace simhost {

// The numeric value of the constant declared as `name` (with its "k") in
// the class; nothing when the class declares no such constant or declares
// it as a string. Hexadecimal values are 32 bits without sign.
std::optional<std::int64_t> ConstantValue(const ClassInfo& cls, const std::string& name);

// The name a declaration declares: the text before " = ".
std::string ConstantName(const ConstantInfo& constant);

}  // namespace simhost
