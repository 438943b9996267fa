#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/reader/pdf_parsed_obj.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/document/pdf_key_node.h"

namespace Tarvoni {

// ------------------------------------------------------------- resources

// The name a resource is currently listed under, without putting the
// resource in use (GetName does that).
const char* CurrentName(const DOCDRV::CBaseResource* resource) noexcept;

// ------------------------------------------------------------- key nodes

inline CPDFParsedObj* ExtraKeys(const DOCDRV::CBaseObject* object) {
  return object ? object->GetExtraKeys() : nullptr;
}
// Forgets the extra entries of an object (the nodes stay with their owner).
void ClearExtraKeys(DOCDRV::CBaseObject* object);

inline std::uint32_t NodeKind(const CPDFParsedObj* node) { return node->Type(); }
inline CPDFParsedObj* NodeNext(const CPDFParsedObj* node) { return node->Next; }
inline CPDFParsedObj* NodeChildren(const CPDFParsedObj* node) {
  if (node->Type() == potArray) return static_cast<const CPDFParsedArray*>(node)->First;
  if (IsDictLike(node->Type())) return static_cast<const CPDFParsedDict*>(node)->First;
  return nullptr;
}
inline DOCDRV::CBaseObject* NodeTarget(const CPDFParsedObj* node) {
  return static_cast<DOCDRV::CBaseObject*>(static_cast<const CPDFParsedRef*>(node)->Imported);
}
// The key without its slash.
inline const char* NodeKey(const CPDFParsedObj* node, std::uint32_t& length) {
  length = node->Key ? node->KeyLength() : 0;
  if (length && node->Key[0] == '/') {
    --length;
    return node->Key + 1;
  }
  return node->Key;
}
inline bool NodeBool(const CPDFParsedObj* node) { return static_cast<const CPDFParsedBool*>(node)->Value != 0; }
inline std::int32_t NodeInt(const CPDFParsedObj* node) { return static_cast<const CPDFParsedInt*>(node)->Value; }
inline std::int64_t NodeWrittenInt(const CPDFParsedObj* node) { return static_cast<const CPDFParsedInt*>(node)->Written; }
inline float NodeFloat(const CPDFParsedObj* node) { return static_cast<const CPDFParsedReal*>(node)->Value; }
inline const float* NodeFloats(const CPDFParsedObj* node, std::uint32_t& count) {
  const auto* run = static_cast<const CPDFParsedRealArray*>(node);
  count = run->Data ? run->Count : 0;
  return run->Data;
}
inline const std::int32_t* NodeInts(const CPDFParsedObj* node, std::uint32_t& count) {
  const auto* run = static_cast<const CPDFParsedIntArray*>(node);
  count = run->Data ? run->Count : 0;
  return run->Data;
}
// The name without its slash.
inline const char* NodeName(const CPDFParsedObj* node, std::uint32_t& length) {
  const auto* name = static_cast<const CPDFParsedName*>(node);
  if (!name->Text || name->Length == 0) {
    length = 0;
    return "";
  }
  const bool slash = name->Text[0] == '/';
  length = name->Length - (slash ? 1 : 0);
  return name->Text + (slash ? 1 : 0);
}
inline const char* NodeBytes(const CPDFParsedObj* node, std::uint32_t& length) {
  const auto* string = static_cast<const CPDFParsedString*>(node);
  length = string->Data ? string->Length : 0;
  return reinterpret_cast<const char*>(string->Data);
}
inline bool NodeWalked(const CPDFParsedObj* node) { return (node->Header & kNodeWalked) != 0; }
inline void SetNodeWalked(CPDFParsedObj* node) { node->Header |= kNodeWalked; }

// The page index of a page reference object (type code 75); -1 for none.
std::int32_t PageRefIndex(const DOCDRV::CBaseObject* pageRef);

// ----------------------------------------------------------------- output

// A name: "/" and the bytes, escaped as the PDF syntax demands.
void WriteNameBytes(DOCDRV::CStream& out, const char* bytes, std::uint32_t length);

// ---------------------------------------------------------------- streams

inline std::int32_t StreamUseCount(const DOCDRV::CStreamObj* stream) { return stream->GetPendingWrites(); }
inline void SetStreamUseCount(DOCDRV::CStreamObj* stream, std::int32_t count) { stream->SetPendingWrites(count); }
inline bool StreamHasSource(const DOCDRV::CStreamObj* stream) { return stream->GetSource() != nullptr; }
inline bool StreamHasFilters(const DOCDRV::CStreamObj* stream) { return !stream->Filters().IsEmpty(); }
// True when the data is still encoded by a filter.
bool StreamIsEncoded(DOCDRV::CStreamObj* stream);
inline bool StreamHasFilter(const DOCDRV::CStreamObj* stream, std::uint32_t code) {
  return stream->Filters().HasFilter(code);
}
inline bool StreamHasNoImageFilter(DOCDRV::CStreamObj* stream) { return stream->Filters().HasNoImageFilter(); }
inline bool StreamIsRunLengthOnly(const DOCDRV::CStreamObj* stream) { return stream->Filters().IsRunLengthOnly(); }
inline void StreamDecompress(DOCDRV::CStreamObj* stream) { stream->Decompress(); }
// Data under a filter the engine cannot undo (an imported stream's unknown
// filter): the stream is written as it is, but no content can be read from
// it, and it cannot be joined with other data.
inline bool StreamIsOpaque(const DOCDRV::CStreamObj* stream) { return stream->Filters().HasNamedFilter(); }
// Appends the decoded data of the stream to the target (nothing for an
// opaque stream); throws.
void StreamDecodeInto(DOCDRV::CStreamObj* stream, DOCDRV::CStream& target);
// As StreamDecodeInto for content streams joined into one: the end of a
// stream is a token boundary, so a line end goes first when the content
// already in the target does not end in white space; throws.
void StreamDecodeJoined(DOCDRV::CStreamObj* stream, DOCDRV::CStream& target);
// Writes the stream's /Filter and /DecodeParms entries; throws.
void StreamWriteFilters(DOCDRV::CStreamObj* stream, DOCDRV::CStream& out);
// The stream's data becomes the bytes of the buffer (unfiltered); the buffer is left empty.
void StreamTakeData(DOCDRV::CStreamObj* stream, DOCDRV::CStream& buffer);

} // namespace Tarvoni
