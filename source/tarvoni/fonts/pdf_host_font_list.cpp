/*
 * Gathers the host's font files, reads their names, style and embedding rights, and answers
 * enumerations and queries about them. Search paths only queue files; ScanFiles reads the queue,
 * and the enumerations call it first. While a file is read, m_Current holds the unfinished record
 * that the Read methods fill in turn, until FileCurrent moves it into the list of its base type.
 * There the fonts of a family hang in a chain behind one head record. A running enumeration holds
 * back scanning and the emptying of the lists, since both would change what it walks.
 */
#include "tarvoni/fonts/pdf_host_font_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_folder_scan.h"

namespace Tarvoni {

namespace {

constexpr std::size_t kMaxPathLength = 768;
constexpr std::size_t kMaxFolderLength = 758;
constexpr std::uint32_t kMinFontFileSize = 100;
// Also sizes the offset array on the stack in ReadSfnt, 64 bytes for 16 members.
constexpr std::uint32_t kMaxCollectionMembers = 16;

// A font file that cannot be read as it claims.
[[noreturn]] void ThrowDamaged() { throw DOCDRV::CDrvException(DRV_FONT::E_ERR_READING_FILE); }

std::uint16_t BE16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t BE32(const std::uint8_t* p) noexcept {
  // The bytes are widened before the shift, because a byte of 0x80 or more moved up by 24 bits
  // would overflow a signed int.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
// The parameter takes exactly four characters and the terminator, so a tag of another length does
// not compile; "CFF " needs its space. Tag("OTTO") is 0x4F54544F, which compares directly with
// BE32 of the file's bytes.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[2])) << 8 | static_cast<std::uint8_t>(t[3]);
}

// Offsets come in as 64 bits so that a sum past 32 bits is refused here and does not wrap to a
// valid looking position.
bool SeekTo(std::FILE* f, std::uint64_t offset) {
  return offset <= 0x7FFFFFFFu && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
}

bool ReadAt(std::FILE* f, std::uint64_t offset, void* buffer, std::size_t n) {
  return SeekTo(f, offset) && std::fread(buffer, 1, n, f) == n;
}

// Makes one checksum for each comparison kind from 0 to 3, restarting the state each time. A key's
// place in the array is its kind, which ContainsKey and SharesKey rely on.
void NameKeys(const DRV_FONT::CFontString& text, std::uint32_t keys[4]) noexcept {
  const auto* units = reinterpret_cast<const std::uint16_t*>(text.Text().c_str());
  for (std::int32_t kind = 0; kind < 4; ++kind) {
    std::uint32_t state = 0xFFFFFFFFu;
    keys[kind] = DOCDRV::CRC32StrW(state, kind, units);
  }
}

// Languages tried in turn for the primary names.
constexpr std::uint16_t kLanguagePreference[] = {
    0,     0x409, 0x809, 0xC09, 0x1009, 0x1409, 0x1809, 0x407, 0x807, 0xC07, 0x1007, 0x1407,
    0x42D, 0x403, 0x406, 0x413, 0x813,  0x40B,  0x40C,  0x80C, 0xC0C, 0x100C, 0x140C, 0x40F,
    0x410, 0x810, 0x414, 0x814, 0x816,  0x416,  0xC0A,  0x40A, 0x80A, 0x41D};
// Languages whose names may stand in when the chosen platform lacks one.
constexpr std::uint16_t kFallbackLanguages[] = {
    0,     0x403, 0x406, 0x407, 0x409, 0x40A, 0x40B, 0x40C, 0x40F,  0x410,  0x413,  0x414,  0x416,
    0x41D, 0x42D, 0x807, 0x809, 0x80A, 0x80C, 0x810, 0x813, 0x814,  0x816,  0xC07,  0xC09,  0xC0A,
    0xC0C, 0x1007, 0x1009, 0x100C, 0x1407, 0x1409, 0x140C, 0x1809};

struct TNameRecord {
  std::uint16_t Platform, Encoding, Language, NameID, Length;
  // Wider than the 16-bit fields it is summed from, as the start of the strings plus a name's own
  // offset can exceed 65535.
  std::uint32_t Offset;  // from the table start
};

// Maps the name IDs for family (1), full name (4) and PostScript name (6) to the slots 0, 1 and 2
// used in ReadNameTable.
int NameSlot(std::uint16_t nameID) noexcept { return nameID == 1 ? 0 : nameID == 4 ? 1 : nameID == 6 ? 2 : -1; }

// Decodes one name. Unicode and Microsoft names are UTF-16 big-endian;
// Macintosh names are 8-bit; other platforms are UTF-16 when their language
// is set or their first byte is 0.
bool DecodeName(const std::uint8_t* table, std::uint32_t tableLength, const TNameRecord& r,
                DRV_FONT::CFontString& out) {
  // Names are checked against the table here, not when the records are read. Callers must skip
  // names of length 0, since the platform test below may look at the first byte.
  if (static_cast<std::uint64_t>(r.Offset) + r.Length > tableLength) return false;
  const std::uint8_t* p = table + r.Offset;
  bool wide = r.Platform == 0 || r.Platform == 3 || (r.Platform != 1 && (r.Language != 0 || p[0] == 0));
  std::u16string text;
  if (wide) {
    text.reserve(r.Length / 2);
    // An odd last byte is dropped: a length of 5 gives two characters.
    for (std::uint32_t i = 0; i + 1 < r.Length; i += 2) text.push_back(static_cast<char16_t>(BE16(p + i)));
  } else {
    text.reserve(r.Length);
    for (std::uint32_t i = 0; i < r.Length; ++i) text.push_back(static_cast<char16_t>(p[i]));
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  // A name made up of zeros alone counts as missing, so the caller goes on looking for another
  // record.
  if (text.empty()) return false;
  out = DRV_FONT::CFontString::FromUTF16(text);
  return true;
}

bool InList(std::uint16_t language, const std::uint16_t* list, std::size_t n) noexcept {
  return std::find(list, list + n, language) != list + n;
}

// -1, 0, 1 as the engine orders texts: by character value.
int CompareText(const DRV_FONT::CFontString& a, const DRV_FONT::CFontString& b) noexcept {
  int c = a.Text().compare(b.Text());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The result is the position in the list, and ScanFiles depends on the order: 0 to 3 are read as
// sfnt files, 4 and 5 as Type 1. The case of ASCII letters does not matter, so "TTF" gives 0.
std::int32_t TypeOfExtension(const std::string& ext) {
  std::string lower(ext);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  static const char* const kExtensions[] = {"ttf", "ttc", "otf", "tte", "pfb", "pfa"};
  for (std::int32_t i = 0; i < 6; ++i)
    if (lower == kExtensions[i]) return i;
  if (lower == "t1") return 5;  // a Type 1 program like a PFA file, often with a binary eexec section
  return -1;
}

// Type 1 has to be tested first, because its records keep Length1 in Embedding and those bits say
// nothing about permission. For the others, 1 gives flag 4, 2 gives 0, and 0 gives 6.
std::uint32_t EnumFlags(const CHostFont& f) noexcept {
  if (f.BaseType == fbtType1) return 6;
  if (f.Embedding & 1) return 4;
  if (f.Embedding & 2) return 0;
  return 6;
}

} // namespace

// ---------------------------------------------------------------------------
// Names

void CHostNameSet::AddName(const DRV_FONT::CFontString& name) {
  // The first name added stays in front, as PrimaryW returns it; later ones go in right behind it.
  // Adding A, B and C leaves A, C, B. Empty and repeated names are ignored.
  if (name.IsEmpty()) return;
  for (const auto& n : m_Names)
    if (n.Text == name) return;
  THostFontName entry{name, {}};
  NameKeys(name, entry.Keys);
  if (m_Names.empty())
    m_Names.push_back(std::move(entry));
  else
    m_Names.insert(m_Names.begin() + 1, std::move(entry));
}

bool CHostNameSet::ContainsKey(std::int32_t kind, std::uint32_t key) const noexcept {
  if (kind < 0 || kind > 3) return false;
  for (const auto& n : m_Names)
    if (n.Keys[kind] == key) return true;
  return false;
}

bool CHostNameSet::SharesKey(const CHostNameSet& other, std::int32_t kind) const noexcept {
  for (const auto& n : m_Names)
    if (other.ContainsKey(kind, n.Keys[kind])) return true;
  return false;
}

// The pointer reaches into the first entry's text, so it must not be kept across a change of the
// set: adding a name can move the entries.
const std::uint16_t* CHostNameSet::PrimaryW() const noexcept {
  return m_Names.empty() ? nullptr : reinterpret_cast<const std::uint16_t*>(m_Names[0].Text.Text().c_str());
}

// Each step empties a record's Next before the record is destroyed, so its own destructor finds no
// chain to follow.
CHostFont::~CHostFont() {
  // Long family chains are taken apart one by one, not by recursion.
  std::unique_ptr<CHostFont> next = std::move(Next);
  while (next) next = std::move(next->Next);
}

// ---------------------------------------------------------------------------
// Folders and files

CHostFontFamilies& CHostFontList::List(std::int32_t kind) noexcept { return m_Lists[kind]; }
const CHostFontFamilies& CHostFontList::List(std::int32_t kind) const noexcept { return m_Lists[kind]; }

void CHostFontList::AddSearchPathW(const std::uint16_t* path, bool recursive) {
  if (!path) return;
  std::string utf8 = Utf16PathToUtf8(path);
  AddSearchPath(utf8.c_str(), recursive);
}

// Takes a folder or a single file. A folder is searched at once for file names, but no font is
// read before the next ScanFiles.
void CHostFontList::AddSearchPath(const char* path, bool recursive) {
  if (!path) return;
  std::size_t len = std::strlen(path);
  if (len == 0 || len > kMaxPathLength) return;
  std::string p(path, len);
  // A path that starts with two equal characters keeps both as given, while later backslashes are
  // turned: \\host\fonts becomes \\host/fonts.
  bool keepLead = p.size() >= 2 && p[0] == p[1];
  for (std::size_t i = keepLead ? 2 : 0; i < p.size(); ++i)
    if (p[i] == '\\') p[i] = '/';
  if (!p.empty() && p.back() == '/') p.pop_back();

  struct stat st;
  if (p.empty() || stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // Whatever is not an existing folder is queued as type 9, meaning that the first bytes decide
    // the format. A file that does not exist is dropped when ScanFiles fails to open it.
    RegisterFile(p, 9);
    return;
  }
  // Folders are compared with their slash, so "/fonts" and "/fonts/" are one entry. A known folder
  // is not searched again, even if this call asks for its subfolders and the first did not.
  p += '/';
  for (const auto& known : m_SearchPaths)
    if (known == p) return;
  m_SearchPaths.push_back(p);
  ScanFolder(p, recursive);
}

void CHostFontList::ScanFolder(std::string folder, bool recursive) {
  if (folder.size() > kMaxFolderLength) return;
  if (folder.empty() || folder.back() != '/') folder += '/';
  ForEachFolderEntry(folder, kMaxPathLength, [&](const std::string& name, const std::string& path) {
    // A name with a dot is judged by its extension alone and not entered as a folder, so a folder
    // "fonts.d" is passed over. This also keeps "." and ".." out of the recursion.
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
      std::int32_t type = TypeOfExtension(name.substr(dot + 1));
      if (type >= 0) RegisterFile(path, type);
      return;
    }
    struct stat st;
    if (recursive && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ScanFolder(path, true);
  });
}

void CHostFontList::RegisterFile(const std::string& path, std::int32_t type) {
  std::size_t cut = path.find_last_of("/\\");
  std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
  std::uint32_t state = 0xFFFFFFFFu;
  // The key covers the file name without its folder and ignores case, so of "a/Sans.ttf" and
  // "b/SANS.TTF" the first one queued stays. The comparison reaches only files still waiting,
  // because ScanFiles empties the queue.
  std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcNoCase, name.c_str());
  for (const auto& f : m_Files)
    if (f.NameKey == key) return;
  m_Files.push_back(TFileEntry{key, type, path});
}

// One buffer serves all reads and never shrinks during a scan. A later call may move or overwrite
// it, so values needed afterwards must be copied out first, as ReadTableDirectory does with its
// table offsets.
std::uint8_t* CHostFontList::Buffer(std::size_t size) {
  if (m_ReadBuffer.size() < size) m_ReadBuffer.resize(size);
  return m_ReadBuffer.data();
}

void CHostFontList::ScanFiles() {
  if (m_Files.empty() || m_Enumerating) return;
  std::vector<TFileEntry> files;
  // The queue is taken over before reading, so files are not read twice even when a shortage of
  // memory ends the scan early.
  files.swap(m_Files);
  struct Cleanup {
    CHostFontList& list;
    // Runs on an exception too, so a half-filled record does not outlive the scan.
    ~Cleanup() {
      list.m_ReadBuffer.clear();
      list.m_ReadBuffer.shrink_to_fit();
      list.m_Current.reset();
    }
  } cleanup{*this};
  for (const auto& entry : files) {
    if (entry.Type > 5 && entry.Type != 9) continue;
    std::FILE* f = std::fopen(entry.Path.c_str(), "rb");
    if (!f) continue;
    struct Closer {
      std::FILE* f;
      ~Closer() { std::fclose(f); }
    } closer{f};
    struct stat st;
    // The upper bound keeps sizes within 32 bits and within what SeekTo accepts.
    if (fstat(fileno(f), &st) != 0 || st.st_size < kMinFontFileSize || st.st_size > 0x7FFFFFFF) continue;
    std::uint32_t size = static_cast<std::uint32_t>(st.st_size);
    bool sfnt = entry.Type <= 3;
    if (entry.Type == 9) {
      std::uint8_t head[4];
      if (!ReadAt(f, 0, head, 4)) continue;
      std::uint32_t tag = BE32(head);
      sfnt = tag == 0x00010000u || tag == Tag("true") || tag == Tag("typ1") || tag == Tag("ttcf") ||
             tag == Tag("OTTO");
    }
    if (!sfnt) {
      // A type 9 file without a known sfnt tag also ends up here and is tried as Type 1.
      if (entry.Type >= 4) ReadType1File(entry.Path, size);
      continue;
    }
    ReadFontFile(f, entry.Path, size);
  }
  for (auto& list : m_Lists) {
    if (list.Heads.size() < 2) continue;
    // Only the heads are sorted; chained fonts keep their order. A handle of GetSysFontInfo
    // contains a head's index, so one obtained before a scan may name another font after it.
    std::stable_sort(list.Heads.begin(), list.Heads.end(),
                     [](const std::unique_ptr<CHostFont>& a, const std::unique_ptr<CHostFont>& b) {
                       return CompareText(a->PostScriptName, b->PostScriptName) < 0;
                     });
  }
}

void CHostFontList::ReadFontFile(std::FILE* file, const std::string& path, std::uint32_t fileSize) {
  try {
    ReadSfnt(file, path, 0, fileSize);
  } catch (const DOCDRV::CDrvException& e) {
    // Only a shortage of memory ends the scan; damaged files are skipped.
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

void CHostFontList::ReadSfnt(std::FILE* file, const std::string& path, std::uint32_t offset,
                             std::uint32_t fileSize) {
  std::uint8_t head[12];
  if (!ReadAt(file, offset, head, 4)) ThrowDamaged();
  std::uint32_t tag = BE32(head);
  auto begin = [&](std::uint32_t memberTag) {
    m_Current = std::make_unique<CHostFont>();
    // Every tag other than these two makes a TrueType record, so a file accepted by its extension
    // with an odd tag is left for the table directory to reject.
    bool openType = memberTag == Tag("OTTO") || memberTag == Tag("typ1");
    m_Current->BaseType = openType ? fbtOpenType : fbtTrueType;
    m_Current->DataOffset = offset;
    m_Current->FileSize = fileSize;
  };
  if (tag != Tag("ttcf")) {
    begin(tag);
    // The file types are 0 for TrueType, 1 for a collection member and 2 for OpenType. FileCurrent
    // compares them when it looks for duplicates.
    m_Current->FileType = m_Current->BaseType == fbtOpenType ? 2 : 0;
    // Reading the tag moved the file position, and ReadTableDirectory starts wherever the file
    // stands.
    if (!SeekTo(file, offset)) ThrowDamaged();
    ReadTableDirectory(file);
    m_Current->FilePath = path;
    FileCurrent();
    return;
  }
  if (!ReadAt(file, offset, head, 12)) ThrowDamaged();
  // Members past the limit are ignored: a collection of 20 gives its first 16.
  std::uint32_t count = std::min(BE32(head + 8), kMaxCollectionMembers);
  std::uint8_t offsets[4 * kMaxCollectionMembers];
  if (!ReadAt(file, offset + 12, offsets, 4 * count)) ThrowDamaged();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t memberTag[4];
    std::uint64_t at = static_cast<std::uint64_t>(BE32(offsets + 4 * i)) + offset;
    // An offset outside the file ends the loop without an error, and the members filed before it
    // stay.
    if (at + 12 > fileSize || !ReadAt(file, at, memberTag, 4)) break;
    begin(BE32(memberTag));
    m_Current->FileType = 1;
    // DataOffset remains the collection's start, since the table offsets count from there; Index
    // is what tells the members apart.
    m_Current->Index = i;
    try {
      if (!SeekTo(file, at)) break;
      ReadTableDirectory(file);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
      // Damage in one member ends the collection quietly but keeps the earlier ones. Rethrowing is
      // left to a shortage of memory.
      break;
    }
    m_Current->FilePath = path;
    FileCurrent();
  }
}

void CHostFontList::ReadTableDirectory(std::FILE* file) {
  long here = std::ftell(file);
  if (here < 0) ThrowDamaged();
  std::uint8_t header[12];
  if (std::fread(header, 1, 12, file) != 12) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 149));
  std::uint32_t numTables = BE16(header + 4);
  std::uint8_t* records = Buffer(std::max<std::size_t>(8193, numTables * 16 + 1));
  if (std::fread(records, 1, numTables * 16, file) != numTables * 16) ThrowDamaged();

