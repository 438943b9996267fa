#pragma once
// The native path of a host folder item, built on first use.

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
  // The UTF-8 path, or null without a folder item or path.
  const char* GetPath();
  void Release();
  HostFolderItem item() const { return item_; }

 private:
  HostFolderItem item_ = nullptr;
  HostString path_ = nullptr;
  HostStringConverter converter_;
  bool built_ = false;
};
