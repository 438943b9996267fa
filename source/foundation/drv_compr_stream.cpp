/*
 * Keeps stream data together with the list of filters that encode it, and decodes, recompresses
 * and joins such streams. The bytes live in one of three places: the memory buffer, a spill store,
 * or an input file described by a source record; methods that need them in memory load them first.
 * DecodeFilterStep undoes one filter, and the decompressing methods run it along the list from the
 * head, passing on a buffer and a flag that tells who frees it. WriteFilterArray writes the list
 * as PDF dictionary entries and leaves out the steps that recompression has already undone.
 */
#include "foundation/drv_compr_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "foundation/drv_spill_file.h"
#include "foundation/drv_stream_decrypter.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_stream_filters.h"

namespace DOCDRV {

// --- decode parameters ------------------------------------------------------

CJBIG2DecodeParams::~CJBIG2DecodeParams() {
  for (std::int32_t i = 0; i < NumSegments; ++i) delete Segments[i];
  // The segments are deleted one by one, but the array comes from realloc and needs free.
  std::free(Segments);
}

void CJBIG2DecodeParams::AddSegment(IJBIG2Segment* segment) {
  auto* grown = static_cast<IJBIG2Segment**>(
      std::realloc(Segments, sizeof(IJBIG2Segment*) * (static_cast<std::size_t>(NumSegments) + 1)));
  // The segment belongs to this object from the call on, even when it fails, so it is deleted
  // before the throw. The old array is still valid after a failed realloc and stays in Segments
  // for the destructor.
  if (!grown) {
    delete segment;
    throw CDrvException(E_OUT_OF_MEMORY);
  }
  Segments = grown;
  Segments[NumSegments++] = segment;
}

// --- filter chain -----------------------------------------------------------

namespace {

void DeleteEntry(TFilterEntry* e) {
  delete e->Params;
  // Name comes from malloc in NewEntry, while the entry and its parameters come from new.
  std::free(e->Name);
  delete e;
}

// Takes over params whatever happens: each failure path deletes them before throwing, so a caller
// must not free them after an exception.
TFilterEntry* NewEntry(std::uint32_t code, CBaseDecodeParams* params, const char* name) {
  auto* e = new (std::nothrow) TFilterEntry;
  if (!e) {
    delete params;
    throw CDrvException(E_OUT_OF_MEMORY);
  }
  e->Code = code;
  e->Params = params;
  if (name) {
    std::size_t n = std::strlen(name);
    bool slash = name[0] == '/';
    // The stored name has exactly one leading slash, which WriteFilterArray relies on when it
    // skips the first character. "Foo" (n = 3) and "/Foo" (n = 4) both take 5 bytes: the slash,
    // three letters and the terminating 0.
    e->Name = static_cast<char*>(std::malloc(n + (slash ? 1 : 2)));
    if (!e->Name) {
      DeleteEntry(e);
      throw CDrvException(E_OUT_OF_MEMORY);
    }
    e->Name[0] = '/';
    std::memcpy(e->Name + 1, name + (slash ? 1 : 0), n - (slash ? 1 : 0) + 1);
  }
  return e;
}

bool IsAsciiCode(std::uint32_t code) { return code == dfASCII85Decode || code == dfASCIIHexDecode; }

// The first entry after e with a code other than 0.
const TFilterEntry* NextCoded(const TFilterEntry* e) {
  for (e = e->Next; e && e->Code == dfNone;) e = e->Next;
  return e;
}

// Whether WriteFilterArray writes this entry.
bool IsWritten(const TFilterEntry* e, bool hasSource) {
  // Without a source the list matches the bytes, because RecompressImpl removes each entry it
  // undoes. With a source the list is kept whole for the encoded bytes in the file, so the undone
  // steps must be recognised here. These cases repeat the rules of RecompressFilters and have to
  // change together with them.
  if (!hasSource) return true;
  const TFilterEntry* next = NextCoded(e);
  switch (e->Code) {
    case dfASCII85Decode:
    case dfASCIIHexDecode:
      return false;
    case dfFlateDecode:
    case dfRunLengthDecode:
      // Flate followed by ASCII85 counts as undone and is not written; Flate alone or before DCT
      // is still in the data and is written.
      return !(next && IsAsciiCode(next->Code));
    case dfLZWDecode:
      return next == nullptr;
    default:
      return true;
  }
}

} // namespace

TFilterEntry* CFilterList::Append(std::uint32_t code, CBaseDecodeParams* params, const char* name) {
  TFilterEntry* e = NewEntry(code, params, name);
  if (m_Tail) m_Tail->Next = e;
  else m_Head = e;
  m_Tail = e;
  return e;
}

TFilterEntry* CFilterList::PushFront(std::uint32_t code, CBaseDecodeParams* params) {
  TFilterEntry* e = NewEntry(code, params, nullptr);
  e->Next = m_Head;
  m_Head = e;
  if (!m_Tail) m_Tail = e;
  return e;
}

// Returns the entry after the removed one, so that a loop can go on from there without touching
// freed memory. The entry is searched by address; one that is not in the list gives null and
// changes nothing.
TFilterEntry* CFilterList::Remove(TFilterEntry* entry) {
  TFilterEntry* before = nullptr;
  TFilterEntry* e = m_Head;
  while (e && e != entry) {
    before = e;
    e = e->Next;
  }
  if (!e) return nullptr;
  TFilterEntry* next = e->Next;
  if (before) before->Next = next;
  else m_Head = next;
  // When the last entry goes, the tail falls back to its predecessor, or to null for an emptied
  // list. Otherwise the next Append would write through a freed entry.
  if (m_Tail == e) m_Tail = before;
  DeleteEntry(e);
  return next;
}

void CFilterList::Clear() {
  while (m_Head) {
    TFilterEntry* next = m_Head->Next;
    DeleteEntry(m_Head);
    m_Head = next;
  }
  m_Tail = nullptr;
}

bool CFilterList::HasFilter(std::uint32_t code) const {
  for (const TFilterEntry* e = m_Head; e; e = e->Next)
    if (e->Code == code) return true;
  return false;
}

bool CFilterList::HasJBIG2Globals() const {
  // JBIG2 parameters carry the global segments, so an entry without parameters does not count.
  for (const TFilterEntry* e = m_Head; e; e = e->Next)
    if (e->Code == dfJBIG2Decode && e->Params) return true;
  return false;
}

bool CFilterList::HasNamedFilter() const { return HasFilter(dfNamed); }

bool CFilterList::IsRunLengthOnly() const {
  if (!m_Head) return false;
  for (const TFilterEntry* e = m_Head; e; e = e->Next)
    if (e->Code != dfRunLengthDecode) return false;
  return true;
}

std::int32_t CFilterList::CountFilters(bool afterDecoding) const {
  std::int32_t n = 0;
  for (const TFilterEntry* e = m_Head; e; e = e->Next) {
    // Before decoding, every entry but the placeholders counts. After decoding, the ASCII and
    // run-length filters are taken as undone, and Flate or LZW counts just as the last coded
    // filter. ASCII85, Flate, DCT gives 3 before and 1 after. This differs from CountFilterNames,
    // which gives 2 for that list with a source, since it keeps a Flate that stands before DCT.
    if (!afterDecoding) {
      if (e->Code != dfNone) ++n;
      continue;
    }
    switch (e->Code) {
      case dfNone: case dfASCII85Decode: case dfASCIIHexDecode: case dfRunLengthDecode:
        break;
      case dfFlateDecode: case dfLZWDecode:
        if (!NextCoded(e)) ++n;
        break;
      default:
        ++n;
    }
  }
  return n;
}

std::int32_t CFilterList::CountFilterNames(bool hasSource) const {
  std::int32_t n = 0;
  for (const TFilterEntry* e = m_Head; e; e = e->Next)
    if (e->Code != dfNone && IsWritten(e, hasSource)) ++n;
  return n;
}

// This query also changes the list: it drops the placeholders. The loop therefore runs to the end
// even after an image filter is found. Run-length counts as an image filter here.
bool CFilterList::HasNoImageFilter() {
  bool none = true;
  for (TFilterEntry* e = m_Head; e;) {
    if (e->Code == dfNone) {
      e = Remove(e);
      continue;
    }
    switch (e->Code) {
      case dfCCITTFaxDecode: case dfDCTDecode: case dfJBIG2Decode: case dfJPXDecode:
      case dfRunLengthDecode:
        none = false;
        break;
      default:
        break;
    }
    e = e->Next;
  }
  return none;
}

bool CFilterList::RemoveNullFilters() {
  bool encoded = false;
  for (TFilterEntry* e = m_Head; e;) {
    if (e->Code == dfNone) {
      e = Remove(e);
      continue;
    }
    // ASCII filters and the crypt filter do not count as encoding, so Compress still deflates data
    // that has nothing else in its list.
    if (!IsAsciiCode(e->Code) && e->Code != dfCrypt) encoded = true;
    e = e->Next;
  }
  return encoded;
}

// --- filter array -------------------------------------------------------------

namespace {

const char* FilterName(std::uint32_t code) {
  // The array is indexed by the filter code, so its order must follow the df constants from dfNone
  // to dfCrypt. dfNamed has no fixed name and is handled by the caller.
  static const char* const names[] = {nullptr,        "/ASCII85Decode", "/ASCIIHexDecode",
                                      "/CCITTFaxDecode", "/DCTDecode",  "/FlateDecode",
                                      "/JBIG2Decode", "/JPXDecode",     "/LZWDecode",
                                      "/RunLengthDecode", "/Crypt"};
  return code <= dfCrypt ? names[code] : nullptr;
}

std::int32_t WriteParams(const CBaseDecodeParams& p, CStream& out) {
  std::int32_t r = 0;
  auto put = [&](std::int32_t v) {
    // Keeps the first write error; later writes still run but cannot replace it.
    if (v < 0 && r >= 0) r = v;
  };
  switch (p.Kind) {
    case CBaseDecodeParams::kFlate: {
      const auto& f = static_cast<const CFlateDecodeParams&>(p);
      put(out.Write("<<", 2));
      // Values equal to the PDF defaults are left out: 8 bits, 1 colour, 1 column, and an
      // EarlyChange of 1. Without a predictor the other values have no meaning and are skipped as
      // a group.
      if (f.Predictor > 1) {
        put(out.Printf("/Predictor %d", f.Predictor));
        if (f.BitsPerComponent != 8) put(out.Printf("/BitsPerComponent %d", f.BitsPerComponent));
        if (f.Colors > 1) put(out.Printf("/Colors %d", f.Colors));
        if (f.Columns > 1) put(out.Printf("/Columns %d", f.Columns));
      }
      if (f.EarlyChange == 0) put(out.Write("/EarlyChange 0", 14));
      put(out.Write(">>", 2));
      break;
    }
    case CBaseDecodeParams::kCCITT: {
      const auto& c = static_cast<const CCCITTDecodeParams&>(p);
      put(out.Write("<<", 2));
      if (c.BlackIs1) put(out.Write("/BlackIs1 true", 14));
      // Zero Columns are left out, and a PDF reader then assumes the default of 1728. EndOfBlock
      // is the one flag here whose default is true, so it is written when false.
      if (c.Columns) put(out.Printf("/Columns %d", c.Columns));
      if (c.DamagedRowsBeforeError) put(out.Printf("/DamagedRowsBeforeError %d", c.DamagedRowsBeforeError));
      if (c.EncodedByteAlign) put(out.Write("/EncodedByteAlign true", 22));
      if (!c.EndOfBlock) put(out.Write("/EndOfBlock false", 17));
      if (c.EndOfLine) put(out.Write("/EndOfLine true", 15));
      if (c.K) put(out.Printf("/K %d", c.K));
      if (c.Rows) put(out.Printf("/Rows %d", c.Rows));
      put(out.Write(">>", 2));
      break;
    }
    case CBaseDecodeParams::kDCT:
      put(out.Printf("<</ColorTransform %d>>", static_cast<const CDCTDecodeParams&>(p).ColorTransform));
      break;
    case CBaseDecodeParams::kJBIG2: {
      const auto& j = static_cast<const CJBIG2DecodeParams&>(p);
      // The parameter dictionary is nothing but a reference to the globals stream, so without one
      // there is nothing valid to write. This throws, unlike write errors, which are returned.
      if (!j.Globals) throw CDrvException(E_UNKNOWN_ERROR);
      const auto* ref = const_cast<CStreamObj*>(j.Globals)->GetObjNumRef();
      put(out.Printf("<</JBIG2Globals %R>>", ref->ObjNum, ref->Generation));
      break;
    }
    default:
      put(out.Write("null", 4));
      break;
  }
  return r;
}

} // namespace

std::int32_t WriteFilterArray(const CFilterList& chain, CStream& out, bool hasSource) {
  std::int32_t n = 0;
  bool needParams = false;
  // A first pass counts the entries, because the count decides between a single object and an
  // array, and tells whether parameters are needed at all. All three loops must skip the same
  // entries, or the parameters would no longer line up with their filters.
  for (const TFilterEntry* e = chain.Head(); e; e = e->Next) {
    if (e->Code == dfNone || !IsWritten(e, hasSource)) continue;
    ++n;
    if (e->Params || e->Code == dfCrypt) needParams = true;
  }
  if (n == 0) return 0;
  std::int32_t r = 0;
  auto put = [&](std::int32_t v) {
    if (v < 0 && r >= 0) r = v;
  };
  put(out.Write(n == 1 ? "/Filter" : "/Filter[", n == 1 ? 7 : 8));
  for (const TFilterEntry* e = chain.Head(); e; e = e->Next) {
    if (e->Code == dfNone || !IsWritten(e, hasSource)) continue;
    if (e->Code == dfNamed) {
      // The stored name starts with a slash already, which is skipped because the format supplies
      // one.
      put(out.Printf("/%n", e->Name ? e->Name + 1 : ""));
    } else if (const char* name = FilterName(e->Code)) {
      put(out.Write(name, static_cast<std::uint32_t>(std::strlen(name))));
    }
  }
  if (n > 1) put(out.Write("]", 1));
  if (!needParams) return r;
  put(out.Write(n == 1 ? "/DecodeParms" : "/DecodeParms[", n == 1 ? 12 : 13));
  bool lastWasNull = false;
  for (const TFilterEntry* e = chain.Head(); e; e = e->Next) {
    if (e->Code == dfNone || !IsWritten(e, hasSource)) continue;
    if (e->Code == dfCrypt) {
      // The crypt filter gets its dictionary from here, not from Params; that is why the first
      // pass asks for parameters whenever it is present.
      put(out.Write("<</Name/StdCF>>", 15));
      lastWasNull = false;
    } else if (e->Params) {
      put(WriteParams(*e->Params, out));
      lastWasNull = false;
    } else {
      // Two nulls in a row need a space, or they would run together as the single token
      // "nullnull". After a bracket or a dictionary no separator is needed.
      put(lastWasNull ? out.Write(" null", 5) : out.Write("null", 4));
      lastWasNull = true;
    }
  }
  if (n > 1) put(out.Write("]", 1));
  return r;
}

// --- decoding ---------------------------------------------------------------

namespace {

// Applies the entry's predictor to a decoded buffer of the step's own.
std::int32_t ApplyPredictor(const TFilterEntry& e, std::uint8_t*& data, std::int32_t length) {
  const CFlateDecodeParams* p = FlateParams(e);
  // Predictors up to 1 mean that the data was not predicted.
  if (!p || length <= 0 || p->Predictor <= 1) return length;
  std::int32_t n = DecodePredictor(data, static_cast<std::uint32_t>(length), p->Predictor,
                                   p->BitsPerComponent, p->Colors, p->Columns);
  if (n < 0) {
    // The caller derives ownership from the pointer, so it is freed and cleared here, and no one
    // frees it again.
    std::free(data);
    data = nullptr;
    return n;
  }
  return n;
}

inline bool IsWhiteForSeparation(std::uint8_t c) {
  return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160;
}

// Damaged data of which the decoder could use nothing is an empty result of
// the step, not a failure: the stream then holds no data, and a document
// with such a stream (a page whose content is garbage) is still written.
inline std::int32_t NothingDecodedIsEmpty(std::int32_t r) { return r == ERR_DECOMPRESS_STREAM ? 0 : r; }

// Entries that stand for no decoding step of the data in memory: a
// placeholder left by a decoder, and the crypt filter. Data with a crypt
// filter is plain here: it is encrypted only when the file is written, and
// data loaded from an input file was decrypted while loading. Failing on
// it as on a filter that cannot be decoded would refuse a stream whose
// data is plain.
inline bool NoDecodingStep(std::uint32_t code) { return code == dfNone || code == dfCrypt; }

} // namespace

// Undoes one filter and puts the result in data. On entry owned tells whether data may be freed by
// the step; on return it tells whether the caller has to free the new data. The result is the new
// length, 0 for data that yields nothing, or a negative error code. Callers skip placeholders and
// the crypt filter beforehand, because the default case would reject them.
std::int32_t DecodeFilterStep(const TFilterEntry& entry, std::uint8_t*& data, std::uint32_t length,
                              bool& owned, bool shrink) {
  std::uint32_t consumed = 0;
  std::int32_t r;
  switch (entry.Code) {
    case dfASCII85Decode:
      r = NothingDecodedIsEmpty(ASCII85DecodeFilter(data, length, owned, consumed, !shrink));
      break;
    case dfASCIIHexDecode:
      // Decoded into a buffer of its own, so that data the step does not own
      // stays as it is; empty hexadecimal data is an empty result.
      r = NothingDecodedIsEmpty(ASCIIHexDecodeFilter(data, length, owned, consumed, !shrink));
      break;
    case dfFlateDecode:
      r = NothingDecodedIsEmpty(FlateDecode(data, length, 0, owned, consumed, !shrink));
      // The predictor was applied before compression, so it is undone after decompression, and
      // just when there is output.
      if (r > 0) r = ApplyPredictor(entry, data, r);
      break;
    case dfLZWDecode: {
      const CFlateDecodeParams* p = FlateParams(entry);
      // Without parameters EarlyChange is 1, the PDF default.
      r = NothingDecodedIsEmpty(LZWDecodeFilter(data, length, p ? p->EarlyChange : 1, owned, consumed, !shrink));
      if (r > 0) r = ApplyPredictor(entry, data, r);
      break;
    }
    case dfRunLengthDecode:
      r = NothingDecodedIsEmpty(RunLengthDecodeFilter(data, length, owned, consumed, !shrink));
      break;
    default:
      // Image filters and named filters end here. An owned buffer is released at once, so the
      // caller can return or throw without cleaning up.
      if (owned) std::free(data);
      data = nullptr;
      owned = false;
      return ERR_UNSUPPORTED_FILTER;
  }
  owned = data != nullptr;
  return r;
}

bool ReopenInputFile(TPDFInputFile& file) {
  if (file.Stream.GetFile()) return true;
  if (TReopenedFiles* list = file.Reopened) {
    bool listed = false;
    // A listed file whose FILE was closed keeps its slot and is opened again below without being
    // added twice.
    for (std::int32_t i = 0; i < list->Count; ++i)
      if (list->Slots[i] == &file) listed = true;
    if (!listed) {
      if (list->Count < 6) {
        list->Slots[list->Count++] = &file;
      } else {
        // Six files keep a FILE at most: the one in the fifth slot gives
        // its FILE up and the slots rotate.
        list->Slots[4]->Stream.CloseFile();
        // With A to F in the slots, opening G closes E and leaves F, A, B, C, D, G. The new file
        // sits in the last slot, so the next rotation does not close it.
        TPDFInputFile* s[6] = {list->Slots[5], list->Slots[0], list->Slots[1],
                               list->Slots[2], list->Slots[3], &file};
        for (int i = 0; i < 6; ++i) list->Slots[i] = s[i];
      }
    }
  }
  // The wide path wins when both are set.
  if (file.PathW) return file.Stream.OpenFileW(file.PathW, "rb");
  if (file.Path) return file.Stream.OpenFile(file.Path, "rb");
  return false;
}

// --- the compressing stream -------------------------------------------------

CComprStream::~CComprStream() {
  std::free(m_Checksum);
  ReleaseSource();
}

// The stream takes over the record and deletes it in ReleaseSource; the input file that it points
// to is closed but not deleted.
void CComprStream::SetSource(TStreamSource* source) {
  ReleaseSource();
  m_Source = source;
}

void CComprStream::ReleaseSource() {
  if (!m_Source) return;
  if (m_Source->File) m_Source->File->Stream.Close();
  delete m_Source;
  m_Source = nullptr;
}

void CComprStream::Close() {
  // The stream merely refers to the spill store, so the pointer is dropped and nothing is deleted.
  m_SpillFile = nullptr;
  ReleaseSource();
  m_Filters.Clear();
  CStream::Close();
}

void CComprStream::FreeBuffer() {
  m_SpillFile = nullptr;
  m_Filters.Clear();
  CStream::FreeBuffer();
}

std::uint32_t CComprStream::GetSize() const {
  // Gives the size without loading anything: the bytes in memory first, then those in the spill
  // store, then the encoded size in the input file.
  if (m_Size) return m_Size;
  if (m_SpillFile) return m_SpillSize;
  return m_Source ? m_Source->EncodedSize : 0;
}

void CComprStream::OfferToSpill(CSpillFile& file) {
  // A failed move is ignored here: the data then simply stays in memory.
  if (m_SpillFile || m_Size == 0 || (m_Flags & kBufferNotOwned) || !file.ShouldSpill(m_Size)) return;
  MoveToSpill(file);
}

bool CComprStream::MoveToSpill(CSpillFile& file) {
  if (m_SpillFile || m_Size == 0 || (m_Flags & kBufferNotOwned)) return false;
  const std::int64_t at = file.Put(m_Buffer, m_Size);
  // The buffer is given up in PlaceIn, after the store has accepted the bytes, so a failed write
  // loses nothing. Buffers that the stream does not own are never moved.
  if (at < 0) return false;
  PlaceIn(file, at, m_Size);
  return true;
}

void CComprStream::PlaceIn(CByteStore& store, std::int64_t offset, std::uint32_t size) {
  // The base version is called on purpose: the override would also clear the filters, which still
  // describe the stored bytes.
  CStream::FreeBuffer();
  m_SpillFile = &store;
  m_SpillOffset = offset;
  m_SpillSize = size;
}

std::int32_t CComprStream::LoadSpilled() {
  if (!m_SpillFile) return 0;
  auto* data = static_cast<std::uint8_t*>(std::malloc(m_SpillSize));
  if (!data) return E_OUT_OF_MEMORY;
  const std::int32_t rc = m_SpillFile->Get(m_SpillOffset, data, m_SpillSize);
  // On failure the stream stays spilled, so a later call can try again.
  if (rc < 0) {
    std::free(data);
    return rc;
  }
  m_SpillFile = nullptr;
  AdoptBuffer(&data, m_SpillSize);
  return 0;
}

bool CComprStream::HasSameData(const CComprStream& other) const {
  if (this == &other) return true;
  // False means that equality was not shown, not that the data differ. Streams with a source, with
  // filter parameters or with named filters are never compared further. The filter codes must
  // match too, since equal bytes under different filters decode differently.
  if (m_Source || other.m_Source) return false;
  const TFilterEntry* a = m_Filters.Head();
  const TFilterEntry* b = other.m_Filters.Head();
  for (; a && b; a = a->Next, b = b->Next)
    if (a->Code != b->Code || a->Params || b->Params || a->Name || b->Name) return false;
  if (a || b) return false;
  const std::uint32_t size = GetSize();
  if (size != other.GetSize()) return false;
  if (size == 0) return true;
  const std::uint8_t* x = GetBuffer(0);
  const std::uint8_t* y = other.GetBuffer(0);
  return x && y && std::memcmp(x, y, size) == 0;
}

std::uint8_t* CComprStream::GetBuffer(std::uint32_t offset) const {
  if (m_SpillFile) {
    // Reading the data back changes where it lives, not what it is.
    auto* self = const_cast<CComprStream*>(this);
    const std::int32_t rc = self->LoadSpilled();
    if (rc < 0) {
      self->m_Error = rc;
      return nullptr;
    }
  }
  return CStream::GetBuffer(offset);
}

// This and the following overrides bring spilled data back first, because the base class works on
// the memory buffer. A load error is returned where the result can carry it, as in CopyTo and
// Seek; elsewhere it is kept in m_Error, and Write and Append do both.
void CComprStream::DetachBuffer(std::uint8_t*& buffer, std::uint32_t& size) {
  const std::int32_t rc = LoadSpilled();
  if (rc < 0) m_Error = rc;
  CStream::DetachBuffer(buffer, size);
}

std::uint32_t CComprStream::MoveTo(CStream& target) {
  const std::int32_t rc = LoadSpilled();
  if (rc < 0) m_Error = rc;
  return CStream::MoveTo(target);
}

std::int32_t CComprStream::CopyTo(CStream& target) {
  const std::int32_t rc = LoadSpilled();
  if (rc < 0) return rc;
  return CStream::CopyTo(target);
}

std::uint32_t CComprStream::Read(void* destination, std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) {
    m_Error = rc;
    return 0;
  }
  return CStream::Read(destination, n);
}

