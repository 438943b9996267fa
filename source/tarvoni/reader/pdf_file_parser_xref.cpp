// Opening a document: sources, header, "startxref", cross-reference tables
// and streams with the /Prev chain, hybrid sections and object streams.

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"
#include "tarvoni/reader/pdf_reader_guards.h"

namespace Tarvoni {

namespace {
// A chain of /Prev links longer than this is taken as damage.
constexpr int kMaxSections = 10000;
}  // namespace

std::string CPDFFileParser::StoredName(std::string s) {
  if (s.size() > 1) {
    std::size_t from = (s[0] == '\\' && s[1] == '\\') ? 2 : 0;
    std::replace(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), '\\', '/');
  }
  return s;
}

std::int32_t CPDFFileParser::SetFileNameA(const char* name, std::size_t length) {
  try {
    m_FileName = StoredName(std::string(name, length));
    m_FileNameW.clear();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  }
  return 0;
}

std::int32_t CPDFFileParser::SetFileNameW(const std::uint16_t* name, std::size_t length) {
  try {
    std::u16string s(reinterpret_cast<const char16_t*>(name), length);
    if (s.size() > 1) {
      std::size_t from = (s[0] == u'\\' && s[1] == u'\\') ? 2 : 0;
      std::replace(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), u'\\', u'/');
    }
    m_FileNameW = std::move(s);
    m_FileName.clear();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  }
  return 0;
}

std::int32_t CPDFFileParser::ReopenFile() {
  if (m_File.IsMemoryMode() || m_File.GetFile() != nullptr) return 0;
  if (!m_FileName.empty()) return OpenSourceFile(m_FileName.c_str()) ? 0 : ERR_CANNOT_OPEN_FILE;
  if (m_FileNameW.empty()) return 0;
  return OpenSourceFileW(m_FileNameW) ? 0 : ERR_CANNOT_OPEN_FILE;
}

void CPDFFileParser::CloseSourceFile() {
  if (m_File.IsMemoryMode()) return;
  m_File.Close();
  InvalidateWindow();
}

bool CPDFFileParser::OpenSourceFile(const char* path) {
  m_File.Close();
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
  if (path == nullptr || !m_File.OpenFile(path, "rb")) return false;
  m_File.SetMemoryMode(0);
  return true;
}

bool CPDFFileParser::OpenSourceFileW(const std::u16string& path) {
  m_File.Close();
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
  if (path.empty() || !m_File.OpenFileW(reinterpret_cast<const std::uint16_t*>(path.c_str()), "rb")) return false;
  m_File.SetMemoryMode(0);
  return true;
}

std::int32_t CPDFFileParser::OpenFile(const char* path, std::uint32_t pwdType, const char* password) {
  if (!OpenSourceFile(path)) return ERR_CANNOT_OPEN_FILE;
  m_Stream = &m_File;
  Seek(0);
  m_SourceSize = static_cast<std::uint64_t>(m_File.GetLength());
  bool owner = (pwdType & ptOwner) != 0;
  std::int32_t r = -1;
  if ((pwdType & ptForceRepair) == 0) {
    r = Open(owner, password, 0, 0);
    if (r < 0 && (r == ERR_FILE_HEADER || IsNoRepairError(r) || m_SourceSize <= 127)) return r;
  }
  if (r < 0) r = OpenByScanning(owner, password, 0, 0);
  if (r >= 0) SetFileNameA(path, std::strlen(path));
  return r;
}

std::int32_t CPDFFileParser::AttachSource(const std::uint8_t* data, std::uint64_t size, bool copy) {
  // Memory sources are addressed with 32-bit positions.
  if (size > 0x7FFFFFFFu) return ERR_OUT_OF_MEMORY;
  m_File.Close();
  if (copy) {
    m_File.SetMemoryMode(1);
    std::int32_t r = size != 0 ? m_File.Append(data, static_cast<std::uint32_t>(size)) : 0;
    if (r < 0) return r;
  } else {
    m_File.AttachBuffer(const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size));
  }
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
  m_Stream = &m_File;
  Seek(0);
  m_SourceSize = static_cast<std::uint64_t>(m_File.GetLength());
  return 0;
}