  struct {
    std::uint32_t Offset = 0, Length = 0;
    bool Found = false;
  } name, os2, headTable, cff;
  int seen = 0;
  // The tables loca and cmap are counted but not read; they only help to tell a complete font. The
  // search stops at the fifth table of interest.
  for (std::uint32_t i = 0; i < numTables && seen < 5; ++i) {
    const std::uint8_t* r = records + 16 * i;
    std::uint32_t t = BE32(r);
    auto note = [&](decltype(name)& slot) {
      slot.Offset = BE32(r + 8);
      slot.Length = BE32(r + 12);
      slot.Found = true;
    };
    if (t == Tag("name")) note(name);
    else if (t == Tag("OS/2")) note(os2);
    else if (t == Tag("head")) note(headTable);
    else if (t == Tag("CFF ")) note(cff);
    else if (t != Tag("loca") && t != Tag("cmap")) continue;
    ++seen;
  }
  // A font with OS/2 must show five of these tables: name, OS/2, head and cmap with either loca or
  // CFF, for example. Without OS/2 the name table is enough here, but ReadStyle will then need
  // head.
  if ((os2.Found && seen < 5) || !name.Found) ThrowDamaged();
  // Table offsets count from the start of the file (or collection).
  std::uint32_t base = m_Current->DataOffset;
  ReadNameTable(file, base + name.Offset, name.Length);
  if (cff.Found) ReadCIDInfo(file, base + cff.Offset, cff.Length);
  // A length of 0 tells ReadStyle that the table is absent.
  ReadStyle(file, os2.Found ? base + os2.Offset : 0, os2.Found ? os2.Length : 0,
            headTable.Found ? base + headTable.Offset : 0, headTable.Found ? headTable.Length : 0);
}

void CHostFontList::ReadNameTable(std::FILE* file, std::uint32_t offset, std::uint32_t length) {
  CHostFont& cur = *m_Current;
  if (length < 6 || static_cast<std::uint64_t>(offset) + length > cur.FileSize) ThrowDamaged();
  std::uint8_t* table = Buffer(std::max<std::size_t>(8193, length));
  if (!ReadAt(file, offset, table, length)) ThrowDamaged();
  std::uint32_t count = BE16(table + 2);
  std::uint32_t stringOffset = BE16(table + 4);
  // The stated count is cut to the records that fit behind the 6-byte header: a table of 30 bytes
  // has room for two.
  count = std::min(count, (length - 6) / 12);

  std::vector<TNameRecord> records;
  records.reserve(count);
  std::uint32_t perPlatform[4] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = table + 6 + 12 * i;
    TNameRecord rec{BE16(r), BE16(r + 2), BE16(r + 4), BE16(r + 6), BE16(r + 8), stringOffset + BE16(r + 10)};
    records.push_back(rec);
    if (rec.Platform < 4 && NameSlot(rec.NameID) >= 0 && rec.Length) ++perPlatform[rec.Platform];
  }
  // The platform with the most usable names wins. On a tie, platform 3 beats all others and 0
  // beats 1, while 2 must have more than those before it.
  std::uint16_t platform = 1;
  std::uint32_t best = perPlatform[1];
  if (perPlatform[0] >= best) platform = 0, best = perPlatform[0];
  if (perPlatform[2] > best) platform = 2, best = perPlatform[2];
  if (perPlatform[3] >= best) platform = 3, best = perPlatform[3];

