#include "host/folder_item_path.h"

#include "host/host_entries.h"

void FolderItemPath::Attach(HostFolderItem item) {
  Release();
  if (!item) return;
  host::OMBRLockObject(item);
  item_ = item;
}

const char* FolderItemPath::GetPath() {
  if (!item_) return nullptr;
  if (!built_) {
    built_ = true;
    path_ = host::OMBRpathFromFolderItem(item_);
    converter_.Attach(path_);
  }
  return converter_.UTF8OrNull();
}

void FolderItemPath::Release() {
  converter_.Release();
  host::OMBRUnlockString(path_);
  host::OMBRUnlockObject(item_);
  path_ = nullptr;
  item_ = nullptr;
  built_ = false;
}