void CComprStream::SetPosition(std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) m_Error = rc;
  CStream::SetPosition(n);
}

std::int64_t CComprStream::Seek(std::int64_t offset) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return rc;
  return CStream::Seek(offset);
}

void CComprStream::Truncate(std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) m_Error = rc;
  CStream::Truncate(n);
}

void CComprStream::SetSize(std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) m_Error = rc;
  CStream::SetSize(n);
}

std::int32_t CComprStream::Write(const void* bytes, std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return m_Error = rc;
  return CStream::Write(bytes, n);
}

std::int32_t CComprStream::Append(const void* bytes, std::uint32_t n) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return m_Error = rc;
  return CStream::Append(bytes, n);
}

std::int32_t CComprStream::SetChecksum(const std::uint8_t* checksum16) {
  if (!m_Checksum) {
    m_Checksum = static_cast<std::uint8_t*>(std::calloc(16, 1));
    if (!m_Checksum) return E_OUT_OF_MEMORY;
  }
  // With a null argument a new checksum stays all zero, which reserves the field, and an existing
  // one is left unchanged.
  if (checksum16) std::memcpy(m_Checksum, checksum16, 16);
  return 0;
}

namespace {

// Reads the encoded bytes of a source into a new malloc'd buffer and
// decrypts them; the length or an engine error code.
std::int32_t ReadSource(const TStreamSource& src, CStream* input, std::uint32_t maxBytes,
                        std::uint8_t*& out) {
  out = nullptr;
  if (!src.File) return ERR_OPEN_PROXY;
  CStream* in = input;
  if (!in) {
    // The caller's input stream replaces the file's own one, which is then neither reopened nor
    // moved.
    if (!ReopenInputFile(*src.File)) return ERR_OPEN_PROXY;
    in = &src.File->Stream;
  }
  std::uint32_t n = src.EncodedSize < maxBytes ? src.EncodedSize : maxBytes;
  // malloc(0) may return null, which would look like a lack of memory, so an empty source asks for
  // one byte.
  auto* buf = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
  if (!buf) return E_OUT_OF_MEMORY;
  if (!in->FileSeek(src.Offset)) {
    std::free(buf);
    return ERR_READ_FILE;
  }
  // From here on the number of bytes really read counts, not the size claimed by the source.
  std::uint32_t got = in->FileRead(buf, n);
  // A file shorter than its stream claims keeps what it has.
  if (src.File->Encrypt) {
    std::int32_t r = src.File->Encrypt->DecryptStreamData(buf, got, src.ObjNum, src.Generation);
    if (r < 0) {
      std::free(buf);
      return r;
    }
  }
  out = buf;
  return static_cast<std::int32_t>(got);
}

} // namespace