  DRV_FONT::CFontString names[3];  // family, full name, PostScript name
  bool found[3] = {};
  bool psFromTable = false;
  std::int32_t refLanguage = -1;
  auto take = [&](const TNameRecord& r) {
    int slot = NameSlot(r.NameID);
    if (slot < 0 || found[slot] || !r.Length) return;
    // A record that cannot be decoded leaves its slot open for a later one.
    if (!DecodeName(table, length, r, names[slot])) return;
    found[slot] = true;
    if (slot == 2) refLanguage = r.Language;
  };
  auto allFound = [&] { return found[0] && found[1] && found[2]; };

  // The first language that yields any name ends this search, which keeps the three names in one
  // language where possible. The next two passes fill open slots only: first from any language of
  // the platform, then from any platform in the fallback languages.
  for (std::uint16_t language : kLanguagePreference) {
    for (const auto& r : records)
      if (r.Platform == platform && r.Language == language) take(r);
    if (found[0] || found[1] || found[2]) {
      if (refLanguage < 0) refLanguage = language;
      break;
    }
  }
  if (!allFound())
    for (const auto& r : records)
      if (r.Platform == platform) take(r);
  if (!allFound())
    for (const auto& r : records)
      if (InList(r.Language, kFallbackLanguages, sizeof(kFallbackLanguages) / sizeof(kFallbackLanguages[0]))) take(r);

