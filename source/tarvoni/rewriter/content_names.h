#pragma once

// The names that content text uses (with their slash): every name token,
// also inside strings and inline image data, so that no used name is
// missed; a name with "#xx" escapes counts as written and as decoded. The resources of an object that are not among them are unused.

#include <set>
#include <string>

namespace Tarvoni {

void CollectContentNames(const std::string& content, std::set<std::string>& names);

} // namespace Tarvoni
