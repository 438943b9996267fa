#pragma once

#include <set>

namespace Tarvoni {

class CImportedValue;

namespace conformance {

// The colorant names of a Separation or DeviceN colour space that an input
// file's content kept as a copy (also under an Indexed space) must be
// UTF-8: an invalid one is renamed as the document's own spaces rename
// theirs. `done` holds the spaces already looked at. True when a name was
// changed.
bool RenameCopiedColorants(const CImportedValue& space, std::set<const void*>& done);

} // namespace conformance
} // namespace Tarvoni