  if (!found[0] && !found[1] && !found[2]) ThrowDamaged();
  psFromTable = found[2];
  if (!found[2]) names[2] = found[1] ? names[1] : names[0];
  if (!found[0]) names[0] = psFromTable ? names[2] : names[1];
  if (!found[1]) names[1] = names[0];

  names[2].RemoveSpaces();
  names[2].Narrow();
  cur.PostScriptName = names[2];
  cur.PostScriptNameA = names[2].ToAnsi();
  cur.FamilyNames.AddName(names[0]);
  cur.FullNames.AddName(names[1]);

  for (const auto& r : records) {
    if (r.Platform != platform || (r.NameID != 1 && r.NameID != 4) || !r.Length) continue;
    // 0x409 and 0 are treated as the same language here, so names under 0 are not added as
    // translations.
    bool sameLanguage = r.Language == refLanguage || (refLanguage == 0x409 && r.Language == 0);
    if (sameLanguage) continue;
    DRV_FONT::CFontString alt;
    if (!DecodeName(table, length, r, alt)) continue;
    (r.NameID == 1 ? cur.FamilyNames : cur.FullNames).AddName(alt);
  }
}

void CHostFontList::ReadStyle(std::FILE* file, std::uint32_t os2Offset, std::uint32_t os2Length,
                              std::uint32_t headOffset, std::uint32_t headLength) {
  CHostFont& cur = *m_Current;
  std::uint8_t os2[78];
  // An OS/2 table shorter than 78 bytes is not used, and the style then comes from head.
  if (os2Length >= 78) {
    if (!ReadAt(file, os2Offset, os2, 78)) ThrowDamaged();
    std::uint32_t weight = BE16(os2 + 4);
    if (weight == 0) weight = 400;
    else if (weight <= 10) weight *= 100;
    std::uint16_t fsType = BE16(os2 + 8);
    // The most generous bit wins: 2 forbids embedding only when neither 4 nor 8 is set, and 4
    // limits it to preview and print only without 8. An fsType of 6 therefore gives 2.
    if ((fsType & 2) && !(fsType & 0xC))
      cur.Embedding = 1;
    else if ((fsType & 4) && !(fsType & 8))
      cur.Embedding = 2;
    std::uint16_t fsSelection = BE16(os2 + 62);
    std::uint32_t style = 0;
    if (fsSelection & 0x20) {
      style |= 2;
      if (weight < 700) weight = 700;
    }
    if (fsSelection & 1) style |= 1;
    // Weights are cut to full hundreds, 650 to 600, and capped at 1000, which still fits the ten
    // bits read back from bit 20 on.
    weight = weight / 100 * 100;
    if (weight > 1000) weight = 1000;
    // The low bits hold italic (1) and bold (2), the weight starts at bit 20: bold at 700 is
    // 0x2BC00002.
    cur.Style = style | weight << 20;
    for (int i = 0; i < 4; ++i) cur.UnicodeRange[i] = BE32(os2 + 42 + 4 * i);
    return;
  }
  if (headLength >= 54) {
    std::uint8_t mac[2];
    if (!ReadAt(file, headOffset + 44, mac, 2)) ThrowDamaged();
    std::uint16_t macStyle = BE16(mac);
    // The head table knows bold or not, so the weight is either 700 with the bold bit or 400.
    cur.Style = (macStyle & 1) ? 0x2BC00002u : 0x19000000u;
    if (macStyle & 2) cur.Style |= 1;
    return;
  }
  ThrowDamaged();
}

