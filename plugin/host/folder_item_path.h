#pragma once
// The native path of a host folder item, built on first use.

#include <cstdint>
#include <cstdio>

#include "host/host_strings.h"
#include "host/host_types.h"

class FolderItemPath {
 public:
  FolderItemPath() = default;
  explicit FolderItemPath(HostFolderItem item) { Attach(item); }
  ~FolderItemPath() { Release(); }
  FolderItemPath(const FolderItemPath&) = delete;
  FolderItemPath& operator=(const FolderItemPath&) = delete;

  // Locks the folder item (null allowed).
  void Attach(HostFolderItem item);
  // The path as UTF-8, UTF-16 and UTF-32 text, each built on first use; null
  // without a folder item or path. The host is asked for the path once.
  const char* GetPath();
  const std::uint16_t* GetPathW();
  const std::uint32_t* GetPathWide();
  std::int32_t GetPathWideLength();
  void Release();
  HostFolderItem item() const { return item_; }

  // Chains of records made with new, for callers that hold several paths at
  // once. Push puts a record in front of the chain; FreeChain releases and
  // deletes every record of a chain. The link is the chain's: Attach and
  // Release leave it alone.
  static void Push(FolderItemPath** head, FolderItemPath* record);
  static void FreeChain(FolderItemPath* first);
  FolderItemPath* next = nullptr;

 private:
  bool Build();

  HostFolderItem item_ = nullptr;
  HostStringConverter converter_;
  bool built_ = false;
};

// True when the host offers "TrueItem(Index as integer) as Folderitem" on
// the object.
bool HasTrueItemMethod(HostObject object);

// Opens the file of a folder item with large-file support; null without a
// folder item, path or file. A buffer size of 0 means 1 MiB of full
// buffering, a positive size that many bytes, a negative one the system's
// default. The caller closes the file.
std::FILE* OpenFolderItemFile(HostFolderItem item, std::int32_t bufferSize, const char* mode);
inline std::FILE* OpenFolderItemFileForWriting(HostFolderItem item, std::int32_t bufferSize) {
  return OpenFolderItemFile(item, bufferSize, "wb");
}
inline std::FILE* OpenFolderItemFileForReading(HostFolderItem item, std::int32_t bufferSize) {
  return OpenFolderItemFile(item, bufferSize, "rb");
}
// A zero-terminated copy of the UTF-8 path in plug-in memory (PluginFree),
// or null.
char* CopyFolderItemPath(HostFolderItem item);