std::int32_t CPDFFileParser::OpenBuffer(const std::uint8_t* data, std::uint64_t size, std::uint32_t pwdType,
                                        const char* password, std::int32_t opt1, std::int32_t opt2) {
  std::int32_t a = AttachSource(data, size, (pwdType & ptDontCopyBuf) == 0);
  if (a < 0) return a;
  bool owner = (pwdType & ptOwner) != 0;
  if ((pwdType & ptForceRepair) == 0) {
    std::int32_t r = Open(owner, password, opt1, opt2);
    if (r >= 0 || size <= 128 || IsNoRepairError(r)) return r;
  }
  return OpenByScanning(owner, password, opt1, opt2);
}

std::int32_t CPDFFileParser::OpenFromParser(CPDFFileParser& other) {
  if (other.m_File.IsMemoryMode()) {
    m_File.Close();
    m_File.AttachBuffer(other.m_File.GetBuffer(0), other.m_File.GetSize());
    InvalidateWindow();
    m_EndobjSeen = {};
    m_EndstreamSpans = {};
  } else {
    // The other reader's name is in one of its two forms.
    const bool opened = !other.m_FileName.empty() ? OpenSourceFile(other.m_FileName.c_str())
                                                  : OpenSourceFileW(other.m_FileNameW);
    if (!opened) return ERR_CANNOT_OPEN_FILE;
    m_FileName = other.m_FileName;
    m_FileNameW = other.m_FileNameW;
  }
  m_OpenedFrom = &other;
  m_Flags = FLAG_SECURITY_COPIED;
  m_Security = other.m_Security;
  m_Decrypting = other.m_Decrypting;
  m_EncryptObjNum = other.m_EncryptObjNum;
  m_CryptFilters = other.m_CryptFilters;
  m_Stream = &m_File;
  Seek(0);
  m_SourceSize = static_cast<std::uint64_t>(m_File.GetLength());
  if (!other.InRepairMode()) {
    std::int32_t r = Open(false, nullptr, 0, 0);
    if (r >= 0 || m_SourceSize <= 128 || IsNoRepairError(r)) return r;
  }
  return OpenByScanning(false, nullptr, 0, 0);
}

std::int32_t CPDFFileParser::CheckHeader(const char* headerText) {
  std::size_t len = std::strlen(headerText);
  UseFileStream();
  Seek(0);
  for (;;) {
    EnsureBytes(len + 16);
    if (static_cast<std::size_t>(m_End - m_Cur) >= len && std::memcmp(m_Cur, headerText, len) == 0) break;
    // Move to the next '%'; the header must begin within about 1,200 bytes.
    if (m_Cur < m_End) ++m_Cur;
    for (;;) {
      if (CurrentPosition() >= 1200) return ERR_FILE_HEADER;
      int c = PeekByte();
      if (c < 0) return ERR_FILE_HEADER;
      if (c == '%') break;
      ++m_Cur;
    }
  }
  m_Cur += len;
  bool isInt = false;
  std::int64_t iv = 0;
  float fv = 0;
  int c = PeekByte();
  if (c < 0 || !CanStartNumber(c) || !ReadNumber(isInt, iv, fv)) {
    if (c >= 0 && IsDigit(static_cast<std::uint8_t>(c))) return ERR_FILE_HEADER;
    Log(__LINE__, "Incomplete file header!", -1, -1);
    m_VersionMajor = m_VersionMinor = 0;
    return 0;
  }
  if (isInt) return ERR_FILE_HEADER;
  if (fv < 0 || fv > 255) fv = 0;
  m_VersionMajor = static_cast<std::uint8_t>(fv);
  m_VersionMinor = static_cast<std::uint8_t>((fv - m_VersionMajor) * 10 + 0.5f);
  return 0;
}