void CHostFontList::FileCurrent() {
  std::unique_ptr<CHostFont> cur = std::move(m_Current);
  NameKeys(cur->PostScriptName, cur->PostScriptKeys);
  CHostFontFamilies& list = m_Lists[cur->BaseType];
  std::size_t n = list.Heads.size();
  CHostFont* family = nullptr;
  // Looks from both ends towards the middle: with five heads the order is 0, 4, 1, 3, 2. One
  // shared name under key kind 0, in any language, is enough to join a family.
  for (std::size_t i = 0; 2 * i + 1 <= n && !family; ++i) {
    if (list.Heads[i]->FamilyNames.SharesKey(cur->FamilyNames, 0)) family = list.Heads[i].get();
    else if (list.Heads[n - 1 - i]->FamilyNames.SharesKey(cur->FamilyNames, 0)) family = list.Heads[n - 1 - i].get();
  }
  if (!family) {
    list.Heads.push_back(std::move(cur));
    return;
  }
  for (CHostFont* r = family; r; r = r->Next.get()) {
    // A duplicate needs the same PostScript key and the same file type, so a font found both alone
    // and in a collection is kept twice.
    if (r->PostScriptKeys[0] != cur->PostScriptKeys[0] || r->FileType != cur->FileType) continue;
    if (r->FileSize < cur->FileSize) {
      // The larger file wins; the record keeps its place and family names.
      r->FilePath = std::move(cur->FilePath);
      // All fields that describe the file have to move together. A field added to the record must
      // be added here too, or the entry would mix two files.
      r->FullNames = std::move(cur->FullNames);
      r->PostScriptName = cur->PostScriptName;
      r->PostScriptNameA = cur->PostScriptNameA;
      std::copy(cur->PostScriptKeys, cur->PostScriptKeys + 4, r->PostScriptKeys);
      r->CIDInfo = std::move(cur->CIDInfo);
      r->DataOffset = cur->DataOffset;
      r->FileSize = cur->FileSize;
      r->FileType = cur->FileType;
      r->Index = cur->Index;
      r->FixedPitch = cur->FixedPitch;
      r->Embedding = cur->Embedding;
      r->Length2 = cur->Length2;
      r->Style = cur->Style;
      std::copy(cur->UnicodeRange, cur->UnicodeRange + 4, r->UnicodeRange);
    }
    return;
  }
  // The old chain is handed to the new record before the head's link is replaced; the other way
  // round it would be lost. New fonts thus stand directly behind the head.
  cur->Next = std::move(family->Next);
  family->Next = std::move(cur);
  ++list.ChainedCount;
}

