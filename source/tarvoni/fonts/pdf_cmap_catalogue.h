#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_cmap_parser.h"

namespace Tarvoni {

// Load flags of the CMap folders.
enum TLoadCMapFlags : std::int32_t {
  lcmDefault = 0,   // scan now, not recursive
  lcmRecursive = 1, // descend into subfolders
  lcmDelayed = 2,   // remember the folder, scan it on first need
};

// One catalogued CMap file: the header values of the file and where it lies.
struct TCMapFileEntry {
  DRV_FONT::TCMapHeader Header;  // owns the texts and holds both name keys
  std::string FilePath;
  const char* FileName() const noexcept;
};

// The CMap files of the folders the caller registers, with their header
// values, so that a CMap can be loaded by name. Also answers the CMap
// parser's look-ups of usecmap parents.
class CCMapFileList : public DRV_FONT::ICMapCatalogue {
 public:
  CCMapFileList() = default;
  CCMapFileList(const CCMapFileList&) = delete;
  CCMapFileList& operator=(const CCMapFileList&) = delete;
  ~CCMapFileList() override = default;

  // Adds a folder (lcm flags); throws engine errors (out of memory, fatal
  // parser errors).
  void SetCMapDir(const char* path, std::int32_t flags);
  void SetCMapDirW(const std::uint16_t* path, std::int32_t flags);
  // Scans the remembered folders and forgets them.
  void Clear();
  // The entry with that name key (after Clear), or null. Only the folders
  // the caller registered are searched: the engine carries no CMaps and
  // reads none from a place of its own choosing.
  const TCMapFileEntry* Find(std::uint32_t nameKey);
  // Parses the named CMap in full into the parser; 0 or an error code.
  std::int32_t LoadCMap(DRV_FONT::CCMapParser& parser, std::uint32_t nameKey, bool keepText) noexcept;
  std::int32_t LoadCMapByName(DRV_FONT::CCMapParser& parser, const char* name, bool keepText) noexcept;

  std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(m_Entries.size()); }
  const TCMapFileEntry& Entry(std::uint32_t i) const noexcept { return *m_Entries[i]; }
  std::uint32_t PendingCount() const noexcept { return static_cast<std::uint32_t>(m_PendingDirs.size()); }

  // ICMapCatalogue
  const char* FindCMapFile(std::uint32_t nameKey) override;

 private:
  void ScanFolder(std::string folder, bool recursive);
  void CatalogueFile(const std::string& path);

  std::vector<std::string> m_PendingDirs;
  bool m_Recursive{false};
  std::vector<std::unique_ptr<TCMapFileEntry>> m_Entries;
};

} // namespace Tarvoni
