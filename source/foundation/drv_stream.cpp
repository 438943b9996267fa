/*
 * Moves bytes between a heap buffer and a C FILE behind one stream interface, with a flag word
 * that says which side is active and which of the two the stream must release. Memory writes go in
 * at the position, and growth funnels through GrowBy and ResizeBuffer, which also replace a
 * borrowed buffer with an owned copy. Checked file writes meet in WriteFileChecked. Both write
 * paths share a sticky error that later memory writes return at once until Close or FreeBuffer
 * clears it. Position, size and capacity are 32-bit and separate: the position may lie past the
 * size, and the next write fills the gap.
 */
#include "foundation/drv_stream.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_utf8.h"

namespace DOCDRV {

namespace {
constexpr std::uint32_t kDefaultGrowBy = 128;
// Capacity from which buffers grow geometrically, and the largest capacity
// such growth picks on its own (more only when a write needs it).
constexpr std::uint32_t kGeometricGrowthFrom = 64 * 1024;
// The same bound as the highest end offset that AppendBytes, Printf and PrintfMem accept, so
// growth does not pick room they could not use.
constexpr std::uint64_t kGeometricGrowthLimit = 0x7FFFFFFFu;
// The scratch arrays are one byte longer than this, and the end pointer given to the formatter
// leaves that byte out.
constexpr std::uint32_t kScratchLimit = 512; // one formatted write in file mode
// CreateFile's path array is 32 bytes longer than this: enough for a separator, a signed 32-bit
// number of up to 11 characters, ".tmp" and the final zero.
constexpr std::uint32_t kMaxTempDirLength = 496;
constexpr int kTempAttempts = 1000;

// With a step of 128, 130 becomes 256, 128 stays 128 and 0 stays 0. The step must not be 0; the
// constructor and SetGrowBy see to that.
std::uint64_t RoundUpTo(std::uint64_t n, std::uint32_t step) { return (n + step - 1) / step * step; }
} // namespace

CStream::CStream(std::uint32_t growBy) noexcept
    : m_GrowBy(growBy ? growBy : kDefaultGrowBy), m_Flags(kMemoryMode) {}

// The file is closed before its path is removed, since some systems refuse to delete an open file.
// Close and CloseFile leave m_TempPath set, so the deletion still happens here after them.
CStream::~CStream() {
  if (m_File && !(m_Flags & kFileNotOwned)) std::fclose(m_File);
  if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
  if (m_TempPath) {
    std::remove(m_TempPath);
    std::free(m_TempPath);
  }
}

// Hands back the former step so that a caller can restore it later.
std::uint32_t CStream::SetGrowBy(std::uint32_t n) {
  std::uint32_t old = m_GrowBy;
  m_GrowBy = n ? n : kDefaultGrowBy;
  return old;
}

// Refuses every size and changes nothing; room is made with Reserve or by writing.
std::int32_t CStream::SetBufferSize(std::uint32_t) { return -1; }

// Resizes the buffer to newCapacity bytes. A buffer the stream does not own
// is copied into one of its own instead of being reallocated.
static bool ResizeBuffer(std::uint8_t*& buffer, std::uint32_t& flags, std::uint32_t size,
                         std::uint64_t newCapacity) {
  // Capacities are kept in 32 bits, so a larger one is turned down before anything is allocated.
  if (newCapacity > 0xFFFFFFFFull) return false;
  // At least one byte is asked for: realloc with size 0 may free the block and return null, which
  // would look like a failure here.
  auto n = static_cast<std::size_t>(newCapacity ? newCapacity : 1);
  if (flags & CStream::kBufferNotOwned) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(n));
    if (!copy) return false;
    // The foreign block is only copied from, not freed, and the copy stops at the new capacity if
    // that is smaller than the data.
    if (buffer && size) std::memcpy(copy, buffer, size < n ? size : n);
    buffer = copy;
    flags &= ~CStream::kBufferNotOwned;
    return true;
  }
  // A failed realloc leaves the old block valid, so the stream keeps its data when false is
  // returned.
  auto* grown = static_cast<std::uint8_t*>(std::realloc(buffer, n));
  if (!grown) return false;
  buffer = grown;
  return true;
}