std::int32_t CComprStream::LoadSourceBytes() {
  // The base version keeps the filters, which are needed to decode the bytes loaded next. The
  // source is kept too; callers release it themselves once the loading has succeeded.
  CStream::FreeBuffer();
  std::uint8_t* data = nullptr;
  std::int32_t n = ReadSource(*m_Source, nullptr, 0xFFFFFFFFu, data);
  if (n < 0) return n;
  AdoptBuffer(&data, static_cast<std::uint32_t>(n));
  m_Position = 0;
  return n;
}

void CComprStream::Decompress() {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) throw CDrvException(rc);
  if (m_Source) {
    std::int32_t r = LoadSourceBytes();
    if (r < 0) throw CDrvException(r);
    ReleaseSource();
  }
  if (!m_Filters.IsEmpty()) {
    if (m_Size == 0) {
      // An empty stream has nothing to decode, and its filters must go, or they would claim an
      // encoding for data written later.
      m_Filters.Clear();
    } else {
      std::uint8_t* data = m_Buffer;
      std::uint32_t length = m_Size;
      // The first step must not free m_Buffer, which the stream still holds. Each later step gets
      // the buffer of the step before it and may free that.
      bool owned = false;
      for (TFilterEntry* e = m_Filters.Head(); e; e = e->Next) {
        if (NoDecodingStep(e->Code)) continue;
        std::int32_t r = DecodeFilterStep(*e, data, length, owned, true);
        if (r < 0) throw CDrvException(r);
        length = static_cast<std::uint32_t>(r);
        if (!data) break; // nothing left to decode
      }
      if (data != m_Buffer) {
        AdoptBuffer(&data, data ? length : 0);
        if (m_Size == 0) CStream::FreeBuffer();
      }
      m_Filters.Clear();
    }
  }
  SetPosition(0);
}

