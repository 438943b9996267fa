/*
 * Keeps a linked list of named spot colours in malloc'ed memory and walks the length-prefixed
 * records of Photoshop data. Both walks pass the visitor pointers into the caller's block, without
 * copying, and end early when it returns false.
 */
#include "image/photoshop_resources.h"

#include <cstdlib>
#include <cstring>

namespace DOCDRV {

void FreeSpotColors(TSpotColor* head) {
  while (head) {
    TSpotColor* next = head->Next;
    std::free(head->Name);
    std::free(head);
    head = next;
  }
}

bool AppendSpotColor(TSpotColor*& head, TSpotColor*& tail, const std::uint8_t* name, std::size_t n) {
  auto* node = static_cast<TSpotColor*>(std::calloc(1, sizeof(TSpotColor)));
  char* text = static_cast<char*>(std::malloc(n + 1));
  // Both blocks are checked before the list is touched; free accepts the one that is null.
  if (!node || !text) {
    std::free(node);
    std::free(text);
    return false;
  }
  std::memcpy(text, name, n);
  text[n] = 0;
  node->Name = text;
  // calloc runs no member initialisers, so the default colour is set here.
  node->Color[0] = node->Color[1] = node->Color[2] = 100;
  // A null tail means an empty list; passing one with a filled list would overwrite head.
  if (tail)
    tail->Next = node;
  else
    head = node;
  tail = node;
  return true;
}

void ForEachPhotoshopResource(const std::uint8_t* data, std::size_t size,
                              const std::function<bool(std::uint32_t, const std::uint8_t*, std::uint32_t)>& visit) {
  auto be32 = [](const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  };
  std::size_t pos = 0;
  while (data && size - pos > 10) {
    const std::uint8_t* r = data + pos;
    if (std::memcmp(r, "8BIM", 4) != 0) break;
    const std::uint32_t id = static_cast<std::uint32_t>(r[4] << 8 | r[5]);
    std::size_t at = pos + 6;
    const std::size_t nameLen = r[6];
    // Length byte and name are padded to an even size: an empty name takes 2 bytes, a 4-byte name
    // 6.
    at += (1 + nameLen + 1) & ~static_cast<std::size_t>(1);
    if (at + 4 > size) break;
    const std::uint32_t len = be32(data + at);
    at += 4;
    if (len > size - at) break;
    if (!visit(id, data + at, len)) break;
    pos = at + ((static_cast<std::size_t>(len) + 1) & ~static_cast<std::size_t>(1));
    // The padding of an odd length can step one past the end, where size - pos would wrap.
    if (pos > size) break;
  }
}

void ForEachChannelName(const std::uint8_t* data, std::uint32_t length,
                        const std::function<bool(const std::uint8_t*, std::size_t)>& visit) {
  std::size_t i = 0;
  while (i < length && data[i] != 0) {
    const std::size_t n = data[i];
    if (i + 1 + n > length) break;
    if (!visit(data + i + 1, n)) return;
    i += 1 + n;
  }
}

} // namespace DOCDRV
