/*
 * Gives one read-only view of values from input files, whether they stand in a dictionary, in an
 * array or behind references. Of and Follow resolve references and leave a view on an imported
 * object, a parsed node or an engine object; a number taken from a compact run is held in the view
 * itself. Accessors answer a wrong type with a fallback or an empty result, so lookups can be
 * chained without checks. On top of this, FilterChain turns the filter entries into decoder steps
 * with bounded parameters, and ReadDecodedData runs them over the stream's data.
 */
#include "tarvoni/document/imported_value.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/drv_decode_params.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"
#include "image/jbig2/jbig2_filter.h"
#include "tarvoni/document/imported_source.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

namespace {

// References to values that refer to values again end here.
constexpr int kMaxFollow = 16;
// Filter chains longer than this are not data but an attack.
constexpr std::uint32_t kMaxFilters = 16;

// Lengths are compared before the bytes, so "/F" does not match "/Filter". Keys include the slash.
bool KeyIs(const CPDFParsedObj* node, const char* key) {
  const std::size_t n = std::strlen(key);
  return node->Key && node->KeyLength() == n && std::memcmp(node->Key, key, n) == 0;
}

struct TFilterName {
  const char* Name;
  std::uint32_t Code;
};
// Long and short names share one code. "/Crypt" is absent because FilterChain deals with it
// separately.
constexpr TFilterName kFilterNames[] = {
    {"/ASCII85Decode", DOCDRV::dfASCII85Decode}, {"/A85", DOCDRV::dfASCII85Decode},
    {"/ASCIIHexDecode", DOCDRV::dfASCIIHexDecode}, {"/AHx", DOCDRV::dfASCIIHexDecode},
    {"/CCITTFaxDecode", DOCDRV::dfCCITTFaxDecode}, {"/CCF", DOCDRV::dfCCITTFaxDecode},
    {"/DCTDecode", DOCDRV::dfDCTDecode},           {"/DCT", DOCDRV::dfDCTDecode},
    {"/FlateDecode", DOCDRV::dfFlateDecode},       {"/Fl", DOCDRV::dfFlateDecode},
    {"/JBIG2Decode", DOCDRV::dfJBIG2Decode},       {"/JPXDecode", DOCDRV::dfJPXDecode},
    {"/LZWDecode", DOCDRV::dfLZWDecode},           {"/LZW", DOCDRV::dfLZWDecode},
    {"/RunLengthDecode", DOCDRV::dfRunLengthDecode}, {"/RL", DOCDRV::dfRunLengthDecode},
};

// The negated test also catches NaN, which becomes the lower bound. Values in range lose their
// fraction; for Predictor with bounds 1 and 15, 0 gives 1, 12.7 gives 12 and 99 gives 15.
std::int32_t Clamped(double v, double low, double high) {
  if (!(v >= low)) return static_cast<std::int32_t>(low);
  if (v > high) return static_cast<std::int32_t>(high);
  return static_cast<std::int32_t>(v);
}

// Builds the parameters for one filter, or returns null for a filter that takes none here. Without
// a dictionary the object keeps the defaults of its class; with one, missing keys take the
// fallbacks given below. File values are clamped before a decoder sees them. The result is a raw
// pointer from new that the caller has to hand on.
DOCDRV::CBaseDecodeParams* ParamsFor(std::uint32_t code, const CImportedValue& p) {
  if (code == DOCDRV::dfFlateDecode || code == DOCDRV::dfLZWDecode) {
    auto* f = new DOCDRV::CFlateDecodeParams();
    if (!p.IsDict()) return f;
    f->BitsPerComponent = Clamped(p.Get("/BitsPerComponent").Number(8), 1, 16);
    f->Colors = Clamped(p.Get("/Colors").Number(1), 1, 32);
    f->Columns = Clamped(p.Get("/Columns").Number(1), 1, 1e8);
    f->EarlyChange = Clamped(p.Get("/EarlyChange").Number(1), 0, 1);
    f->Predictor = Clamped(p.Get("/Predictor").Number(1), 1, 15);
    return f;
  }
  if (code == DOCDRV::dfCCITTFaxDecode) {
    auto* c = new DOCDRV::CCCITTDecodeParams();
    if (!p.IsDict()) return c;
    c->K = Clamped(p.Get("/K").Number(0), -1e8, 1e8);
    c->Columns = Clamped(p.Get("/Columns").Number(1728), 1, 1e8);
    c->Rows = Clamped(p.Get("/Rows").Number(0), 0, 1e8);
    c->BlackIs1 = p.Get("/BlackIs1").Bool(false) ? 1 : 0;
    c->EncodedByteAlign = p.Get("/EncodedByteAlign").Bool(false) ? 1 : 0;
    c->EndOfBlock = p.Get("/EndOfBlock").Bool(true) ? 1 : 0;
    c->EndOfLine = p.Get("/EndOfLine").Bool(false) ? 1 : 0;
    c->DamagedRowsBeforeError = Clamped(p.Get("/DamagedRowsBeforeError").Number(0), 0, 1e8);
    return c;
  }
  if (code == DOCDRV::dfDCTDecode) {
    auto* d = new DOCDRV::CDCTDecodeParams();
    if (p.IsDict()) d->ColorTransform = Clamped(p.Get("/ColorTransform").Number(d->ColorTransform), -1, 1);
    return d;
  }
  if (code == DOCDRV::dfJBIG2Decode) {
    // The symbol dictionaries and tables pages share stand in the globals
    // stream: without them the page decodes to nothing.
    std::unique_ptr<DOCDRV::CJBIG2DecodeParams> j(new DOCDRV::CJBIG2DecodeParams());
    // A globals stream that is itself JBIG2 data with globals (a loop of
    // streams) is not followed.
    static thread_local int nesting = 0;
    std::vector<std::uint8_t> globals;
    struct TLevel {
      TLevel() { ++nesting; }
      ~TLevel() { --nesting; }
    } level;
    // DecodedData can come back into this function through FilterChain. Only the outermost call,
    // with nesting at 1, reads globals; a JBIG2 globals stream met on the way sees 2 and gets
    // none, which ends a loop. The guard lowers the count on every exit, exceptions included.
    const bool read = nesting == 1 && p.IsDict() && p.Get("/JBIG2Globals").DecodedData(globals);
    if (read && !globals.empty()) {
      try {
        DOCDRV::SetJBIG2Globals(*j, globals.data(), globals.size(), nullptr);
      } catch (const DOCDRV::CDrvException&) {
        // Damaged globals: the page decodes without them.
      }
    }
    return j.release();
  }
  return nullptr;
}

} // namespace