// Appends the decoded data to target and leaves this stream as it is, with its filters and its
// spilled or source data in place. Errors are thrown. A stream of size 0 adds nothing, not even a
// separator.
void CComprStream::DecodeInto(CStream& target, bool separate, CStream* input) {
  if (GetSize() == 0) return;
  std::uint8_t* data;
  std::uint32_t length;
  bool owned;
  if (m_SpillFile) {
    // Data out of memory are read for the decoding and stay where they are.
    data = static_cast<std::uint8_t*>(std::malloc(m_SpillSize));
    if (!data) throw CDrvException(E_OUT_OF_MEMORY);
    if (const std::int32_t rc = m_SpillFile->Get(m_SpillOffset, data, m_SpillSize); rc < 0) {
      std::free(data);
      throw CDrvException(rc);
    }
    length = m_SpillSize;
    owned = true;
  } else if (m_Source) {
    std::int32_t n = ReadSource(*m_Source, input, 0xFFFFFFFFu, data);
    if (n < 0) throw CDrvException(n);
    length = static_cast<std::uint32_t>(n);
    owned = true;
  } else {
    data = m_Buffer;
    length = m_Size;
    owned = false;
  }
  for (TFilterEntry* e = m_Filters.Head(); e && data; e = e->Next) {
    if (NoDecodingStep(e->Code)) continue;
    std::int32_t r = DecodeFilterStep(*e, data, length, owned, false);
    if (r < 0) throw CDrvException(r);
    length = static_cast<std::uint32_t>(r);
  }
  if (!data || length == 0) {
    // Data that decodes to nothing still separates what comes before it
    // from what the next stream appends.
    if (owned) std::free(data);
    data = nullptr;
    owned = false;
    length = 0;
  }
  // An empty target takes over the buffer instead of copying it. The position goes to the end,
  // where the next stream is to continue.
  if (owned && target.GetSize() == 0) {
    target.AdoptBuffer(&data, length);
    target.SetPosition(length);
    return;
  }
  // The newline keeps tokens apart: a stream ending in "1" followed by one starting with "0 l"
  // would otherwise read as "10 l".
  if (separate && target.GetSize() != 0 && !IsWhiteForSeparation(target.LastByte())) {
    std::int32_t r = target.Append("\n", 1);
    if (r < 0) {
      if (owned) std::free(data);
      throw CDrvException(r);
    }
  }
  if (length == 0) return;
  std::int32_t r = target.Append(data, length);
  if (owned) std::free(data);
  if (r < 0) throw CDrvException(r);
}