// The room is counted from the position, not from the start: at position 100, a request for 50
// needs a capacity of 150. That exact capacity is allocated, without the grow step, and a failure
// is returned but not stored as the sticky error.
std::int32_t CStream::Reserve(std::uint32_t n) {
  // Zero is a request to drop the buffer together with size and position.
  if (n == 0) {
    if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
    m_Buffer = nullptr;
    m_Flags &= ~kBufferNotOwned;
    m_Capacity = m_Size = m_Position = 0;
    return 0;
  }
  std::uint64_t want = static_cast<std::uint64_t>(m_Position) + n;
  if (want > m_Capacity) {
    if (!ResizeBuffer(m_Buffer, m_Flags, m_Size, want)) return E_OUT_OF_MEMORY;
    m_Capacity = static_cast<std::uint32_t>(want);
  }
  return 0;
}

// Takes over a block that must come from malloc, since it is later passed to free or realloc. The
// caller's pointer is cleared so that only one owner remains. The position ends up behind the
// data, so the next memory write appends. The mode flag is not touched.
void CStream::AdoptBuffer(std::uint8_t** buffer, std::uint32_t size) {
  if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
  m_Flags &= ~kBufferNotOwned;
  m_Buffer = *buffer;
  *buffer = nullptr;
  m_Capacity = m_Size = m_Position = m_Buffer ? size : 0;
}

// Passes the block on without a copy; the stream forgets the pointer and will not free it.
void CStream::DetachBuffer(std::uint8_t*& buffer, std::uint32_t& size) {
  buffer = m_Buffer;
  size = m_Size;
  m_Buffer = nullptr;
  m_Capacity = m_Size = 0;
}

// Borrows the block, so the caller must keep it alive while it is attached. Writes that fit inside
// it change the caller's bytes directly; one that needs more room first moves the data to a buffer
// of the stream's own. The position starts at 0, ready for reading, unlike in AdoptBuffer.
void CStream::AttachBuffer(std::uint8_t* buffer, std::uint32_t size) {
  if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
  m_Flags |= kMemoryMode | kBufferNotOwned;
  m_Buffer = buffer;
  m_Capacity = m_Size = buffer ? size : 0;
  m_Position = 0;
}

void CStream::AttachFile(std::FILE* file) {
  if (m_File && !(m_Flags & kFileNotOwned)) std::fclose(m_File);
  if (m_Flags & kBufferNotOwned) {
    // The flags below claim the buffer as owned: a foreign buffer must be
    // forgotten first, or it would be freed by this stream.
    m_Buffer = nullptr;
    m_Capacity = m_Size = m_Position = 0;
  }
  // A plain assignment, not an OR: it also drops kMemoryMode and so switches to file mode. A
  // buffer the stream owns stays and is freed later.
  m_Flags = kFileNotOwned;
  m_File = file;
}

// Nothing is copied, so the other stream must keep its buffer or file as long as this one uses it.
// In file mode both use one FILE and therefore one file position, which the final Seek rewinds for
// both.
std::int64_t CStream::ShareData(CStream& other) {
  if (other.IsMemoryMode()) AttachBuffer(other.GetBuffer(0), other.GetSize());
  else AttachFile(other.GetFile());
  return Seek(0);
}