namespace {
// The imported value of an engine object: an object copied as it was, or
// the source dictionary an engine object keeps.
const CPDFImportedObject* ImportedOf(const DOCDRV::CBaseObject* object) {
  // Both casts yield null for a null object, so an unresolved reference needs no test of its own.
  if (const auto* imported = dynamic_cast<const CPDFImportedObject*>(object)) return imported;
  if (const auto* source = dynamic_cast<const IImportedSource*>(object)) return source->ImportedSource();
  return nullptr;
}
} // namespace

CImportedValue CImportedValue::Of(const DOCDRV::CBaseObject* object) {
  CImportedValue v;
  const auto* imported = ImportedOf(object);
  if (!imported) {
    v.m_Engine = object;
    return v;
  }
  // An imported object of kind kValue only wraps a bare value such as an array or number, so the
  // view goes to the node inside and remembers the wrapper as holder.
  if (imported->Kind() == CPDFImportedObject::kValue) return Follow(imported->GetExtraKeys(), 0, imported);
  v.m_Object = imported;
  return v;
}

CImportedValue CImportedValue::Of(const CPDFParsedObj* node) { return Follow(node, 0, nullptr); }

// Depth counts the value objects passed through. Two that refer to each other would never end, so
// beyond kMaxFollow the result is an empty view, the same as for a missing key. The holder changes
// to the object whose node is reached, because marks are kept there.
CImportedValue CImportedValue::Follow(const CPDFParsedObj* node, int depth, const CPDFImportedObject* holder) {
  CImportedValue v;
  if (!node || depth > kMaxFollow) return v;
  if (node->Type() == potReference) {
    const DOCDRV::CBaseObject* target = NodeTarget(node);
    const auto* imported = ImportedOf(target);
    if (!imported) {
      v.m_Engine = target;
      return v;
    }
    if (imported->Kind() == CPDFImportedObject::kValue) return Follow(imported->GetExtraKeys(), depth + 1, imported);
    v.m_Object = imported;
    return v;
  }
  // An explicit null yields the same empty view as an absent key.
  if (node->Type() == potNull) return v;
  v.m_Node = node;
  v.m_Holder = holder;
  return v;
}

