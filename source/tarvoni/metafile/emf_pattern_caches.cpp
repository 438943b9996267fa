// The engine's caches of metafile patterns.
#include "tarvoni/metafile/emf_pattern_caches.h"

#include <new>

namespace Tarvoni {

namespace {

template <class Map>
DOCDRV::CBaseResource* FindIn(const Map& entries, const typename Map::key_type& key) noexcept {
  const auto found = entries.find(key);
  return found == entries.end() ? nullptr : found->second;
}

template <class Map>
bool AddTo(Map& entries, const typename Map::key_type& key, DOCDRV::CBaseResource* pattern) noexcept {
  // A null is refused so that null from FindIn can only mean a missing key.
  if (!pattern) return false;
  try {
    // An entry already under the key is overwritten; the pattern it pointed at is not deleted,
    // since the document owns it.
    entries[key] = pattern;
    return true;
  } catch (const std::bad_alloc&) {
    // Without this catch, bad_alloc would leave a noexcept function and terminate the program; the
    // map keeps its earlier entries.
    return false;
  }
}

} // namespace

DOCDRV::CBaseResource* CEMFResourceCache::Find(const TKey& key) const noexcept { return FindIn(m_Entries, key); }

bool CEMFResourceCache::Add(const TKey& key, DOCDRV::CBaseResource* pattern) noexcept {
  return AddTo(m_Entries, key, pattern);
}

// A matching digest alone decides a hit; no bitmap bytes are compared.
DOCDRV::CBaseResource* CEMFDigestCache::Find(const TKey& key) const noexcept { return FindIn(m_Entries, key); }

bool CEMFDigestCache::Add(const TKey& key, DOCDRV::CBaseResource* pattern) noexcept {
  return AddTo(m_Entries, key, pattern);
}

} // namespace Tarvoni