// Decodes into target without changing the filters or the source, and returns errors as codes
// where DecodeInto throws. maxEncoded limits the encoded bytes that are read, not the decoded
// length, so a small limit can still give a large result.
std::int32_t CComprStream::DecompressTo(CStream& target, std::uint32_t maxEncoded) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return rc;
  try {
    std::uint8_t* data;
    std::uint32_t length;
    bool owned;
    if (m_Source) {
      std::int32_t n = ReadSource(*m_Source, nullptr, maxEncoded, data);
      if (n < 0) return n;
      length = static_cast<std::uint32_t>(n);
      owned = true;
    } else {
      data = m_Buffer;
      length = m_Size < maxEncoded ? m_Size : maxEncoded;
      owned = false;
    }
    for (TFilterEntry* e = m_Filters.Head(); e && data; e = e->Next) {
      if (NoDecodingStep(e->Code)) continue;
      std::int32_t r = DecodeFilterStep(*e, data, length, owned, false);
      if (r < 0) return r;
      length = static_cast<std::uint32_t>(r);
    }
    // A buffer made here is handed over; the stream's own buffer is attached instead, because this
    // stream goes on holding it.
    if (owned) target.AdoptBuffer(&data, length);
    else target.AttachBuffer(data, data ? length : 0);
    target.SetPosition(0);
    return static_cast<std::int32_t>(length);
  } catch (const CDrvException& e) {
    return e.Code();
  } catch (...) {
    return E_UNKNOWN_ERROR;
  }
}