bool CImportedValue::IsDict() const noexcept {
  // Of and Follow resolve kValue objects before setting m_Object, so what is left there has a
  // dictionary.
  if (m_Object) return true;
  return m_Node && IsDictLike(m_Node->Type());
}
bool CImportedValue::IsArray() const noexcept {
  if (!m_Node) return false;
  const std::uint32_t t = m_Node->Type();
  // A whole array of numbers may be stored as one compact run, which has its own node types.
  return t == potArray || t == potRealArray || t == potIntArray;
}
bool CImportedValue::IsStream() const noexcept { return m_Object && m_Object->Kind() == CPDFImportedObject::kStream; }
bool CImportedValue::IsNumber() const noexcept {
  return m_IsNumber || (m_Node && (m_Node->Type() == potInteger || m_Node->Type() == potReal));
}

const char* CImportedValue::Name() const noexcept {
  // Returns an empty string instead of null, so IsName can compare without a check.
  if (!m_Node || m_Node->Type() != potName) return "";
  const auto* n = static_cast<const CPDFParsedName*>(m_Node);
  return n->Text ? n->Text : "";
}
bool CImportedValue::IsName(const char* name) const noexcept { return std::strcmp(Name(), name) == 0; }

double CImportedValue::Number(double fallback) const noexcept {
  // An element taken from a compact run has no node of its own, so its number has to be tried
  // before the node.
  if (m_IsNumber) return m_Number;
  if (!m_Node) return fallback;
  if (m_Node->Type() == potInteger) return NodeInt(m_Node);
  if (m_Node->Type() == potReal) return NodeFloat(m_Node);
  return fallback;
}

bool CImportedValue::Bool(bool fallback) const noexcept {
  if (!m_Node || m_Node->Type() != potBool) return fallback;
  return NodeBool(m_Node);
}

const std::uint8_t* CImportedValue::Bytes(std::uint32_t& length) const noexcept {
  length = 0;
  if (!m_Node || m_Node->Type() != potString) return nullptr;
  const auto* s = static_cast<const CPDFParsedString*>(m_Node);
  // The length is zero whenever the pointer is null, so callers may loop over length alone.
  length = s->Data ? s->Length : 0;
  return s->Data;
}

const CPDFParsedObj* CImportedValue::Entries() const noexcept {
  if (m_Object) return m_Object->GetExtraKeys();
  if (m_Node && IsDictLike(m_Node->Type())) return static_cast<const CPDFParsedDict*>(m_Node)->First;
  return nullptr;
}

CImportedValue CImportedValue::Get(const char* key) const {
  // The search is linear and the first match wins when a key occurs twice. Entries gives null for
  // anything that is not a dictionary, so the result is then an empty view.
  for (const CPDFParsedObj* e = Entries(); e; e = e->Next)
    if (KeyIs(e, key)) return Follow(e, 0, Holder());
  return CImportedValue();
}

std::vector<CImportedValue> CImportedValue::Values() const {
  std::vector<CImportedValue> out;
  for (const CPDFParsedObj* e = Entries(); e; e = e->Next) out.push_back(Follow(e, 0, Holder()));
  return out;
}