std::uint32_t CStream::MoveTo(CStream& target) {
  std::uint32_t old = m_Position;
  // Releases what the target held before its pointers are overwritten, which would otherwise leak.
  target.Close();
  target.m_Buffer = m_Buffer;
  target.m_File = m_File;
  // The ownership bits travel with the pointers, so exactly the target now decides whether to free
  // and close them.
  target.m_Flags = m_Flags;
  target.m_Error = m_Error;
  target.m_Size = m_Size;
  target.m_Capacity = m_Capacity;
  target.m_Position = m_Position;
  m_Buffer = nullptr;
  m_File = nullptr;
  // The source is left as an empty memory stream, even if it was in file mode. The result is the
  // position it had before.
  m_Flags = kMemoryMode;
  m_Size = m_Capacity = m_Position = 0;
  return old;
}

void CStream::SetMemoryMode(std::int32_t on) {
  // Only the value 1 selects memory mode; another nonzero value selects file mode just as 0 does.
  // Buffer and file stay attached either way.
  if (on == 1) m_Flags |= kMemoryMode;
  else m_Flags &= ~kMemoryMode;
}

// Releases both sides and clears the sticky error, but keeps the mode and the grow step, so the
// stream can be filled again.
void CStream::Close() {
  if (m_File && !(m_Flags & kFileNotOwned)) std::fclose(m_File);
  if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
  m_Flags &= ~(kBufferNotOwned | kFileNotOwned | kStillEncoded);
  m_Buffer = nullptr;
  m_File = nullptr;
  m_Error = 0;
  m_Position = m_Capacity = m_Size = 0;
}

void CStream::CloseFile() {
  // A file the stream does not own is neither closed nor forgotten here; DetachFile lets go of it.
  if (m_File && !(m_Flags & kFileNotOwned)) {
    std::fclose(m_File);
    m_File = nullptr;
  }
}

// The buffer half of Close: the file stays open, yet the sticky error is cleared as well.
void CStream::FreeBuffer() {
  if (!(m_Flags & kBufferNotOwned)) std::free(m_Buffer);
  m_Flags &= ~kBufferNotOwned;
  m_Buffer = nullptr;
  m_Error = 0;
  m_Position = m_Size = m_Capacity = 0;
}

std::uint8_t* CStream::GetBuffer(std::uint32_t offset) const {
  if (!m_Buffer) return nullptr;
  // Offsets past the data are held at its end: with 10 bytes, offset 25 gives the pointer just
  // behind the last byte, which must not be read.
  return m_Buffer + (offset < m_Size ? offset : m_Size);
}

std::int64_t CStream::FileTell() const { return m_File ? ftello(m_File) : -1; }

std::int64_t CStream::FileLength() const {
  if (!m_File) return 0;
  // The length is found by seeking to the end, so the position is noted first and restored
  // afterwards for the reads and writes that follow.
  off_t here = ftello(m_File);
  if (here < 0) return 0;
  fseeko(m_File, 0, SEEK_END);
  off_t end = ftello(m_File);
  fseeko(m_File, here, SEEK_SET);
  return end < 0 ? 0 : end;
}

// An empty stream gives 0, the same as a last byte of value 0; check the size to tell them apart.
std::uint8_t CStream::LastByte() const { return m_Size && m_Buffer ? m_Buffer[m_Size - 1] : 0; }

std::int64_t CStream::Tell() const { return IsMemoryMode() ? m_Position : FileTell(); }

std::int64_t CStream::GetLength() const { return IsMemoryMode() ? m_Size : FileLength(); }

bool CStream::OpenFile(const char* path, const char* mode) {
  // The old file goes before the new one is tried, so a failed open does not bring it back.
  if (m_File) CloseFile();
  if (!path || !mode) return false;
  std::FILE* f = std::fopen(path, mode);
  if (!f) return false;
  // A file that is not ours may still be attached: it is forgotten, not
  // closed, and the new file is ours.
  m_Flags &= ~kFileNotOwned;
  m_File = f;
  return true;
}

