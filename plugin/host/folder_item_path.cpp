/*
 * Gives callers a folder item's path as text, and builds a buffered file open and a path copy on
 * top of it. Attach locks the item, the first getter call makes Build fetch the path into the
 * converter, and Release drops both, so text from a getter is to be used before the record is
 * released or attached again.
 */
#include "host/folder_item_path.h"

#include <cstring>

#include "host/host_entries.h"
#include "host/plugin_memory.h"

void FolderItemPath::Attach(HostFolderItem item) {
  Release();
  if (!item) return;
  host::OMBRLockObject(item);
  item_ = item;
}

bool FolderItemPath::Build() {
  if (!item_) return false;
  if (!built_) {
    // Set before the host is asked, so an item without a path is not asked about again; a true
    // result only means that an item is attached.
    built_ = true;
    // The converter keeps a reference of its own; the host's is given back.
    HostString path = host::OMBRpathFromFolderItem(item_);
    converter_.Attach(path);
    if (path) host::OMBRUnlockString(path);
  }
  return true;
}

const char* FolderItemPath::GetPath() { return Build() ? converter_.UTF8OrNull() : nullptr; }
const std::uint16_t* FolderItemPath::GetPathW() {
  return Build() ? converter_.UTF16OrNull() : nullptr;
}
const std::uint32_t* FolderItemPath::GetPathWide() {
  return Build() ? converter_.UTF32OrNull() : nullptr;
}
std::int32_t FolderItemPath::GetPathWideLength() { return Build() ? converter_.UTF32Length() : 0; }

void FolderItemPath::Release() {
  converter_.Release();
  host::OMBRUnlockObject(item_);
  item_ = nullptr;
  built_ = false;
}

void FolderItemPath::Push(FolderItemPath** head, FolderItemPath* record) {
  if (!head || !record) return;
  // With an empty chain the record keeps its own next, which is null for a fresh record and so
  // ends the chain.
  if (*head) record->next = *head;
  *head = record;
}

void FolderItemPath::FreeChain(FolderItemPath* first) {
  while (first) {
    FolderItemPath* following = first->next;
    delete first;  // the destructor releases the record
    first = following;
  }
}

bool HasTrueItemMethod(HostObject object) {
  return object && host::OMBRLoadObjectMethod(object, "TrueItem(Index as integer) as Folderitem") != nullptr;
}

std::FILE* OpenFolderItemFile(HostFolderItem item, std::int32_t bufferSize, const char* mode) {
  if (!item) return nullptr;
  std::FILE* file = nullptr;
  {
    FolderItemPath path(item);
    const char* native = path.GetPath();
    if (!native) return nullptr;
    file = fopen64(native, mode);
  }
  if (!file) return nullptr;
  constexpr std::int32_t kDefaultBuffer = 0x100000;
  // Has to come right after the open, since setvbuf must run before any reading or writing.
  if (bufferSize >= 0)
    std::setvbuf(file, nullptr, _IOFBF, std::size_t(bufferSize == 0 ? kDefaultBuffer : bufferSize));
  return file;
}

char* CopyFolderItemPath(HostFolderItem item) {
  if (!item) return nullptr;
  FolderItemPath path(item);
  const char* native = path.GetPath();
  if (!native) return nullptr;
  const std::size_t length = std::strlen(native);
  auto* copy = static_cast<char*>(PluginAlloc(std::int64_t(length) + 8));
  if (!copy) return nullptr;
  // The spare bytes become the terminator: a 5-byte path takes 13 bytes, 8 of them zero.
  std::memset(copy, 0, length + 8);
  std::memcpy(copy, native, length);
  return copy;
}