// ---------------------------------------------------------------------------
// Enumeration and queries

std::uint32_t CHostFontList::FontCount(std::uint32_t searchOrder) const noexcept {
  std::uint32_t total = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // The search order holds four list numbers, highest byte first. A list named twice is counted
    // twice here, unlike in DistinctFontCount. A zero byte does not mean none, it names list 0.
    std::uint32_t kind = (searchOrder >> shift) & 0xFF;
    if (kind <= fbtOpenType) total += m_Lists[kind].FontCount();
  }
  return total;
}

namespace {

// The lists a search order names, each once, in order.
std::vector<std::int32_t> DistinctKinds(std::uint32_t searchOrder) {
  std::vector<std::int32_t> kinds;
  for (int shift = 24; shift >= 0; shift -= 8) {
    std::int32_t kind = static_cast<std::int32_t>((searchOrder >> shift) & 0xFF);
    if (kind <= fbtOpenType && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return kinds;
}

// The fonts of the lists a search order names, each list once.
std::uint32_t DistinctFontCount(const CHostFontList& fonts, std::uint32_t searchOrder) {
  std::uint32_t total = 0;
  for (std::int32_t kind : DistinctKinds(searchOrder)) total += fonts.List(kind).FontCount();
  return total;
}

} // namespace

std::int32_t CHostFontList::Enumerate(std::uint32_t searchOrder,
                                     const std::function<bool(const CHostFont&, const std::uint16_t*)>& visit) {
  struct Walking {
    CHostFontList& list;
    // A counter, not a flag, because a callback may start another enumeration; the lists are
    // emptied when the outermost one ends, also after an exception.
    explicit Walking(CHostFontList& l) : list(l) { ++list.m_Enumerating; }
    ~Walking() {
      if (--list.m_Enumerating == 0 && list.m_ClearPending) list.ClearLists();
    }
  } walking(*this);
  std::int32_t count = 0;
  for (std::int32_t kind : DistinctKinds(searchOrder)) {
    const CHostFontFamilies& list = m_Lists[kind];
    for (const auto& head : list.Heads) {
      // The head's family name is passed for the whole chain, so all its fonts are reported under
      // one family.
      const std::uint16_t* family = head->FamilyNames.PrimaryW();
      if (!family) continue;
      for (const CHostFont* r = head.get(); r; r = r->Next.get()) {
        ++count;
        // The font was counted before the visit, so stopping at the third font returns 3. A Clear
        // made by the callback ends the walk as well.
        if (visit(*r, family) || m_ClearPending) return count;
      }
    }
  }
  return count;
}

std::int32_t CHostFontList::EnumHostFonts(const void* data, std::uint32_t searchOrder, TEnumFontProc callback) {
  ScanFiles();
  // Without a callback the fonts are only counted, each list once, as the walk would visit them.
  if (!callback) return static_cast<std::int32_t>(DistinctFontCount(*this, searchOrder));
  return Enumerate(searchOrder, [&](const CHostFont& r, const std::uint16_t* family) {
    return callback(data, family, r.PostScriptNameA.c_str(), static_cast<std::int32_t>(r.Style)) != 0;
  });
}

std::int32_t CHostFontList::EnumHostFontsEx(const void* data, std::uint32_t searchOrder, TEnumFontProcEx callback) {
  ScanFiles();
  if (!callback) return static_cast<std::int32_t>(DistinctFontCount(*this, searchOrder));
  return Enumerate(searchOrder, [&](const CHostFont& r, const std::uint16_t* family) {
    return callback(data, family, r.PostScriptNameA.c_str(), static_cast<std::int32_t>(r.Style), r.BaseType,
                    static_cast<std::int32_t>(EnumFlags(r)), r.FilePath.c_str()) != 0;
  });
}

// A handle holds the position in the search order (1 to 4) in its top byte, the place in the
// family chain in the next and the head's index in the low 16 bits: 0x02010005 is the second font
// of head 5 in the second list. Handle 0 reports the first font, and the result is the next
// handle, or 0 at the end. Files still queued are not read here.
std::int32_t CHostFontList::GetSysFontInfo(std::int32_t handle, std::uint32_t searchOrder, TSysFontInfo* info) {
  const std::int32_t kBadHandle = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);
  const std::int32_t kBadSize = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408);
  auto listAt = [&](std::uint32_t pos) -> const CHostFontFamilies* {
    std::uint32_t kind = (searchOrder >> (8 * (4 - pos))) & 0xFF;
    return kind <= fbtOpenType ? &m_Lists[kind] : nullptr;
  };
  auto firstFrom = [&](std::uint32_t pos) -> std::int32_t {
    for (; pos <= 4; ++pos) {
      const CHostFontFamilies* l = listAt(pos);
      if (l && !l->Heads.empty()) return static_cast<std::int32_t>(pos << 24);
    }
    return 0;
  };
  if (handle == 0 || !info) {
    std::int32_t first = firstFrom(1);
    if (!info) return first;
    if (!first) {
      if (info->StructSize != sizeof(TSysFontInfo)) throw DOCDRV::CDrvException(kBadSize);
      std::uint32_t size = info->StructSize;
      std::memset(info, 0, sizeof(TSysFontInfo));
      info->StructSize = size;
      return 0;
    }
    handle = first;
  }
  std::uint32_t pos = static_cast<std::uint32_t>(handle) >> 24;
  std::uint32_t member = (static_cast<std::uint32_t>(handle) >> 16) & 0xFF;
  std::uint32_t index = static_cast<std::uint32_t>(handle) & 0xFFFF;
  // Must come before listAt, where position 0 would shift by 32 bits, which is undefined.
  if (pos == 0 || pos > 4) throw DOCDRV::CDrvException(kBadHandle);
  if (info->StructSize != sizeof(TSysFontInfo)) throw DOCDRV::CDrvException(kBadSize);
  const CHostFontFamilies* list = listAt(pos);
  if (!list) return 0;
  if (index >= list->Heads.size()) throw DOCDRV::CDrvException(kBadHandle);
  const CHostFont* r = list->Heads[index].get();
  for (std::uint32_t i = 0; i < member && r; ++i) r = r->Next.get();
  if (!r) throw DOCDRV::CDrvException(kBadHandle);