std::int32_t CPDFFileParser::FindStartXRef(std::uint64_t& offset) {
  // Search the last 2,014 bytes backwards for "startxref" followed by a
  // separator byte: the last 30 bytes, then 64 more at a time. A shorter
  // source is searched as far as whole steps reach; where it ends before
  // the 2,014 bytes without the keyword, the source is too short to be read.
  static const char kKey[] = "startxref";
  constexpr std::uint64_t kWhole = 2014, kFirst = 30, kStep = 64;
  const bool shortSource = m_SourceSize < kWhole;
  std::uint64_t span = kWhole;
  if (shortSource) span = m_SourceSize < kFirst ? 0 : kFirst + (m_SourceSize - kFirst) / kStep * kStep;
  std::uint64_t base = m_SourceSize - span;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(span));
  UseFileStream();
  m_File.Seek(base);
  std::size_t got = 0;
  while (got < tail.size()) {
    std::int64_t n = m_File.Read(tail.data() + got, static_cast<std::uint32_t>(tail.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < 9) return ERR_READ_FILE;
  bool sawKey = false;  // the keyword, though without a separator after it
  for (std::size_t i = got - 9; ; --i) {
    if (std::memcmp(tail.data() + i, kKey, 9) == 0) sawKey = true;
    if (std::memcmp(tail.data() + i, kKey, 9) == 0 && i + 9 < got) {
      std::uint8_t s = tail[i + 9];
      if (s == 0x20 || s == '\n' || s == '\r' || s == '\t' || s == '\f' || s == '\b' || s == 0xA0) {
        Seek(base + i + 9);
        if (!SkipWhiteSpace()) return ERR_NO_STARTXREF;
        std::uint32_t value = 0;
        if (!ReadUInt(value)) return ERR_NO_STARTXREF;
        offset = value;
        return 0;
      }
    }
    if (i == 0) break;
  }
  return shortSource && !sawKey ? ERR_READ_FILE : ERR_NO_STARTXREF;
}

bool CPDFFileParser::SectionContains(std::uint64_t offset) const {
  for (CPDFXRefSection* s = m_LastSection; s != nullptr; s = s->Link)
    if (s->Start != 0 && offset >= s->Start && offset <= s->End) return true;
  return false;
}

std::int32_t CPDFFileParser::Open(bool ownerPassword, const char* password, std::int32_t opt1, std::int32_t opt2) {
  try {
    m_Stream = &m_File;
    m_SourceSize = static_cast<std::uint64_t>(m_File.GetLength());
    if (m_SourceSize <= 127) return ERR_READ_FILE;
    std::int32_t r = CheckHeader("%PDF-");
    if (r < 0) return r;
    std::uint64_t start = 0;
    r = FindStartXRef(start);
    if (r < 0) return r;
    r = OpenSections(start);
    if (r < 0) return r;
    return FinishOpen(ownerPassword, password, opt1, opt2);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  } catch (...) {
    return ERR_UNKNOWN;
  }
}

std::int32_t CPDFFileParser::OpenSections(std::uint64_t startOffset) {
  std::uint64_t offset = startOffset;
  bool sizeKnown = false;
  // Offsets already followed: a /Prev that reaches a section through white
  // space before it would otherwise pass the containment test again.
  std::set<std::uint64_t> visited;
  // A chain that starts with a cross-reference stream is read as a chain of
  // stream objects: a /Prev that names a table there fails the open, and
  // the repair scan reads the file.
  bool streamChain = false;
  for (int count = 0; count < kMaxSections; ++count) {
    std::uint64_t trailerOffset = 0, trailerDictOffset = 0;
    std::uint64_t at = offset;
    std::int32_t r = streamChain ? 2 : LocateXRefTable(at, trailerOffset, trailerDictOffset);
    if (count > 0 && r >= 0 && at != offset && (visited.count(at) != 0 || SectionContains(at))) break;
    visited.insert(offset);
    visited.insert(at);
    // A damaged older section fails the open like a damaged newest one: the
    // objects only it lists would be lost, while the repair scan that
    // follows the failure finds them.
    if (r < 0) return r;
    if (count == 0) streamChain = r == 2;
    CPDFXRefSection* section = nullptr;
    if (r == 2) {
      r = ReadSectionObject(offset, &section);
      if (r < 0) return r;
      if (!section->HasStreamData()) return ERR_READ_TRAILER;
    } else {
      section = NewXRefSection(at, trailerOffset);
      Seek(trailerDictOffset);
      r = ParseDictionary(TObjIdent{0, 0}, section);
      if (r < 0) return r;
    }
    if (!sizeKnown) {
      std::int32_t size = 0;
      if (!GetIntKey(section->First, "/Size", 5, size) || size <= 0) return ERR_READ_TRAILER;
      GrowEntries(static_cast<std::uint64_t>(size));
      sizeKnown = true;
    }
    CPDFParsedObj* prev = FindKey(section->First, "/Prev", 5);
    if (prev == nullptr) break;
    std::int32_t p = GetIntValue(prev, false);
    // A /Prev of 0 or below names no section: locating one there fails the
    // open like any other /Prev that leads to none.
    if (p < 0) return ERR_READ_TRAILER;
    if (SectionContains(static_cast<std::uint32_t>(p)) || visited.count(static_cast<std::uint32_t>(p)) != 0) break;
    offset = static_cast<std::uint32_t>(p);
  }
  // Oldest section first, so that newer sections overwrite older entries.
  for (CPDFXRefSection* s = m_LastSection; s != nullptr; s = s->Link) {
    std::int32_t r = s->HasStreamData() ? ReadXRefStream(s) : ReadTableRows(s);
    if (r < 0) return r;
  }
  // A cross-reference stream may list a wrong offset for itself (qpdf's
  // hybrid files name another object's position there); its true position
  // is known from reading it, and without the correction its number would
  // resolve to that other object. Only an entry whose offset does not lead
  // to the stream's own header is corrected.
  for (CPDFXRefSection* s = m_FirstSection; s != nullptr; s = static_cast<CPDFXRefSection*>(s->Next)) {
    if (!s->HasStreamData()) continue;
    CorrectOwnOffset(s->ObjNum, s->Start);
  }
  return 0;
}

void CPDFFileParser::CorrectOwnOffset(std::uint32_t objNum, std::uint64_t start) {
  if (objNum == 0 || objNum >= EntryCount()) return;
  TXRefEntry& e = m_Entries[objNum];
  if ((e.KindDetail & XREF_KIND_MASK) != XREF_IN_USE || e.Offset == start) return;
  UseFileStream();
  Seek(e.Offset);
  std::uint32_t n = objNum, g = 0;
  if (!ReadObjHeader(n, g, true)) e.Offset = start;
}

std::int32_t CPDFFileParser::LocateXRefTable(std::uint64_t& offset, std::uint64_t& trailerOffset,
                                             std::uint64_t& trailerDictOffset) {
  UseFileStream();
  Seek(offset);
  if (!SkipWhiteSpace()) return ERR_READ_TRAILER;
  std::uint64_t p = CurrentPosition();
  std::uint32_t n = 0, g = 0;
  if (IsDigit(*m_Cur) && ReadObjHeader(n, g, false)) return 2;
  Seek(p);
  if (!EnsureBytes(4) || std::memcmp(m_Cur, "xref", 4) != 0) return ERR_READ_TRAILER;
  offset = p;
  m_Cur += 4;
  for (;;) {
    if (!SkipWhiteSpace()) return ERR_READ_TRAILER;
    if (!IsDigit(*m_Cur)) break;
    std::uint32_t first = 0, count = 0;
    if (!ReadUInt(first) || !SkipWhiteSpace() || !ReadUInt(count) || !SkipWhiteSpace()) return ERR_READ_TRAILER;
    Seek(CurrentPosition() + 20ull * count);
  }
  if (!AtKeyword("trailer", 7)) return ERR_READ_TRAILER;
  trailerOffset = CurrentPosition();
  m_Cur += 7;
  if (!SkipWhiteSpace() || !SkipComments() || *m_Cur != '<') return ERR_READ_TRAILER;
  trailerDictOffset = CurrentPosition();
  return 0;
}

std::int32_t CPDFFileParser::ReadSectionObject(std::uint64_t offset, CPDFXRefSection** out) {
  CPDFXRefSection* section = NewXRefSection(offset, 0);
  if (out != nullptr) *out = section;
  UseFileStream();
  Seek(offset);
  std::uint32_t n = 0, g = 0;
  // The number of the section object is kept as written.
  auto header = [&]() {
    if (!ReadUInt(n) || !SkipWhiteSpace() || !ReadUInt(g) || !SkipWhiteSpace()) return false;
    if (!EnsureBytes(3) || std::memcmp(m_Cur, "obj", 3) != 0) return false;
    m_Cur += 3;
    return SkipWhiteSpace();
  };
  if (!header()) {
    Log(__LINE__, "Invalid object offset!", -1, static_cast<std::int64_t>(offset));
    SkipWhiteSpace();
    if (!header()) return ERR_READ_TRAILER;
  }
  section->ObjNum = n;
  section->Gen = g;
  CBusyEntryGuard busy(m_Entries, n);
  std::int32_t r = ParseDictionary(TObjIdent{n, g}, section);
  if (r < 0) return r;
  section->End = CurrentPosition();
  return 0;
}

std::int32_t CPDFFileParser::ReadHybridStream(CPDFXRefSection* section) {
  CPDFParsedObj* xs = FindKey(section->First, "/XRefStm", 8);
  if (xs == nullptr) return 0;
  std::int32_t off = GetIntValue(xs, false);
  if (off <= 0) return 0;
  // Each stream is read once: sections naming a stream an older section
  // named already would only decode the same rows again.
  if (!m_HybridStreamsRead.insert(static_cast<std::uint32_t>(off)).second) return 0;
  UseFileStream();
  Seek(static_cast<std::uint32_t>(off));
  std::uint32_t n = 0, g = 0;
  if (!ReadObjHeader(n, g, false)) return 0;  // without a header the stream is skipped
  // A temporary record outside the section chains.
  auto* tmp = new (m_NodePool.Alloc(sizeof(CPDFXRefSection))) CPDFXRefSection{};
  const char* key = nullptr;
  std::uint32_t keyLen = 0;
  InitNode(tmp, potXRefSection, nullptr, key, keyLen);
  tmp->ObjNum = n;
  tmp->Gen = g;
  std::int32_t r = ParseDictionary(TObjIdent{n, g}, tmp);
  if (r < 0) return IsFatalError(r) ? r : 0;
  if (!tmp->HasStreamData()) return 0;
  r = ReadXRefStream(tmp);
  if (r < 0) return r;
  m_HybridObjNum = n;
  m_HybridStart = static_cast<std::uint32_t>(off);
  return 0;
}

std::int32_t CPDFFileParser::ReadXRefTables() {
  for (CPDFXRefSection* s = m_LastSection; s != nullptr; s = s->Link) {
    if (s->HasStreamData()) continue;
    std::int32_t r = ReadTableRows(s);
    if (r < 0) return r;
  }
  return 0;
}

std::int32_t CPDFFileParser::ReadTableRows(CPDFXRefSection* section) {
  m_HybridObjNum = 0;
  std::int32_t r = ReadHybridStream(section);
  if (r < 0) return r;
  std::int32_t rows = ReadRowsOf(section);
  if (rows >= 0 && m_HybridObjNum != 0) CorrectOwnOffset(m_HybridObjNum, m_HybridStart);
  return rows;
}

std::int32_t CPDFFileParser::ReadRowsOf(CPDFXRefSection* section) {
  if (section->Start == 0) return 0;  // a trailer found by scanning has no rows
  UseFileStream();
  Seek(section->Start + 4);
  if (!SkipWhiteSpace()) return ERR_READ_TRAILER;
  for (;;) {
    if (m_Cur == m_End && !EnsureBytes(1)) return ERR_READ_TRAILER;
    if (!IsDigit(*m_Cur)) break;
    std::uint32_t first = 0, count = 0;
    if (!ReadUInt(first) || !SkipWhiteSpace() || !ReadUInt(count)) return ERR_READ_TRAILER;
    std::uint64_t end = static_cast<std::uint64_t>(first) + count;
    if (end > 0xFFFFFFFFull) return ERR_READ_XREF;
    if (end > m_Entries.size()) {
      GrowEntries(end);
      Log(__LINE__, "The file contains more xref entries as specified!", -1, -1);
    }
    if (!SkipWhiteSpace()) return ERR_READ_TRAILER;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!EnsureBytes(18)) return ERR_READ_XREF;
      std::uint64_t off = 0;
      if (!ReadXRefOffset(off)) return ERR_READ_XREF;
      while (m_Cur < m_End && *m_Cur <= 32) ++m_Cur;
      EnsureBytes(8);
      if (m_Cur < m_End && *m_Cur == '-') ++m_Cur;
      while (m_Cur < m_End && IsDigit(*m_Cur)) ++m_Cur;
      if (m_Cur < m_End && *m_Cur == '.') {
        ++m_Cur;
        while (m_Cur < m_End && IsDigit(*m_Cur)) ++m_Cur;
      }
      while (m_Cur < m_End && *m_Cur <= 32) ++m_Cur;
      if (m_Cur == m_End && !EnsureBytes(1)) return ERR_READ_TRAILER;
      std::uint8_t type = *m_Cur++;
      std::uint64_t index = static_cast<std::uint64_t>(first) + i;
      if (type == 'f') {
        if (m_Entries.Has(index)) {
          m_Entries[index].Offset = off;
          m_Entries[index].KindDetail = 0;
        }
      } else if (type == 'n') {
        if (TXRefEntry* e = RegisterEntry(index)) {
          e->Offset = off;
          e->KindDetail = XREF_IN_USE;
        }
      } else {
        return ERR_READ_XREF;
      }
      EnsureBytes(2);
      while (m_Cur < m_End && *m_Cur <= 32) ++m_Cur;
    }
    if (!SkipWhiteSpace()) return ERR_READ_TRAILER;
  }
  return 0;
}

