/*
 * Keeps a catalogue of the CMap files found in folders and loads them by a key made from their
 * name. Folders are scanned at once or put on a pending list that the next lookup works off. A
 * scan reads just the head of each candidate file, parses its header and keeps one entry per name;
 * the whole file is opened and parsed only when that CMap is asked for.
 */
#include "tarvoni/fonts/pdf_cmap_catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_folder_scan.h"

namespace Tarvoni {

namespace {

constexpr std::size_t kMaxFolderLength = 758;
constexpr std::size_t kMaxPathLength = 768;
// The header-only parse reads no further than this.
constexpr std::uint32_t kHeaderBytes = 4096;
constexpr char kCMapKeyword[] = "%!PS-Adobe-3.0 Resource-CMap";
constexpr std::size_t kCMapKeywordLength = sizeof(kCMapKeyword) - 1;

bool IsCMapKeywordEnd(std::uint8_t c) {
  // White space, or one of the delimiters of the PostScript syntax.
  return c <= 32 || std::strchr("()<>[]{}/%", c) != nullptr;
}

} // namespace

const char* TCMapFileEntry::FileName() const noexcept {
  std::size_t cut = FilePath.find_last_of("/\\");
  return FilePath.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

void CCMapFileList::SetCMapDir(const char* path, std::int32_t flags) {
  if (!path) return;
  // One flag serves all pending folders, so a single recursive request makes each of them
  // recursive when they are scanned.
  if (flags & lcmRecursive) m_Recursive = true;
  if (flags & lcmDelayed) {
    for (const auto& dir : m_PendingDirs)
      if (dir == path) return;
    m_PendingDirs.emplace_back(path);
    return;
  }
  ScanFolder(path, (flags & lcmRecursive) != 0);
}

void CCMapFileList::SetCMapDirW(const std::uint16_t* path, std::int32_t flags) {
  if (!path) return;
  std::string utf8 = Utf16PathToUtf8(path);
  // The wide form remembers the recursive wish only for delayed folders.
  if ((flags & lcmDelayed) == 0) {
    // An immediate scan sets m_Recursive too; the old value is put back so that it does not spread
    // to pending folders.
    bool keep = m_Recursive;
    SetCMapDir(utf8.c_str(), flags);
    m_Recursive = keep;
    return;
  }
  SetCMapDir(utf8.c_str(), flags);
}

// Scans the pending folders and keeps the entries found so far. The list is swapped out first,
// because parsing a file is handed this catalogue: a nested lookup then finds the list empty, and
// the loop never runs over a vector that changes. The outer loop picks up folders added meanwhile.
void CCMapFileList::Clear() {
  while (!m_PendingDirs.empty()) {
    std::vector<std::string> dirs;
    dirs.swap(m_PendingDirs);
    for (const auto& dir : dirs) ScanFolder(dir, m_Recursive);
  }
}

const TCMapFileEntry* CCMapFileList::Find(std::uint32_t nameKey) {
  Clear();
  std::size_t n = m_Entries.size();
  // The search closes in from both ends. Five entries are tried as 0 and 4, 1 and 3, then 2 twice;
  // with no entries the loop does not start, so n - 1 is never taken of 0.
  for (std::size_t i = 0; 2 * i + 1 <= n; ++i) {
    if (m_Entries[i]->Header.NameKey == nameKey) return m_Entries[i].get();
    if (m_Entries[n - 1 - i]->Header.NameKey == nameKey) return m_Entries[n - 1 - i].get();
  }
  return nullptr;
}

const char* CCMapFileList::FindCMapFile(std::uint32_t nameKey) {
  const TCMapFileEntry* e = Find(nameKey);
  return e ? e->FilePath.c_str() : nullptr;
}

std::int32_t CCMapFileList::LoadCMapByName(DRV_FONT::CCMapParser& parser, const char* name, bool keepText) noexcept {
  return LoadCMap(parser, DRV_FONT::CMapNameKey(name), keepText);
}

// Every failure becomes a code, as nothing may leave a noexcept function;
// TToUnicodeMaps::LoadNamed relies on that to delete its parser.
std::int32_t CCMapFileList::LoadCMap(DRV_FONT::CCMapParser& parser, std::uint32_t nameKey, bool keepText) noexcept {
  try {
    const TCMapFileEntry* e = Find(nameKey);
    if (!e) return DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403);  // CMap file not found
    DRV_FONT::CFontStream stream;
    if (!stream.OpenFile(e->FilePath.c_str())) return DRV_FONT::E_CANNOT_OPEN_FILE;
    parser.ParseCMap(this, stream, false, keepText);
    return 0;
  } catch (const DOCDRV::CDrvException& ex) {
    return ex.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

void CCMapFileList::ScanFolder(std::string folder, bool recursive) {
  if (folder.empty() || folder.size() > kMaxFolderLength) return;
  if (folder.back() != '/') folder += '/';
  // The dot test applies to folders as well, and so also keeps "." and ".." from being entered
  // again without end.
  ForEachFolderEntry(folder, kMaxPathLength, [&](const std::string& name, const std::string& path) {
    // CMap files carry no extension.
    if (name.find('.') != std::string::npos) return;
    struct stat st;
    // An entry whose stat fails is treated as a file and is dropped later if it cannot be opened.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      CatalogueFile(path);
    } else if (recursive) {
      ScanFolder(path, true);
    }
  });
}

void CCMapFileList::CatalogueFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  auto* head = static_cast<std::uint8_t*>(std::malloc(kHeaderBytes));
  if (!head) {
    std::fclose(f);
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  std::size_t got = std::fread(head, 1, kHeaderBytes, f);
  std::fclose(f);
  // The keyword must end where it is compared: a longer word beginning with it is refused, while a
  // file that stops right after it passes this test.
  if (got < kCMapKeywordLength || std::memcmp(head, kCMapKeyword, kCMapKeywordLength) != 0 ||
      (got > kCMapKeywordLength && !IsCMapKeywordEnd(head[kCMapKeywordLength]))) {
    std::free(head);
    return;
  }
  DRV_FONT::CFontStream stream;
  // From here the stream has the buffer; only the paths above free it by hand.
  stream.AdoptBuffer(head, static_cast<std::uint32_t>(got));

  auto entry = std::make_unique<TCMapFileEntry>();
  DRV_FONT::CCMapParser parser;
  try {
    parser.ParseCMap(this, stream, true, false);
  } catch (const DOCDRV::CDrvException& ex) {
    // Fatal errors end the scan, while others cost just this file.
    if (DOCDRV::ErrCategory(ex.Code()) == DOCDRV::E_FATAL_ERROR) throw;
    return;  // not a usable CMap: skipped
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  } catch (...) {
    throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  }
  // Name and collection are what entries are compared by, so a header lacking one of them or the
  // Supplement is not listed.
  if (!parser.GetCMapName() || !parser.GetRegistry() || !parser.GetOrdering() || parser.GetSupplement() < 0) return;
  parser.TakeHeader(entry->Header);
  entry->FilePath = path;

  // One entry per CMap name: the highest Supplement of the same collection
  // wins; of different collections the first found stays.
  std::size_t n = m_Entries.size();
  // Holding Supplement 4, the list replaces it in place when 6 of the same collection arrives; in
  // the other order 6 stays. Either way the return keeps names unique.
  for (std::size_t i = 0; 2 * i + 1 <= n; ++i) {
    for (std::size_t k : {i, n - 1 - i}) {
      TCMapFileEntry& old = *m_Entries[k];
      if (old.Header.NameKey != entry->Header.NameKey) continue;
      if (old.Header.CollectionKey == entry->Header.CollectionKey &&
          old.Header.Supplement < entry->Header.Supplement)
        m_Entries[k] = std::move(entry);
      return;
    }
  }
  m_Entries.push_back(std::move(entry));
}

} // namespace Tarvoni