  const CHostFont& head = *list->Heads[index];
  // Everything behind StructSize is cleared, so fields that do not apply to this font read as 0 or
  // null.
  std::memset(reinterpret_cast<std::uint8_t*>(info) + sizeof(info->StructSize), 0,
              sizeof(TSysFontInfo) - sizeof(info->StructSize));
  info->BaseType = r->BaseType;
  if (r->CIDInfo) {
    info->CIDOrdering = r->CIDInfo->Ordering.c_str();
    info->CIDRegistry = r->CIDInfo->Registry.c_str();
    info->CIDSupplement = r->CIDInfo->Supplement;
  }
  info->DataOffset = r->DataOffset;
  info->FamilyName = r->FamilyNames.PrimaryW() ? r->FamilyNames.PrimaryW() : head.FamilyNames.PrimaryW();
  info->FilePathA = r->FilePath.c_str();
  info->FileSize = r->FileSize;
  info->Flags = EnumFlags(*r);
  info->FullName = r->FullNames.PrimaryW();
  if (r->BaseType == fbtType1) {
    info->Length1 = r->Embedding;
    info->Length2 = r->Length2;
  }
  // Just one of the two PostScript name pointers is set, depending on whether the name needs wide
  // characters.
  if (r->PostScriptName.IsWide())
    info->PostScriptNameW = reinterpret_cast<const std::uint16_t*>(r->PostScriptName.Text().c_str());
  else
    info->PostScriptNameA = r->PostScriptNameA.c_str();
  info->Index = static_cast<std::int32_t>(r->Index);
  info->IsFixedPitch = r->FixedPitch;
  info->Style = r->Style;
  info->UnicodeRange1 = r->UnicodeRange[0];
  info->UnicodeRange2 = r->UnicodeRange[1];
  info->UnicodeRange3 = r->UnicodeRange[2];
  info->UnicodeRange4 = r->UnicodeRange[3];

