#include "image/tiff_glue.h"

#include <cstdlib>
#include <cstring>

#include "image/byte_source.h"

namespace DOCDRV {

namespace {

int SilentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFFOpenOptions* MakeOptions() {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTIFFMaxSingleAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(opts, SilentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, SilentHandler, nullptr);
  return opts;
}

// --- Reading from a bounded block -------------------------------------------

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<TTIFFReadFile*>(h);
  if (size <= 0) return 0;
  std::size_t left = f->Size - f->Pos;
  std::size_t n = static_cast<std::size_t>(size) < left ? static_cast<std::size_t>(size) : left;
  if (n) std::memcpy(buf, f->Data + f->Pos, n);
  f->Pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t NoWriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t ReadSeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<TTIFFReadFile*>(h);
  std::uint64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? f->Pos : f->Size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
  std::uint64_t target = base + off;
  if (target < base || target > f->Size) return static_cast<toff_t>(-1);
  f->Pos = static_cast<std::size_t>(target);
  return target;
}

int CloseProc(thandle_t) { return 0; }

toff_t ReadSizeProc(thandle_t h) { return static_cast<TTIFFReadFile*>(h)->Size; }

int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<TTIFFReadFile*>(h);
  *base = const_cast<std::uint8_t*>(f->Data);
  *size = f->Size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// --- Writing into memory ------------------------------------------------------

tmsize_t MemReadProc(thandle_t h, void* buf, tmsize_t size) {
  return size <= 0 ? 0
                   : static_cast<tmsize_t>(
                         static_cast<CTIFFMemFile*>(h)->Read(buf, static_cast<std::size_t>(size)));
}

tmsize_t MemWriteProc(thandle_t h, void* buf, tmsize_t size) {
  return size <= 0 ? 0
                   : static_cast<tmsize_t>(
                         static_cast<CTIFFMemFile*>(h)->Write(buf, static_cast<std::size_t>(size)));
}

toff_t MemSeekProc(thandle_t h, toff_t off, int whence) {
  std::int64_t r = static_cast<CTIFFMemFile*>(h)->Seek(static_cast<std::int64_t>(off), whence);
  return r < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(r);
}

toff_t MemSizeProc(thandle_t h) { return static_cast<CTIFFMemFile*>(h)->GetSize(); }

int NoMapProc(thandle_t, void**, toff_t*) { return 0; }

} // namespace

CTIFFMemFile::~CTIFFMemFile() { std::free(m_Data); }

void CTIFFMemFile::Clear() noexcept {
  std::free(m_Data);
  m_Data = nullptr;
  m_Size = m_Capacity = m_Pos = 0;
}

std::size_t CTIFFMemFile::Write(const void* data, std::size_t count) {
  const std::size_t end = m_Pos + count;
  if (m_ReadOnly || end < m_Pos || end > 0x7FFFFFFFu) return 0;
  if (end > m_Capacity) {
    std::size_t cap = m_Capacity ? m_Capacity : 4096;
    while (cap < end) cap *= 2;
    void* p = std::realloc(m_Data, cap);
    if (!p) return 0;
    m_Data = static_cast<std::uint8_t*>(p);
    m_Capacity = cap;
  }
  // A seek past the end leaves a gap that reads as zeros.
  if (m_Pos > m_Size) std::memset(m_Data + m_Size, 0, m_Pos - m_Size);
  std::memcpy(m_Data + m_Pos, data, count);
  m_Pos = end;
  if (m_Pos > m_Size) m_Size = m_Pos;
  return count;
}

std::size_t CTIFFMemFile::Read(void* data, std::size_t count) {
  if (m_Pos >= m_Size) return 0;
  const std::size_t n = count < m_Size - m_Pos ? count : m_Size - m_Pos;
  std::memcpy(data, m_Data + m_Pos, n);
  m_Pos += n;
  return n;
}

std::int64_t CTIFFMemFile::Seek(std::int64_t offset, int whence) {
  std::int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<std::int64_t>(m_Pos); break;
    case SEEK_END: base = static_cast<std::int64_t>(m_Size); break;
    default: return -1;
  }
  const std::int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return -1;
  m_Pos = static_cast<std::size_t>(target);
  return target;
}

namespace {

// libtiff registers each unknown tag of a directory as a field of its own,
// and the work grows with the square of their number: a 70 KB file of
// 6,000 made-up tags takes seconds to open. Real directories hold a few
// dozen entries, so a file with one beyond this count is taken as damage.
constexpr std::uint64_t kMaxDirectoryEntries = 1024;

std::uint64_t ReadTiffUnsigned(const std::uint8_t* p, int bytes, bool bigEndian) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

// False when a directory of the file claims more entries than any image
// needs. Directories past the data or a broken chain are left to libtiff,
// which reports them.
bool DirectoriesHaveSaneSizes(const TTIFFReadFile& file) {
  const std::uint8_t* d = file.Data;
  const std::size_t size = file.Size;
  if (!d || size < 8 || !((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) return true;
  const bool be = d[0] == 'M';
  const std::uint64_t version = ReadTiffUnsigned(d + 2, 2, be);
  const bool big = version == 43;
  if (!big && version != 42) return true;
  if (big && size < 16) return true;
  const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, offsetBytes = big ? 8 : 4;
  std::uint64_t at = ReadTiffUnsigned(d + (big ? 8 : 4), offsetBytes, be);
  // A chain that loops or runs long ends the walk: libtiff stops there too.
  // Offsets come from the file and may be anything up to 2^64 - 1: each is
  // compared with the room left, never added to first.
  for (int directories = 0; directories < 0xFFFF && at >= 8 && at <= size && static_cast<std::size_t>(countBytes) <= size - at;
       ++directories) {
    const std::uint64_t count = ReadTiffUnsigned(d + at, countBytes, be);
    if (count > kMaxDirectoryEntries) return false;
    const std::uint64_t next = at + countBytes + count * entryBytes;
    if (next > size || static_cast<std::size_t>(offsetBytes) > size - next) break;
    const std::uint64_t following = ReadTiffUnsigned(d + next, offsetBytes, be);
    if (following <= at) break;
    at = following;
  }
  return true;
}

}  // namespace

TIFF* OpenTIFFForReading(TTIFFReadFile& file, const char* name) {
  if (!DirectoriesHaveSaneSizes(file)) return nullptr;
  TIFFOpenOptions* opts = MakeOptions();
  if (!opts) return nullptr;
  TIFF* tif = TIFFClientOpenExt(name, "r", &file, ReadProc, NoWriteProc, ReadSeekProc, CloseProc,
                                ReadSizeProc, MapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

TIFF* OpenTIFFForWriting(CTIFFMemFile& file, const char* name, bool append) {
  TIFFOpenOptions* opts = MakeOptions();
  if (!opts) return nullptr;
  // The library reads the header of a file it adds to from the position
  // the file is at.
  if (append) file.Seek(0, SEEK_SET);
  TIFF* tif = TIFFClientOpenExt(name, append ? "a" : "w", &file, MemReadProc, MemWriteProc, MemSeekProc, CloseProc,
                                MemSizeProc, NoMapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

bool IsTIFFStream(const CByteSource& source) {
  TTIFFReadFile file{source.Current(), source.Remaining(), 0};
  TIFF* tif = OpenTIFFForReading(file, "CTIFFStream");
  if (!tif) return false;
  TIFFClose(tif);
  return true;
}

} // namespace DOCDRV
