#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_stream.h"

namespace DOCDRV {

class IStreamDecrypter;
class CSpillFile;
class CByteStore;

// One entry of a filter chain.
struct TFilterEntry {
  std::uint32_t Code = dfNone;
  char* Name = nullptr; // "/" and the name, heap, for dfNamed only
  TFilterEntry* Next = nullptr;
  CBaseDecodeParams* Params = nullptr; // owned, may be null
};

// The entry's Flate/LZW parameters, or null for other filters.
inline const CFlateDecodeParams* FlateParams(const TFilterEntry& e) {
  return e.Params && e.Params->Kind == CBaseDecodeParams::kFlate
             ? static_cast<const CFlateDecodeParams*>(e.Params)
             : nullptr;
}

// The filter chain of a stream, in decoding order (the head is undone first).
class CFilterList {
 public:
  CFilterList() = default;
  CFilterList(const CFilterList&) = delete;
  CFilterList& operator=(const CFilterList&) = delete;
  ~CFilterList() { Clear(); }

  TFilterEntry* Head() const { return m_Head; }
  bool IsEmpty() const { return m_Head == nullptr; }
  // Adds an entry (taking the parameters and a copy of the name).
  TFilterEntry* Append(std::uint32_t code, CBaseDecodeParams* params = nullptr, const char* name = nullptr);
  TFilterEntry* PushFront(std::uint32_t code, CBaseDecodeParams* params = nullptr);
  // Unlinks and deletes the entry; returns the entry after it.
  TFilterEntry* Remove(TFilterEntry* entry);
  void Clear();

  bool HasFilter(std::uint32_t code) const;
  bool HasJBIG2Globals() const;
  bool HasNamedFilter() const;
  bool IsRunLengthOnly() const;
  // afterDecoding false: entries with a code other than 0; true: the entries
  // that Recompress leaves.
  std::int32_t CountFilters(bool afterDecoding) const;
  // The number of filter names WriteFilterArray writes.
  std::int32_t CountFilterNames(bool hasSource) const;
  // Removes the code-0 entries; false when an image filter (CCITT, DCT,
  // JBIG2, JPX, RunLength) remains.
  bool HasNoImageFilter();
  // Removes the code-0 entries; true when an entry other than ASCII85,
  // ASCIIHex and Crypt remains (the data is truly encoded).
  bool RemoveNullFilters();

 private:
  TFilterEntry* m_Head = nullptr;
  TFilterEntry* m_Tail = nullptr;
};

// The document's list of reopened input files: at most six keep a FILE.
struct TReopenedFiles {
  std::int32_t Count = 0;
  struct TPDFInputFile* Slots[6] = {};
};

// One input PDF file opened for import.
struct TPDFInputFile {
  CStream Stream;                     // the file's byte stream (on a FILE)
  char* Path = nullptr;               // 8-bit path, or null
  std::uint16_t* PathW = nullptr;     // UTF-16 path, or null
  const IStreamDecrypter* Encrypt = nullptr;  // decryption of its streams, or null
  TPDFInputFile* Next = nullptr;
  void* Parser = nullptr;             // the importer's parser of the file
  TReopenedFiles* Reopened = nullptr; // the document's list
};

// Where the still-encoded bytes of an imported stream lie.
struct TStreamSource {
  std::int32_t ObjNum = 0;
  std::int32_t Generation = 0;
  std::int64_t Offset = 0;
  TPDFInputFile* File = nullptr;
  std::uint32_t EncodedSize = 0;
};

// True when the file's stream has a FILE afterwards (reopened when needed).
bool ReopenInputFile(TPDFInputFile& file);

// A memory stream with a filter chain that tells how its bytes are encoded,
// and optionally the place of the still-encoded bytes in an input file.
class CComprStream : public CStream {
 public:
  explicit CComprStream(std::uint32_t growBy = 0) noexcept : CStream(growBy) {}
  ~CComprStream() override;

  void Close() override;
  void FreeBuffer() override;
  // The buffer size, else the size of the spilled data, else the encoded
  // size of the source, else 0.
  std::uint32_t GetSize() const override;
  // Spilled data is read back first (a failure leaves the stream's error set
  // and the buffer empty).
  std::uint8_t* GetBuffer(std::uint32_t offset) const override;
  void DetachBuffer(std::uint8_t*& buffer, std::uint32_t& size) override;
  std::uint32_t MoveTo(CStream& target) override;
  std::int32_t CopyTo(CStream& target) override;
  // Reading, moving in and changing the data bring data out of memory back
  // first: they act on the whole data, never on an empty buffer beside it.
  std::uint32_t Read(void* destination, std::uint32_t n) override;
  void SetPosition(std::uint32_t n) override;
  std::int64_t Seek(std::int64_t offset) override;
  void Truncate(std::uint32_t n) override;
  void SetSize(std::uint32_t n) override;
  std::int32_t Write(const void* bytes, std::uint32_t n) override;
  std::int32_t Append(const void* bytes, std::uint32_t n) override;