CImportedValue CImportedValue::Get(const char* key, const char* alias) const {
  CImportedValue v = Get(key);
  // A key that leads to an engine object is there.
  return v.IsNone() && !v.m_Engine ? Get(alias) : v;
}

// Arrays keep runs of numbers as compact nodes, on their own or among the
// elements of an array; both count as one element per number.
std::uint32_t CImportedValue::Count() const noexcept {
  if (!m_Node) return 0;
  std::uint32_t n = 0, run = 0;
  switch (m_Node->Type()) {
    case potArray:
      for (const CPDFParsedObj* e = static_cast<const CPDFParsedArray*>(m_Node)->First; e; e = e->Next) {
        // Each call overwrites run with the length of that node. An array stored as a run of two
        // integers, a name and a run of two reals counts 2 + 1 + 2 = 5.
        if (e->Type() == potRealArray) NodeFloats(e, run), n += run;
        else if (e->Type() == potIntArray) NodeInts(e, run), n += run;
        else ++n;
      }
      return n;
    case potRealArray: NodeFloats(m_Node, n); return n;
    case potIntArray: NodeInts(m_Node, n); return n;
    default: return 0;
  }
}

namespace {
// Element i of a compact run, when i falls inside it.
bool RunElement(const CPDFParsedObj* run, std::uint32_t& index, double& value) {
  std::uint32_t n = 0;
  if (run->Type() == potRealArray) {
    const float* f = NodeFloats(run, n);
    if (index < n) return value = f[index], true;
  } else {
    const std::int32_t* v = NodeInts(run, n);
    if (index < n) return value = v[index], true;
  }
  index -= n;
  return false;
}
} // namespace

CImportedValue CImportedValue::At(std::uint32_t index) const {
  CImportedValue v;
  if (!m_Node) return v;
  const std::uint32_t type = m_Node->Type();
  if (type == potRealArray || type == potIntArray) {
    if (RunElement(m_Node, index, v.m_Number)) v.m_IsNumber = true;
    return v;
  }
  if (type != potArray) return v;
  // Walks the elements while index counts down. For index 3 in a run of two, a name and a run of
  // two, the first run leaves 1, the name leaves 0, and the second run delivers its first number.
  for (const CPDFParsedObj* e = static_cast<const CPDFParsedArray*>(m_Node)->First; e; e = e->Next) {
    if (e->Type() == potRealArray || e->Type() == potIntArray) {
      if (RunElement(e, index, v.m_Number)) {
        v.m_IsNumber = true;
        return v;
      }
      continue;
    }
    if (index == 0) return Follow(e, 0, Holder());
    --index;
  }
  return v;
}

std::vector<float> CImportedValue::Numbers(std::uint32_t max) const {
  std::vector<float> out;
  const std::uint32_t n = Count();
  // Elements that are not numbers become 0 instead of being dropped, so the others keep their
  // positions. Each At starts from the front again, which makes max the limit on the work for long
  // arrays.
  for (std::uint32_t i = 0; i < n && i < max; ++i) out.push_back(static_cast<float>(At(i).Number(0)));
  return out;
}

const CPDFImportedObject* CImportedValue::Stream() const noexcept { return IsStream() ? m_Object : nullptr; }

void CImportedValue::MarkUnpaintable() const {
  // The mark is stored with the holder under the address from Identity, not in this view, so
  // another view of the same value finds it. Without a holder nothing is recorded and
  // IsUnpaintable answers false.
  if (const CPDFImportedObject* holder = Holder()) holder->MarkUnpaintable(Identity());
}

bool CImportedValue::IsUnpaintable() const noexcept {
  const CPDFImportedObject* holder = Holder();
  return holder && holder->IsUnpaintable(Identity());
}

const void* CImportedValue::Identity() const noexcept {
  return m_Object ? static_cast<const void*>(m_Object) : static_cast<const void*>(m_Node);
}

bool CImportedValue::IsFilterName(const char* name) noexcept { return FilterCode(name) != 0; }