std::int32_t CPDFFileParser::ReadXRefStream(CPDFXRefSection* section) {
  CPDFParsedObj* sizeNode = FindKey(section->First, "/Size", 5);
  if (sizeNode == nullptr) return ERR_READ_TRAILER;
  std::int32_t size = GetIntValue(sizeNode, true);
  // Rows go to the array of entries only: the row count bounds the data
  // decoded.
  std::uint32_t limit =
      size < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(m_Entries.DenseSize()));
  const std::int32_t* w = nullptr;
  CPDFParsedObj* wNode = FindKey(section->First, "/W", 2);
  if (wNode == nullptr || GetIntArray(wNode, w) < 3) return ERR_READ_TRAILER;
  std::int32_t widths[3] = {w[0], w[1], w[2]};
  std::vector<std::int32_t> index;
  CPDFParsedObj* indexNode = FindKey(section->First, "/Index", 6);
  if (indexNode != nullptr) {
    const std::int32_t* idx = nullptr;
    std::int32_t n = GetIntArray(indexNode, idx);
    if (n < 2) return ERR_READ_TRAILER;
    index.assign(idx, idx + (n & ~1));
  } else {
    index = {0, static_cast<std::int32_t>(limit)};
  }
  // Only the rows the entries can take are decoded: a stream that inflates
  // far beyond them (a decompression bomb) stops there. PNG predictors add
  // a tag byte to each row, so twice the rows' bytes are allowed.
  std::uint64_t rows = 0;
  for (std::size_t k = 0; k + 1 < index.size(); k += 2) {
    const std::int64_t first = index[k];
    if (first < 0 || first >= limit) continue;
    rows += static_cast<std::uint64_t>(std::clamp<std::int64_t>(index[k + 1], 0, limit - first));
  }
  std::uint64_t rowBytes = 0;
  for (std::int32_t width : widths) rowBytes += width > 0 ? static_cast<std::uint64_t>(width) : 0;
  const std::uint64_t needed = rows > (1ull << 40) / (rowBytes + 1) ? (1ull << 40) : 2 * rows * rowBytes + 64;
  std::vector<std::uint8_t> data;
  std::int64_t r;
  {
    CRestoreOnExit<std::uint64_t> ceiling(m_MaxDecodedSize, std::min(m_MaxDecodedSize, needed));
    r = GetStreamData(TObjIdent{section->ObjNum, section->Gen}, section, data);
  }
  if (r <= 0) return static_cast<std::int32_t>(r);
  DecodeXRefStream(data.data(), data.size(), limit, index.data(), static_cast<std::uint32_t>(index.size()), widths);
  return 0;
}

