// A small hash map from integer keys to values, chained in 1024 buckets,
// that remembers insertion order so it can free its entries in one walk.
#pragma once

#include <cstdint>

namespace shellsdk {

template <typename Value>
class IntMap {
 public:
  IntMap() = default;
  IntMap(const IntMap&) = delete;
  IntMap& operator=(const IntMap&) = delete;
  virtual ~IntMap() {
    Entry* e = firstEntry;
    while (e) {
      Entry* next = e->nextInOrder;
      delete e;
      e = next;
    }
  }

  static uint32_t hashInteger(int32_t key) {
    const uint32_t k = static_cast<uint32_t>(key);
    return ((k >> 16) ^ (((k & 0xFF) << 8) | ((k >> 8) & 0xFF))) & 0x3FF;
  }

  // An existing key gets the new value; a new key goes to the front of its
  // bucket and to the end of the insertion order.
  void AddEntry(int32_t key, Value value) {
    Entry*& head = buckets[hashInteger(key)];
    for (Entry* e = head; e; e = e->nextInBucket) {
      if (e->key == key) {
        e->value = value;
        return;
      }
    }
    Entry* e = new Entry{head, nullptr, key, value};
    head = e;
    if (lastEntry)
      lastEntry->nextInOrder = e;
    else
      firstEntry = e;
    lastEntry = e;
  }

  bool GetEntry(int32_t key, Value& value) const {
    for (const Entry* e = buckets[hashInteger(key)]; e; e = e->nextInBucket) {
      if (e->key == key) {
        value = e->value;
        return true;
      }
    }
    return false;
  }


 private:
  struct Entry {
    Entry* nextInBucket;
    Entry* nextInOrder;
    int32_t key;
    Value value;
  };
  Entry* buckets[1024] = {};
  Entry* firstEntry = nullptr;
  Entry* lastEntry = nullptr;
};

}  // namespace shellsdk