std::int32_t CComprStream::Compress(std::int32_t levelIndex, bool shrink) {
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return rc;
  if (levelIndex == 0) {
    if (shrink) ShrinkToFit();
    return static_cast<std::int32_t>(m_Size);
  }
  // Data that is already encoded is left alone, except for pure run-length data, which gets Flate
  // on top. The call comes first because it also removes the placeholders, which IsRunLengthOnly
  // would count as foreign filters.
  if (m_Filters.RemoveNullFilters() && !m_Filters.IsRunLengthOnly())
    return static_cast<std::int32_t>(m_Size);
  if (m_Size == 0) return 0;
  if (m_Error) return m_Error;
  std::uint8_t* out = nullptr;
  std::uint32_t produced = 0;
  std::uint32_t capacity = 0;
  const std::int32_t rc = FlateCompressBuffer(m_Buffer, m_Size, levelIndex, &out, &produced, &capacity);
  if (rc < 0) return rc;
  AdoptBuffer(&out, produced);
  // The compressor's buffer can be larger than its output, and AdoptBuffer was told the output
  // size alone. ShrinkToFit needs the real capacity.
  m_Capacity = capacity;
  if (shrink) ShrinkToFit();
  // A PDF reader undoes filters from first to last, so the encoding added last must stand first.
  m_Filters.PushFront(dfFlateDecode);
  return static_cast<std::int32_t>(m_Size);
}

