#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_parsed_obj.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/pdf_key_node.h"

namespace Tarvoni {

// ------------------------------------------------------------- resources

// The name a resource is currently listed under, without putting the
// resource in use (GetName does that).
const char* CurrentName(const DOCDRV::CBaseResource* resource) noexcept;

// ------------------------------------------------------------- key nodes

inline DOCDRV::CPDFParsedObj* ExtraKeys(const DOCDRV::CBaseObject* object) {
  return object ? object->GetExtraKeys() : nullptr;
}
// Forgets the extra entries of an object (the nodes stay with their store).
void ClearExtraKeys(DOCDRV::CBaseObject* object);

inline std::uint32_t NodeKind(const DOCDRV::CPDFParsedObj* node) { return node->Kind(); }
inline DOCDRV::CPDFParsedObj* NodeNext(const DOCDRV::CPDFParsedObj* node) { return node->Next; }
inline DOCDRV::CPDFParsedObj* NodeChildren(const DOCDRV::CPDFParsedObj* node) { return node->Children; }
inline DOCDRV::CBaseObject* NodeTarget(const DOCDRV::CPDFParsedObj* node) { return node->Object; }
inline const char* NodeKey(const DOCDRV::CPDFParsedObj* node, std::uint32_t& length) {
  length = node->Key ? node->KeyLength() : 0;
  return node->Key;
}
inline const CPDFKeyNode* ValueOf(const DOCDRV::CPDFParsedObj* node) { return static_cast<const CPDFKeyNode*>(node); }
inline bool NodeBool(const DOCDRV::CPDFParsedObj* node) { return ValueOf(node)->Int != 0; }
inline std::int32_t NodeInt(const DOCDRV::CPDFParsedObj* node) { return ValueOf(node)->Int; }
inline float NodeFloat(const DOCDRV::CPDFParsedObj* node) { return ValueOf(node)->Real; }
inline const float* NodeFloats(const DOCDRV::CPDFParsedObj* node, std::uint32_t& count) {
  count = ValueOf(node)->Reals ? ValueOf(node)->Length : 0;
  return ValueOf(node)->Reals;
}
inline const std::int32_t* NodeInts(const DOCDRV::CPDFParsedObj* node, std::uint32_t& count) {
  count = ValueOf(node)->Ints ? ValueOf(node)->Length : 0;
  return ValueOf(node)->Ints;
}
inline const char* NodeName(const DOCDRV::CPDFParsedObj* node, std::uint32_t& length) {
  length = ValueOf(node)->Bytes ? ValueOf(node)->Length : 0;
  return ValueOf(node)->Bytes;
}
inline const char* NodeBytes(const DOCDRV::CPDFParsedObj* node, std::uint32_t& length) {
  return NodeName(node, length);
}
inline bool NodeWalked(const DOCDRV::CPDFParsedObj* node) { return (node->Word & CPDFKeyNode::kWalked) != 0; }
inline void SetNodeWalked(DOCDRV::CPDFParsedObj* node) { node->Word |= CPDFKeyNode::kWalked; }

// The page index of a page reference object (type code 75).
std::int32_t PageRefIndex(const DOCDRV::CBaseObject* pageRef);

// ----------------------------------------------------------------- output

// A name: "/" and the bytes, escaped as the PDF syntax demands.
void WriteNameBytes(DOCDRV::CStream& out, const char* bytes, std::uint32_t length);
// A literal string "(...)" of the bytes, for an unencrypted document.
void WriteLiteralString(DOCDRV::CStream& out, const char* bytes, std::uint32_t length, std::int32_t number);
// The key (when given) and a text string: PDFDocEncoding bytes, or UTF-16BE
// after the bytes FE FF.
void WriteStringValueOf(DOCDRV::CStream& out, const char* key, const DOCDRV::CString& value, std::int32_t number);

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
// Appends the decoded data of the stream to the target; throws.
void StreamDecodeInto(DOCDRV::CStreamObj* stream, DOCDRV::CStream& target);
// Writes the stream's /Filter and /DecodeParms entries; throws.
void StreamWriteFilters(DOCDRV::CStreamObj* stream, DOCDRV::CStream& out);
// The stream's data becomes the bytes of the buffer (unfiltered); the buffer is left empty.
void StreamTakeData(DOCDRV::CStreamObj* stream, DOCDRV::CStream& buffer);

} // namespace Tarvoni
