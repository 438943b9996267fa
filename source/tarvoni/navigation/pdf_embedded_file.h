#pragma once

// Embedded-file streams: the bytes of a file carried inside the document,
// their MIME type and their parameters (size, dates, MD5 checksum). The
// document's embedded-file list owns them; file specifications refer to
// them through /EF.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/document/movable_data.h"

namespace DOCDRV {
class CByteStore;
class CSpillFile;
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

class CPDFEmbFile final : public DOCDRV::CBaseObject {
 public:
  CPDFEmbFile() noexcept : CBaseObject(DOCDRV::otEmbFile) {}

  // Takes the file's bytes, records their size and MD5 digest and, when
  // asked, Flate-compresses them at the compression setting levelIndex
  // (1 default, 2 fastest, 3 best). Throws the engine's code on failure.
  void SetData(std::vector<std::uint8_t>&& bytes, bool compress, std::int32_t levelIndex = 1);
  // Dates as PDF date texts; a creation time of 0 leaves both empty and a
  // modification time of 0 takes the creation time.
  void SetTimes(std::int64_t created, std::int64_t modified);
  // Dates already written as PDF date texts (those of an imported file).
  void SetDates(std::string created, std::string modified) {
    m_CreationDate = std::move(created);
    m_ModDate = std::move(modified);
  }
  // Takes bytes stored under filters the engine cannot undo (an imported
  // file's): they are written as they are, the filters being extra entries
  // of the stream, with the size (negative: unknown) and checksum (null:
  // unknown) the file gave for them.
  void SetStoredData(std::vector<std::uint8_t>&& bytes, std::int64_t size, const std::uint8_t* checkSum);
  // Inflates compressed data in place; 0 or a negative engine code (also
  // for stored data, which cannot be decoded here).
  std::int32_t Decompress();
  // The data are stored under the file's own filters.
  bool IsStored() const noexcept { return m_Stored; }

  // The bytes as they are written (brought back into memory when they were
  // out of it; empty when they cannot be read back, see LoadData).
  const std::vector<std::uint8_t>& Data() const { return m_Data.Bytes(); }
  // Brings bytes out of memory back; 0 or a negative engine code.
  std::int32_t LoadData() const { return m_Data.Load(); }
  // The size of the bytes as they are written, wherever they are.
  std::uint32_t DataSize() const noexcept { return m_Data.Size(); }
  bool IsMovedOut() const noexcept { return m_Data.IsMovedOut(); }
  // Frees the bytes: the same bytes lie at the offset of the store, which
  // outlives the file (the input file they were copied from unchanged).
  void PlaceIn(DOCDRV::CByteStore& store, std::int64_t offset) noexcept { m_Data.PlaceIn(store, offset); }
  // Moves the bytes to the spill file; false (kept) when it cannot take them.
  bool MoveToSpill(DOCDRV::CSpillFile& file) { return m_Data.MoveToSpill(file); }
  bool IsCompressed() const noexcept { return m_Compressed; }
  std::uint32_t OriginalSize() const noexcept { return m_OriginalSize; }
  const std::uint8_t* CheckSum() const noexcept { return m_CheckSum; }
  const std::string& CreationDate() const noexcept { return m_CreationDate; }
  const std::string& ModDate() const noexcept { return m_ModDate; }
  std::string Subtype;  // the MIME type, without the name's slash

  // Throws the engine's code when bytes out of memory cannot be read.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  CMovableData m_Data;
  bool m_Compressed = false;
  bool m_Stored = false;
  bool m_SizeKnown = true;
  bool m_CheckSumKnown = true;
  std::uint32_t m_OriginalSize = 0;
  std::uint8_t m_CheckSum[16] = {};
  std::string m_CreationDate;
  std::string m_ModDate;
};

// The MIME type of a file name by its extension (compared without case);
// "application/octet-stream" when it has none or an unknown one. Names of
// two characters or fewer have no extension, nor have names whose last dot
// follows a dot, slash, colon or backslash.
const char* MimeTypeOfName(const char* name, std::uint32_t length);
const char* MimeTypeOfName(const std::uint16_t* name, std::uint32_t length);

} // namespace Tarvoni