// Undoes filters from the head as far as the rules allow, then compresses the plain result. The
// first filter that has to stay ends the work with kStillEncoded set. With all set, Flate and
// run-length are also undone in front of filters that are not ASCII ones: Flate, DCT loses its
// Flate, while without all it stays as it is.
std::int32_t CComprStream::RecompressImpl(std::int32_t levelIndex, bool releaseSource, bool all) {
  if (GetSize() == 0) return 0;
  if (const std::int32_t rc = LoadSpilled(); rc < 0) return rc;
  if (m_Source) {
    std::int32_t r = LoadSourceBytes();
    if (r < 0) return r;
    if (releaseSource) ReleaseSource();
  }
  std::int32_t remaining = m_Filters.CountFilters(false);
  std::int32_t index = 0;
  for (TFilterEntry* e = m_Filters.Head(); e;) {
    if (e->Code == dfNone) {
      e = e->Next;
      continue;
    }
    // n is the number of coded filters after this one. The total is taken once before the loop, so
    // removing entries does not disturb it. For ASCII85, Flate the first step has n = 1 and is
    // undone; Flate has n = 0 and stays, which saves compressing it again.
    std::int32_t n = remaining - 1 - index++;
    const TFilterEntry* next = NextCoded(e);
    bool nextIsAscii = !next || IsAsciiCode(next->Code);
    bool decode;
    switch (e->Code) {
      case dfASCII85Decode: case dfASCIIHexDecode:
        decode = true;
        break;
      case dfFlateDecode:
        decode = all ? n != 0 : (n > 0 && nextIsAscii);
        break;
      case dfLZWDecode:
        decode = n != 0;
        break;
      case dfRunLengthDecode:
        decode = all ? true : (n > 0 && nextIsAscii);
        break;
      default:
        decode = false;
    }
    if (!decode) {
      m_Flags |= kStillEncoded;
      return 0;
    }
    std::uint8_t* data = m_Buffer;
    bool owned = false;
    std::int32_t r = DecodeFilterStep(*e, data, m_Size, owned, true);
    // An empty result and an error both leave the stream without data and filters; the return
    // value, 0 or negative, tells them apart.
    if (r <= 0) {
      if (owned) std::free(data);
      CStream::FreeBuffer();
      m_Filters.Clear();
      return r;
    }
    if (data != m_Buffer) AdoptBuffer(&data, static_cast<std::uint32_t>(r));
    m_Position = 0;
    // A kept source still holds the fully encoded bytes, so the list must go on describing them.
    // IsWritten then hides the undone steps.
    if (!m_Source) e = m_Filters.Remove(e);
    else e = e->Next;
  }
  m_Flags &= ~kStillEncoded;
  if (levelIndex != 0) {
    std::int32_t r = Compress(levelIndex, true);
    return r < 0 ? r : 0;
  }
  return 0;
}