std::uint32_t CImportedValue::FilterCode(const char* name) noexcept {
  for (const TFilterName& f : kFilterNames)
    if (name && std::strcmp(name, f.Name) == 0) return f.Code;
  // Zero stands for an unknown name, which is what IsFilterName tests.
  return 0;
}

// Fills chain in the order in which the filters are to be undone. On false it may already hold the
// entries before the unknown one, so the caller must not use it.
bool CImportedValue::FilterChain(DOCDRV::CFilterList& chain) const {
  const CImportedValue filter = Get("/Filter", "/F");
  const CImportedValue parms = Get("/DecodeParms", "/DP");
  auto add = [&](const CImportedValue& name, const CImportedValue& p) {
    // Reading the data undid the encryption a crypt filter stands for (an
    // Identity one stands for none), so the entry adds no step.
    if (name.IsName("/Crypt")) return true;
    for (const TFilterName& f : kFilterNames) {
      if (name.IsName(f.Name)) {
        chain.Append(f.Code, ParamsFor(f.Code, p));
        return true;
      }
    }
    return false;
  };
  // No filter is a valid case: the chain stays empty and the data is taken as stored.
  if (filter.IsNone()) return true;
  // A single name may still come with its parameters in an array; the first element is then used.
  if (!filter.IsArray()) return add(filter, parms.IsArray() ? parms.At(0) : parms);
  const std::uint32_t n = filter.Count();
  if (n > kMaxFilters) return false;
  // Names and parameters pair up by position, counting skipped "/Crypt" entries too: in [/Crypt
  // /FlateDecode] the Flate step takes parameter element 1. A lone dictionary beside an array of
  // filters goes to the first filter only.
  for (std::uint32_t i = 0; i < n; ++i)
    if (!add(filter.At(i), parms.IsArray() ? parms.At(i) : (i == 0 ? parms : CImportedValue()))) return false;
  return true;
}

// stagesLeftOut removes steps from the end of the chain, so a caller can get data still packed by
// its last filter: with [/ASCII85Decode /DCTDecode] and 1, only the text encoding is undone and
// JPEG data remains. Asking for more stages than the chain has is an error.
std::int32_t CImportedValue::ReadDecodedData(std::vector<std::uint8_t>& out, std::size_t stagesLeftOut) const {
  out.clear();
  const CPDFImportedObject* stream = Stream();
  if (!stream) return DOCDRV::E_UNKNOWN_ERROR;
  const std::vector<std::uint8_t>& raw = stream->Data();
  DOCDRV::CComprStream encoded(128);
  if (!FilterChain(encoded.Filters())) return DOCDRV::ERR_UNSUPPORTED_FILTER;
  for (; stagesLeftOut > 0; --stagesLeftOut) {
    DOCDRV::TFilterEntry* last = encoded.Filters().Head();
    if (!last) return DOCDRV::E_UNKNOWN_ERROR;
    while (last->Next) last = last->Next;
    encoded.Filters().Remove(last);
  }
  // Tested after the chain, so an unsupported filter is reported even for a stream without data.
  if (raw.empty()) return 0;
  encoded.AttachBuffer(const_cast<std::uint8_t*>(raw.data()), static_cast<std::uint32_t>(raw.size()));
  DOCDRV::CStream decoded(4096);
  try {
    if (encoded.Filters().IsEmpty()) {
      out = raw;
      return 0;
    }
    const std::int32_t rc = encoded.DecompressTo(decoded, static_cast<std::uint32_t>(raw.size()));
    if (rc < 0) return rc;
  } catch (const DOCDRV::CDrvException& e) {
    // Callers recognize failure by a negative code, so an exception carrying any other value is
    // mapped to one.
    return e.Code() < 0 ? e.Code() : DOCDRV::E_UNKNOWN_ERROR;
  }
  const std::uint8_t* data = decoded.GetBuffer(0);
  // out is filled only after decoding succeeded; on an error it stays empty rather than holding
  // part of the data. A decoder that produced no buffer counts as success with empty data.
  if (data) out.assign(data, data + decoded.GetSize());
  return 0;
}

} // namespace Tarvoni
