/*
 * Gathers output chunks in one C-allocated block until Release hands it to the caller, who frees
 * it; any failure drops everything collected and makes later appends fail.
 */
#include "shell/shell_output.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kFirstCapacity = 4096;
}  // namespace

OutputCollector::~OutputCollector() { std::free(bytes_); }

void OutputCollector::Fail() {
  std::free(bytes_);
  bytes_ = nullptr;
  length_ = capacity_ = 0;
  failed_ = true;
}

bool OutputCollector::Append(const unsigned char* bytes, size_t n) {
  if (failed_) return false;
  if (n == 0) return true;
  // Subtracting avoids the overflow that length_ + n could have.
  if (n > mostBytes_ - length_) {
    Fail();
    return false;
  }
  const size_t needed = length_ + n;
  if (needed > capacity_) {
    // Doubling keeps the copies few for large output; the growth stops at
    // the most bytes the output may have.
    size_t bigger = capacity_ ? capacity_ : kFirstCapacity;
    while (bigger < needed && bigger <= mostBytes_ / 2) bigger *= 2;
    // With a limit of 10000 and 9000 needed, doubling stops at 8192, so exactly 9000 is taken.
    if (bigger < needed || bigger > mostBytes_) bigger = needed;
    void* grown = std::realloc(bytes_, bigger);
    if (!grown) {
      // A failed realloc leaves the old block allocated; Fail frees it.
      Fail();
      return false;
    }
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = bigger;
  }
  std::memcpy(bytes_ + length_, bytes, n);
  length_ = needed;
  return true;
}

unsigned char* OutputCollector::Release(uint32_t* length) {
  unsigned char* bytes = length_ ? bytes_ : nullptr;
  *length = bytes ? static_cast<uint32_t>(length_) : 0;
  if (!bytes) std::free(bytes_);
  bytes_ = nullptr;
  length_ = capacity_ = 0;
  return bytes;
}