std::int32_t CComprStream::RecompressFilters(std::int32_t levelIndex, bool releaseSource) {
  return RecompressImpl(levelIndex, releaseSource, false);
}

std::int32_t CComprStream::Recompress(std::int32_t levelIndex, bool releaseSource) {
  return RecompressImpl(levelIndex, releaseSource, true);
}

// --- joining content streams --------------------------------------------------

void JoinStreams(CStreamObj* first, CStream& target) {
  target.FreeBuffer();
  std::uint64_t estimate = 0, raw = 0;
  bool any = false;
  for (CStreamObj* s = first; s; s = s->Next) {
    any = true;
    std::uint64_t size = s->GetSize();
    raw += size;
    // Data loaded from a kept source can be decoded although its list still names the filters, so
    // the flag decides there. For other streams the list itself tells.
    bool encoded = s->GetSource() && s->GetBuffer(0) ? (s->GetStreamFlags() & CStream::kStillEncoded) != 0
                                                     : s->RemoveNullFilters();
    if (!encoded) {
      estimate += size;
      continue;
    }
    // Guesses the decoded size, with a higher factor for larger streams. Encoded streams of 20000
    // and 2000 bytes and a plain one of 300 give 200000 + 10000 + 300 = 210300.
    std::uint64_t factor = size > 16384 ? 10 : size > 8192 ? 8 : size > 6144 ? 7 : size > 1024 ? 5
                           : size > 256 ? 3 : 2;
    estimate += size * factor;
  }
  if (!any) return;
  // A very large guess is replaced by twice the stored size, and if even that passes 2 GiB the
  // join is refused before anything is allocated.
  if (estimate > 0x1FB00000ull) {
    estimate = 2 * raw;
    if (estimate > 0x80000000ull) throw CDrvException(E_OUT_OF_MEMORY);
  }
  // The whole estimate is the first growth step, so that the target can hold the joined data
  // without repeated reallocation. Once that capacity is reached, growth drops to 4096 bytes, as
  // another step of the full size would waste memory.
  target.SetGrowBy(static_cast<std::uint32_t>(estimate ? estimate : 128));
  for (CStreamObj* s = first; s; s = s->Next) {
    if (s->GetSize() == 0) continue;
    s->DecodeInto(target, true, nullptr);
    if (target.GetCapacity() >= estimate) target.SetGrowBy(4096);
  }
}

} // namespace DOCDRV