void CPDFFileParser::DecodeXRefStream(const std::uint8_t* data, std::size_t length, std::uint32_t entryLimit,
                                      const std::int32_t* index, std::uint32_t indexCount,
                                      const std::int32_t* widths) {
  std::uint32_t field[3] = {1, 0, 0};
  std::size_t pos = 0;
  bool repair = InRepairMode();
  for (std::uint32_t k = 0; k + 1 < indexCount; k += 2) {
    std::int32_t first = index[k];
    std::int64_t count = index[k + 1];
    if (first < 0 || static_cast<std::uint32_t>(first) >= entryLimit) continue;
    if (first + count > entryLimit) count = static_cast<std::int64_t>(entryLimit) - first;
    if (count <= 0) continue;
    for (std::int64_t i = 0; i < count && pos < length; ++i) {
      TXRefEntry& e = m_Entries[static_cast<std::size_t>(first + i)];
      e.ObjNum = static_cast<std::uint32_t>(first + i);
      for (int f = 0; f < 3; ++f) {
        std::int32_t wf = widths[f];
        if (wf <= 0) continue;
        if (wf <= 4) {
          if (length - pos < static_cast<std::size_t>(wf)) continue;
          std::uint32_t v = 0;
          for (int b = 0; b < wf; ++b) v = (v << 8) | data[pos++];
          field[f] = v;
        } else {
          std::uint64_t v = 0;
          bool overflow = false;
          for (int b = 0; b < wf && pos < length; ++b) {
            if (v >> 56) overflow = true;
            v = (v << 8) | data[pos++];
          }
          field[f] = (overflow || v > 0xFFFFFFFFull) ? 0 : static_cast<std::uint32_t>(v);
        }
      }
      if (field[0] == 1) {
        if (!repair) e.Offset = field[1];
        e.KindDetail = (field[2] & XREF_DETAIL_MASK) | XREF_IN_USE;
      } else if (field[0] == 2) {
        e.ObjNum = field[1];
        e.KindDetail = (field[2] & XREF_DETAIL_MASK) | XREF_COMPRESSED;
      }
    }
  }
}