  // The next font is sought in the chain, then at the next head, then in the next position with a
  // filled list. As this goes by position, a list named twice is walked twice, unlike in
  // Enumerate.
  if (r->Next) return handle + 0x10000;
  if (index + 1 < list->Heads.size()) return static_cast<std::int32_t>(pos << 24 | (index + 1));
  return firstFrom(pos + 1);
}

void CHostFontList::Clear() noexcept {
  m_SearchPaths.clear();
  m_Files.clear();
  // Forgetting these lets AddInstalledFont add the same files again after a clear.
  m_InstalledFiles.clear();
  // The lists an enumeration is walking are emptied once it has ended.
  if (m_Enumerating) {
    m_ClearPending = true;
    return;
  }
  ClearLists();
}

void CHostFontList::ClearLists() noexcept {
  m_ClearPending = false;
  for (auto& list : m_Lists) {
    // Destroys the records, and with them the texts that GetSysFontInfo handed out.
    list.Heads.clear();
    list.ChainedCount = 0;
  }
}

std::string CHostFontList::AddInstalledFont(const TSystemFontRequest& request) {
  if (!InUse()) return std::string();
  const TSystemFontFile file = FindSystemFont(request);
  if (!file.Found()) return std::string();
  // The list is needed because the queue, emptied by each scan, no longer knows the file. During
  // an enumeration ScanFiles does nothing, and the new file waits for the next scan.
  if (std::find(m_InstalledFiles.begin(), m_InstalledFiles.end(), file.Path) == m_InstalledFiles.end()) {
    m_InstalledFiles.push_back(file.Path);
    AddSearchPath(file.Path.c_str(), false);
    ScanFiles();
  }
  return file.Family;
}

std::uint32_t CHostFontList::FindSystemFontFile(std::int32_t, const char*, std::uint16_t* path) {
  if (path) path[0] = 0;
  return 0;
}

} // namespace Tarvoni