  // Writes the data (which keeps its filter chain) to the spill file when the
  // file's budget is used up and frees the buffer; the data comes back when it
  // is read or decoded. Data the file cannot take stays in memory.
  void OfferToSpill(CSpillFile& file);
  // Writes the data to the spill file whatever its budget says (the caller
  // counted it); false when the file cannot take it and it stays in memory.
  bool MoveToSpill(CSpillFile& file);
  // Frees the buffer: the stream's size bytes lie in the store at the
  // offset and are read from there when needed.
  void PlaceIn(CByteStore& store, std::int64_t offset, std::uint32_t size);
  bool IsSpilled() const noexcept { return m_SpillFile != nullptr; }
  // Where data out of memory lie (Store null while they are in memory).
  struct TPlace {
    CByteStore* Store = nullptr;
    std::int64_t Offset = 0;
    std::uint32_t Size = 0;
  };
  TPlace Place() const noexcept { return TPlace{m_SpillFile, m_SpillOffset, m_SpillSize}; }
  // Reads spilled data back into the buffer; 0 or an engine error code.
  std::int32_t LoadSpilled();

  CFilterList& Filters() { return m_Filters; }
  const CFilterList& Filters() const { return m_Filters; }
  // The same bytes under the same filters, neither of them still in an
  // input file; filters with parameters or names count as different.
  bool HasSameData(const CComprStream& other) const;
  bool RemoveNullFilters() { return m_Filters.RemoveNullFilters(); }

  // Takes ownership of the source record.
  void SetSource(TStreamSource* source);
  TStreamSource* GetSource() const { return m_Source; }
  void ReleaseSource();

  std::int32_t GetPendingWrites() const { return m_PendingWrites; }
  std::int32_t DecrementPendingWrites() { return --m_PendingWrites; }
  void SetPendingWrites(std::int32_t n) { m_PendingWrites = n; }

  // Leaves the fully decoded data, no source and an empty chain; throws.
  void Decompress();
  // Appends the decoded data to target; with separate, a "\n" keeps it apart
  // from text before it. input: the input file's stream, or null. Throws.
  void DecodeInto(CStream& target, bool separate, CStream* input);
  // Decodes at most maxEncoded bytes into target without changing this
  // stream; the decoded length or an engine error code.
  std::int32_t DecompressTo(CStream& target, std::uint32_t maxEncoded);
  // Flate-compresses the data (level index 0 none, 1 default, 2 fastest,
  // 3 best); the new size or an engine error code.
  std::int32_t Compress(std::int32_t levelIndex, bool shrink);
  // Decode the filters that a writer may drop, then compress.
  std::int32_t RecompressFilters(std::int32_t levelIndex, bool releaseSource);
  std::int32_t Recompress(std::int32_t levelIndex, bool releaseSource);
  std::int32_t SetChecksum(const std::uint8_t* checksum16);
  const std::uint8_t* GetChecksum() const { return m_Checksum; }

 protected:
  std::int32_t LoadSourceBytes();
  std::int32_t RecompressImpl(std::int32_t levelIndex, bool releaseSource, bool all);

  std::uint8_t* m_Checksum = nullptr;
  CFilterList m_Filters;
  TStreamSource* m_Source = nullptr;
  std::int32_t m_PendingWrites = 1;
  // Where data out of memory lies: the document's spill file or an input
  // file, not owned, or null.
  CByteStore* m_SpillFile = nullptr;
  std::int64_t m_SpillOffset = 0;
  std::uint32_t m_SpillSize = 0;
};

// A PDF stream object: a base object and a compressing stream.
class CStreamObj : public CBaseObject, public CComprStream {
 public:
  explicit CStreamObj(std::uint32_t growBy = 0) noexcept
      : CBaseObject(otStreamObj), CComprStream(growBy) {}
  CStreamObj* Next = nullptr; // chain of the document's or template's streams
  std::uint32_t Reserved = 0;
  // The compression level the content of a closed page was compressed with
  // when the page was closed; 0 when it was not.
  std::int32_t ClosedPageLevel = 0;
};

// A stream that is also a named page resource (shadings are one).
class CStreamRes : public CBaseResource, public CComprStream {
 public:
  CStreamRes(std::int32_t typeCode, std::uint32_t growBy = 0) noexcept
      : CBaseResource(typeCode), CComprStream(growBy) {}
};

// Undoes one filter entry: data (length bytes) is replaced by the decoded
// buffer; owned says whether data is a buffer of the step's own (it is
// afterwards). The new length or an engine error code.
std::int32_t DecodeFilterStep(const TFilterEntry& entry, std::uint8_t*& data, std::uint32_t length,
                              bool& owned, bool shrink);

// Writes the /Filter and /DecodeParms entries of a chain.
std::int32_t WriteFilterArray(const CFilterList& chain, CStream& out, bool hasSource);

// Concatenates the decoded data of a chain of stream objects (the content
// streams of a page) into target; throws.
void JoinStreams(CStreamObj* first, CStream& target);

} // namespace DOCDRV