std::int32_t CPDFFileParser::SeekCompressedObject(TXRefEntry& entry) {
  return SeekCompressedObject(entry, static_cast<std::uint32_t>(m_Entries.NumberOf(&entry)));
}

std::int32_t CPDFFileParser::SeekCompressedObject(TXRefEntry& entry, std::uint32_t objNum) {
  std::uint32_t streamNum = entry.ObjNum;
  std::uint32_t index = entry.KindDetail & XREF_DETAIL_MASK;
  if (streamNum >= EntryCount()) return ERR_READ_FILE;
  CDepthGuard depth(m_ResolveDepth, MAX_RESOLVE_DEPTH);
  if (!depth.Ok()) return -1;
  if ((m_Entries[streamNum].KindDetail & XREF_KIND_MASK) == XREF_COMPRESSED) return ERR_READ_FILE;
  UseFileStream();
  CPDFParsedObjStream* node = m_Entries[streamNum].ObjStream;
  if (node == nullptr) {
    if (m_Entries[streamNum].Busy != 0) return -1;  // the stream is being read right now
    std::uint64_t off = m_Entries[streamNum].Offset;
    if (off == 0) return ERR_READ_FILE;
    Seek(off);
    std::uint32_t n = 0, g = 0;
    if (!ReadObjHeader(n, g, false)) {
      Log(__LINE__, "Invalid object offset!", streamNum, static_cast<std::int64_t>(CurrentPosition()));
      SkipWhiteSpace();
      if (!ReadObjHeader(n, g, false)) return ERR_READ_FILE;
    }
    node = NewObjStream();
    m_Entries[streamNum].ObjStream = node;
    CBusyEntryGuard busy(m_Entries, streamNum);
    std::int32_t r = ParseDictionary(TObjIdent{streamNum, g}, node);
    if (r < 0) return r;
    if (node->Type() != potStream) return ERR_READ_FILE;
    node->SetType(potObjStream);
  } else if (node->Type() != potObjStream) {
    return ERR_READ_FILE;
  }
  std::int32_t first = 0, n = 0;
  if (!GetIntKey(node->First, "/First", 6, first) || !GetIntKey(node->First, "/N", 2, n)) return ERR_READ_FILE;
  if (n < 0 || first < 0 || index >= static_cast<std::uint32_t>(n)) return ERR_READ_FILE;
  TObjStreamRec* rec = node->Record;
  if (rec == nullptr) {
    auto fresh = std::make_unique<TObjStreamRec>();
    fresh->Owner = node;
    rec = fresh.get();
    node->Record = rec;
    m_ObjStreams.push_back(std::move(fresh));
  }
  if (rec->HasData) {
    if (m_ObjStmStream.GetBuffer(0) != rec->Data.data()) {
      m_ObjStmStream.AttachBuffer(rec->Data.data(), static_cast<std::uint32_t>(rec->Data.size()));
      if (m_WindowStream == &m_ObjStmStream) InvalidateWindow();
    }
    m_Stream = &m_ObjStmStream;
  } else {
    if (rec->Loading) return -1;
    rec->N = static_cast<std::uint32_t>(n);
    std::int32_t r = LoadObjStream(TObjIdent{streamNum, 0}, node, static_cast<std::uint32_t>(n));
    if (r < 0) return r;
  }
  ++rec->Taken;
  // The table names its objects: when the entry at the cross-reference index
  // names another object, the object is looked up by its number. Taking the
  // entry at the index regardless would read another object's value: files
  // that qpdf --check passes (an object stream whose table lists the stream
  // itself first, which shifts every index by one) lose their page tree, and
  // qpdf and mutool look objects up by number too.
  const std::uint32_t wanted = objNum;
  if (index >= rec->Table.size() || rec->Table[index].ObjNum != wanted) {
    for (std::size_t i = 0; i < rec->Table.size(); ++i) {
      if (rec->Table[i].ObjNum == wanted) {
        index = static_cast<std::uint32_t>(i);
        break;
      }
    }
  }
  if (index >= rec->Table.size()) return -1;
  std::uint64_t pos = static_cast<std::uint64_t>(first) + rec->Table[index].Offset;
  if (pos > rec->Data.size()) return -1;
  Seek(pos);
  return 0;
}