bool CStream::OpenFileW(const std::uint16_t* path, const char* mode) {
  if (!path) return false;
  std::size_t units = 0;
  while (path[units]) ++units;
  // One UTF-16 unit needs at most three bytes in UTF-8, so four per unit are enough; the extra
  // byte takes the final zero.
  std::vector<std::uint8_t> utf8(units * 4 + 1);
  std::uint32_t n = UTF16ToUTF8Limited(path, utf8.data(), static_cast<std::uint32_t>(units * 4));
  // No output for a nonempty path counts as a failed conversion; otherwise an empty name would be
  // opened.
  if (n == 0 && units != 0) return false;
  utf8[n] = 0;
  return OpenFile(reinterpret_cast<const char*>(utf8.data()), mode);
}

std::int32_t CStream::CreateFile(const char* directory) {
  if (m_File) CloseFile();
  if (!directory || !*directory) {
    // The C library deletes this file by itself when it is closed, so no path is stored for the
    // destructor.
    std::FILE* f = std::tmpfile();
    if (!f) return ERR_CREATE_TEMP_FILE;
    m_File = f;
    m_Flags &= ~kFileNotOwned;
    return 0;
  }
  std::size_t len = std::strlen(directory);
  if (len > kMaxTempDirLength) return ERR_OPEN_FILE;
  struct stat st;
  if (::stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return ERR_OPEN_FILE;
  char path[kMaxTempDirLength + 32];
  std::memcpy(path, directory, len + 1);
  // Windows separators become "/", except a leading pair (a network path).
  for (std::size_t i = 2; i < len; ++i)
    if (path[i] == '\\') path[i] = '/';
  // Treats the first two characters, which the loop above skipped: "\tmp" becomes "/tmp", while a
  // leading pair stays.
  if (!(len >= 2 && path[0] == '\\' && path[1] == '\\')) {
    for (std::size_t i = 0; i < 2 && i < len; ++i)
      if (path[i] == '\\') path[i] = '/';
  }
  // From here len is where the file name starts; the directory's final zero is overwritten and
  // snprintf writes a new one.
  if (path[len - 1] != '/') path[len++] = '/';
  // The object's address only varies the starting point between streams; what keeps names from
  // colliding is the exclusive open below.
  auto key = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
  bool opened = false;
  for (int attempt = 0; attempt < kTempAttempts && !opened; ++attempt) {
    key = (key + 4577) ^ static_cast<std::uint32_t>(std::rand());
    std::snprintf(path + len, sizeof(path) - len, "%d.tmp", static_cast<std::int32_t>(key));
    // Exclusive creation: an existing file of the same name is never
    // truncated, the next name is tried instead.
    opened = OpenFile(path, "w+bx");
  }
  if (!opened) return ERR_CREATE_TEMP_FILE;
  std::free(m_TempPath);
  m_TempPath = static_cast<char*>(std::malloc(std::strlen(path) + 1));
  // Without a stored path the destructor could not delete the file, so it is closed and removed at
  // once.
  if (!m_TempPath) {
    std::fclose(m_File);
    m_File = nullptr;
    std::remove(path);
    return E_OUT_OF_MEMORY;
  }
  std::strcpy(m_TempPath, path);
  return 0;
}

// The caller gets a malloc block and must free it, even if a file read yields 0 bytes. In memory
// mode the position does not move, so a second call gives the same bytes; in file mode fread
// advances.
std::int32_t CStream::ReadAlloc(std::uint8_t*& buffer, std::uint32_t n) {
  buffer = nullptr;
  if (n == 0) return 0;
  if (IsMemoryMode()) {
    if (m_Position > m_Size) m_Position = m_Size;
    std::uint32_t avail = m_Size - m_Position;
    // With 10 bytes of data and the position at 8, a request for 5 is cut to 2.
    if (n > avail) n = avail;
    if (n == 0) return 0;
  } else if (!m_File) {
    return 0;
  }
  auto* p = static_cast<std::uint8_t*>(std::malloc(n));
  if (!p) {
    m_Error = E_OUT_OF_MEMORY;
    return E_OUT_OF_MEMORY;
  }
  std::uint32_t got;
  if (IsMemoryMode()) {
    std::memcpy(p, m_Buffer + m_Position, n);
    got = n;
  } else {
    got = static_cast<std::uint32_t>(std::fread(p, 1, n, m_File));
  }
  buffer = p;
  return static_cast<std::int32_t>(got);
}

std::uint32_t CStream::Read(void* destination, std::uint32_t n) {
  if (!IsMemoryMode()) return FileRead(destination, n);
  // SeekUnclamped can leave the position past the data, and the unsigned subtraction below would
  // then wrap to a huge count.
  if (m_Position > m_Size) m_Position = m_Size;
  std::uint32_t avail = m_Size - m_Position;
  if (n > avail) n = avail;
  if (n) std::memcpy(destination, m_Buffer + m_Position, n);
  m_Position += n;
  return n;
}

std::uint32_t CStream::FileRead(void* destination, std::uint32_t n) {
  if (!m_File || n == 0) return 0;
  return static_cast<std::uint32_t>(std::fread(destination, 1, n, m_File));
}

// Replaces the buffer's content with the file's bytes from the start, whatever the file position
// was.
std::int32_t CStream::LoadFileUpTo(std::uint64_t maxBytes) {
  if (!m_File) return ERR_READ_FILE;
  if (fseeko(m_File, 0, SEEK_END) != 0) return ERR_READ_FILE;
  off_t end = ftello(m_File);
  if (end < 0) return ERR_READ_FILE;
  fseeko(m_File, 0, SEEK_SET);
  std::uint64_t length = static_cast<std::uint64_t>(end);
  if (length > maxBytes) length = maxBytes;
  if (length == 0) return 0;
  // The count is returned as a signed 32-bit number, in which negative values are errors, so 2 GB
  // and more are refused.
  if (length >= 0x80000000ull) {
    m_Error = E_OUT_OF_MEMORY;
    return E_OUT_OF_MEMORY;
  }
  if (m_Capacity < length) {
    // Size 0 is passed because the old content is about to be overwritten and need not be copied
    // out of a foreign buffer.
    if (!ResizeBuffer(m_Buffer, m_Flags, 0, length)) {
      m_Error = E_OUT_OF_MEMORY;
      return E_OUT_OF_MEMORY;
    }
    m_Capacity = static_cast<std::uint32_t>(length);
  } else if (!m_Buffer) {
    return 0;
  }
  std::size_t got = std::fread(m_Buffer, 1, static_cast<std::size_t>(length), m_File);
  // Size follows what was really read, and the position goes behind it, so later memory writes
  // append.
  m_Position = m_Size = static_cast<std::uint32_t>(got);
  return static_cast<std::int32_t>(got);
}

// All bits set means no limit from the caller; the 2 GB check still applies.
std::int32_t CStream::LoadFile() { return LoadFileUpTo(~0ull); }

std::int32_t CStream::LoadFileMax(std::uint32_t n) { return LoadFileUpTo(n); }

std::int32_t CStream::GrowBy(std::uint64_t add) {
  // With capacity 128 and step 128, one more byte gives 256.
  std::uint64_t newCapacity = m_Capacity + RoundUpTo(add, m_GrowBy);
  // Large buffers grow by half their size at least, not just by the need
  // raised to the grow step: with a fixed step, a stream of many megabytes
  // written in small pieces (page content, a joined or decoded stream) is
  // copied once per step, which costs time quadratic in its size. Growing
  // geometrically moves it a logarithmic number of times; only the spare
  // capacity differs, never the data.
  if (m_Capacity >= kGeometricGrowthFrom) {
    std::uint64_t geometric = static_cast<std::uint64_t>(m_Capacity) + m_Capacity / 2;
    // Only the geometric proposal is capped; a larger real need still wins in the next line. At
    // 65536 the proposal is 98304, against 65664 for a small write with step 128.
    if (geometric > kGeometricGrowthLimit) geometric = kGeometricGrowthLimit;
    if (geometric > newCapacity) newCapacity = geometric;
  }
  if (!ResizeBuffer(m_Buffer, m_Flags, m_Size, newCapacity)) {
    m_Error = E_OUT_OF_MEMORY;
    // The capacity goes back to the position, but never below the data nor
    // above what is allocated.
    std::uint32_t keep = m_Position > m_Size ? m_Position : m_Size;
    if (m_Capacity > keep) m_Capacity = keep;
    return E_OUT_OF_MEMORY;
  }
  m_Capacity = static_cast<std::uint32_t>(newCapacity);
  return 0;
}

std::int32_t CStream::AppendFrom(CStream& other, std::uint32_t n) {
  // Unlike the writes, a copy from another stream does not consult the
  // sticky error: it grows the buffer on its own and reports its own
  // failures. The stored error stays for the writes that follow.
  std::uint64_t end = static_cast<std::uint64_t>(m_Position) + n;
  if (end > m_Capacity) {
    // Asks for the larger of the shortage and n. At position 100 with capacity 128, n = 50 is
    // short by 22, so 50 is requested; at position 300 the shortage of 222 is used, which covers
    // the gap too.
    std::int32_t r = GrowBy(end - m_Capacity > n ? end - m_Capacity : n);
    if (r < 0) return r;
  }
  if (m_Position > m_Size) std::memset(m_Buffer + m_Size, 0, m_Position - m_Size);
  // After a short read, position and size stay as they were, so the partial bytes do not count as
  // data. The other stream has still moved on.
  if (other.Read(m_Buffer + m_Position, n) < n) return ERR_READ_FILE;
  m_Position += n;
  if (m_Position > m_Size) m_Size = m_Position;
  return static_cast<std::int32_t>(n);
}

void CStream::ShrinkToFit() {
  // Fewer than 50 spare bytes are not worth a copy: 100 bytes in a capacity of 149 stay, in 150
  // they are moved to a block of 100.
  if (!m_Buffer || static_cast<std::uint64_t>(m_Size) + 50 > m_Capacity) return;
  if (m_Flags & kBufferNotOwned) return; // a foreign buffer keeps its size
  if (m_Size == 0) {
    std::free(m_Buffer);
    m_Buffer = nullptr;
    m_Capacity = 0;
    return;
  }
  auto* copy = static_cast<std::uint8_t*>(std::malloc(m_Size));
  if (!copy) {
    m_Error = E_OUT_OF_MEMORY;
    return;
  }
  std::memcpy(copy, m_Buffer, m_Size);
  std::free(m_Buffer);
  m_Buffer = copy;
  m_Capacity = m_Size;
}

void CStream::SetPosition(std::uint32_t n) { m_Position = n < m_Size ? n : m_Size; }

// Only ever shortens; the capacity is kept, so the room can be written again without allocating.
void CStream::Truncate(std::uint32_t n) {
  if (m_Size > n) m_Size = n;
  if (m_Position > n) m_Position = n;
}

// Can also enlarge the data up to the capacity, for bytes placed directly in the buffer. They are
// not cleared here, so the caller must have filled them. A size above the capacity is ignored.
void CStream::SetSize(std::uint32_t n) {
  if (n <= m_Capacity) m_Size = n;
  if (m_Position > n) m_Position = n;
}

// Forgets the FILE without closing it; whoever needs to close it must have taken it with GetFile
// before.
void CStream::DetachFile() {
  m_Flags &= ~kFileNotOwned;
  m_File = nullptr;
}

bool CStream::FileSeek(std::int64_t offset) {
  if (!m_File) return false;
  return fseeko(m_File, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// The result depends on the mode: the new position in memory mode, but 0 or a nonzero failure
// value in file mode.
std::int64_t CStream::Seek(std::int64_t offset) {
  if (IsMemoryMode()) {
    m_Position = offset < 0 ? 0 : offset > m_Size ? m_Size : static_cast<std::uint32_t>(offset);
    return m_Position;
  }
  if (!m_File) return -1;
  return fseeko(m_File, static_cast<off_t>(offset), SEEK_SET);
}

// Allows a memory position past the end without allocating. With 10 bytes, seeking to 25 and
// writing 2 leaves zeros in bytes 10 to 24 and a size of 27.
std::int64_t CStream::SeekUnclamped(std::int64_t offset) {
  if (IsMemoryMode()) {
    m_Position = offset < 0 ? 0 : offset > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offset);
    return m_Position;
  }
  if (!m_File) return -1;
  return fseeko(m_File, static_cast<off_t>(offset), SEEK_SET);
}

// Writes at the position, not at the end: existing bytes are overwritten and the size grows only
// when the write passes it.
std::int32_t CStream::AppendBytes(const void* bytes, std::uint32_t n) {
  if (m_Error) return m_Error;
  std::uint64_t end = static_cast<std::uint64_t>(m_Position) + n;
  if (end > 0x7FFFFFFFull) {
    m_Error = E_OUT_OF_MEMORY;
    return E_OUT_OF_MEMORY;
  }
  if (end > m_Capacity) {
    // If the position lies past the capacity, the gap must be covered too: capacity 128, position
    // 200 and n = 10 need 82.
    std::uint64_t need = m_Capacity < m_Position ? end - m_Capacity : n;
    std::int32_t r = GrowBy(need);
    if (r < 0) return r;
  }
  // Bytes skipped over by a seek beyond the end read as zeros.
  if (m_Position > m_Size) std::memset(m_Buffer + m_Size, 0, m_Position - m_Size);
  if (n) std::memcpy(m_Buffer + m_Position, bytes, n);
  m_Position += n;
  if (m_Position > m_Size) m_Size = m_Position;
  return static_cast<std::int32_t>(n);
}

// Does not look at the sticky error first, so each write is tried; an earlier error stays stored
// even if this one succeeds.
std::int32_t CStream::WriteFileChecked(const void* bytes, std::uint32_t n) {
  if (!m_File || std::fwrite(bytes, 1, n, m_File) != n) {
    m_Error = ERR_WRITE_OUTPUT;
    return ERR_WRITE_OUTPUT;
  }
  return static_cast<std::int32_t>(n);
}

std::int32_t CStream::Write(const void* bytes, std::uint32_t n) {
  if (IsMemoryMode()) return AppendBytes(bytes, n);
  return WriteFileChecked(bytes, n);
}

// Sends the whole buffer to the file at its current position. The buffer is not emptied, so a
// second call writes the same bytes again.
std::int32_t CStream::Flush() {
  if (m_Size == 0) return 0;
  return WriteFileChecked(m_Buffer, m_Size);
}

// Copies the buffer from its start, regardless of the position; the target's mode decides where
// the bytes go. The source's FILE is not read.
std::int32_t CStream::CopyTo(CStream& target) { return target.Write(m_Buffer, m_Size); }

// Goes to the buffer in either mode, where Write would follow the mode flag.
std::int32_t CStream::Append(const void* bytes, std::uint32_t n) { return AppendBytes(bytes, n); }

void CStream::WriteNoGrow(const void* bytes, std::uint32_t n) {
  // The caller normally reserved the room; when it did not, the bytes are
  // appended with growth rather than written past the buffer.
  if (static_cast<std::uint64_t>(m_Position) + n > m_Capacity || m_Position > m_Size) {
    // The result is dropped, so a failed growth shows only in GetError.
    AppendBytes(bytes, n);
    return;
  }
  if (n) std::memcpy(m_Buffer + m_Position, bytes, n);
  m_Position += n;
  if (m_Position > m_Size) m_Size = m_Position;
}

std::int32_t CStream::WriteFile(const void* bytes, std::uint32_t n) { return WriteFileChecked(bytes, n); }

// Reports a short count to the caller and leaves the sticky error alone, unlike WriteFile;
// CSpillFile relies on that count.
std::uint32_t CStream::FileWrite(const void* bytes, std::uint32_t n) {
  if (!m_File) return 0;
  return static_cast<std::uint32_t>(std::fwrite(bytes, 1, n, m_File));
}

std::int32_t CStream::Printf(const char* format, ...) {
  if (m_Error) return m_Error;
  va_list args;
  va_start(args, format);
  std::int32_t len;
  if (!IsMemoryMode()) {
    char scratch[kScratchLimit + 1];
    len = FormatStrV(scratch, scratch + kScratchLimit, format, args);
    va_end(args);
    return WriteFileChecked(scratch, static_cast<std::uint32_t>(len));
  }
  // The length is unknown before formatting, so room for 513 bytes is secured first, even for a
  // short text.
  std::uint64_t end = static_cast<std::uint64_t>(m_Position) + kScratchLimit + 1;
  if (end > m_Capacity) {
    std::uint64_t add = RoundUpTo(kScratchLimit + 1, m_GrowBy);
    // Covers a position far past the capacity: capacity 128 and position 1000 need 1513, but 128 +
    // 640 falls short, so 1408 is added to reach 1536.
    if (m_Capacity + add < end) add = RoundUpTo(end - m_Capacity, m_GrowBy);
    std::int32_t r = end > 0x7FFFFFFFull ? (m_Error = E_OUT_OF_MEMORY) : GrowBy(add);
    if (r < 0) {
      va_end(args);
      return r;
    }
  }
  if (m_Position > m_Size) std::memset(m_Buffer + m_Size, 0, m_Position - m_Size);
  char* dest = reinterpret_cast<char*>(m_Buffer + m_Position);
  // The limit is the real end of the buffer less one byte, so a roomy buffer can take more than
  // 512 bytes in one call.
  len = FormatStrV(dest, reinterpret_cast<char*>(m_Buffer + m_Capacity - 1), format, args);
  va_end(args);
  m_Position += static_cast<std::uint32_t>(len);
  if (m_Position > m_Size) m_Size = m_Position;
  return len;
}

std::int32_t CStream::PrintfMem(const char* format, ...) {
  if (m_Error) return m_Error;
  char scratch[kScratchLimit + 1];
  va_list args;
  va_start(args, format);
  std::int32_t len = FormatStrV(scratch, scratch + kScratchLimit, format, args);
  va_end(args);
  std::uint64_t end = static_cast<std::uint64_t>(m_Position) + static_cast<std::uint32_t>(len);
  if (end > m_Capacity) {
    // Passes the whole end offset, not the shortage, so the capacity at least doubles or so:
    // capacity 128, position 120 and 20 bytes ask for 140, raised to 256, giving 384.
    std::int32_t r = end > 0x7FFFFFFFull ? (m_Error = E_OUT_OF_MEMORY) : GrowBy(end);
    if (r < 0) return r;
  }
  if (m_Position > m_Size) std::memset(m_Buffer + m_Size, 0, m_Position - m_Size);
  std::memcpy(m_Buffer + m_Position, scratch, static_cast<std::size_t>(len));
  m_Position += static_cast<std::uint32_t>(len);
  if (m_Position > m_Size) m_Size = m_Position;
  return len;
}

// Writes to the file in either mode and, unlike Printf, tries even when an error is already
// stored.
std::int32_t CStream::PrintfFile(const char* format, ...) {
  char scratch[kScratchLimit + 1];
  va_list args;
  va_start(args, format);
  std::int32_t len = FormatStrV(scratch, scratch + kScratchLimit, format, args);
  va_end(args);
  return WriteFileChecked(scratch, static_cast<std::uint32_t>(len));
}

} // namespace DOCDRV
