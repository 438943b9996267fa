#pragma once

// Streams taken over from input files whose data is stored with LZW.

#include <cstdint>

namespace Tarvoni {

class CPDFImportedObject;
class CPDFKeyStore;

// A stream whose filter chain holds LZW and otherwise only general filters
// (Flate, RunLength, the text encodings) is decoded and stored at the
// document's compression level (`level`, 0 for none): Flate, or no filter.
// Metadata streams are stored without filter, as the document's own are.
// Chains with an image codec, a crypt filter or a filter the engine cannot
// decode, and data that does not decode, stay as they are.
// True when the data was stored anew.
bool RecodeImportedLZWStream(CPDFImportedObject& stream, CPDFKeyStore& keys, std::int32_t level);

} // namespace Tarvoni