std::int32_t CPDFFileParser::LoadObjStream(const TObjIdent& ident, CPDFParsedObjStream* node, std::uint32_t n) {
  TObjStreamRec* rec = node->Record;
  struct TLoadingFlag {
    TObjStreamRec* Rec;
    ~TLoadingFlag() { Rec->Loading = false; }
  } loading{rec};
  rec->Loading = true;
  std::vector<std::uint8_t> data;
  std::int64_t r = GetStreamData(ident, node, data);
  if (r < 0) return static_cast<std::int32_t>(r);
  // Every pair of the table takes at least four bytes, so a count beyond
  // that cannot be right and is not allocated.
  if (static_cast<std::uint64_t>(n) > data.size() / 4 + 1) return ERR_READ_FILE;
  if (data.size() > 0xFFFFFFF0u) return ERR_READ_FILE;  // object streams are read with 32-bit positions
  rec->Data = std::move(data);
  rec->HasData = true;
  rec->Table.clear();
  try {
    rec->Table.reserve(n);
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  }
  m_ObjStmStream.AttachBuffer(rec->Data.data(), static_cast<std::uint32_t>(rec->Data.size()));
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
  m_Stream = &m_ObjStmStream;
  Seek(0);
  if (!FillBuffer(64)) return ERR_READ_FILE;
  if (!IsDigit(*m_Cur)) {
    Log(__LINE__, "XRef stream starts with whitespace characters!", -1, -1);
    if (!SkipWhiteSpace()) return ERR_READ_FILE;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t objNum = 0, offset = 0;
    if (!ReadUInt(objNum) || !SkipWhiteSpace() || !ReadUInt(offset)) return ERR_READ_FILE;
    if (!SkipWhiteSpace() && i + 1 < n) return ERR_READ_FILE;
    rec->Table.push_back(TObjStreamEntry{objNum, offset});
  }
  return 0;
}

} // namespace Tarvoni
