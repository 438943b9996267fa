// The output of a synchronous command, collected in a doubling buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Most bytes a command's output may have: the host string made of it (the
// property Result) takes its length as a signed 32-bit number.
constexpr size_t kMostOutputBytes = INT32_MAX;

class OutputCollector {
 public:
  explicit OutputCollector(size_t mostBytes = kMostOutputBytes)
      : mostBytes_(mostBytes < kMostOutputBytes ? mostBytes : kMostOutputBytes) {}
  ~OutputCollector();
  OutputCollector(const OutputCollector&) = delete;
  OutputCollector& operator=(const OutputCollector&) = delete;

  // Appends bytes. False once the output no longer fits (memory ran out, or
  // it would pass the most bytes): collecting has then failed for good, and
  // what was collected is given back to free memory.
  bool Append(const unsigned char* bytes, size_t n);
  bool failed() const { return failed_; }
  size_t length() const { return length_; }
  // Hands over the collected bytes (C allocator; null when nothing was
  // collected or collecting failed) and their count; the collector is
  // empty afterwards.
  unsigned char* Release(uint32_t* length);

 private:
  void Fail();

  unsigned char* bytes_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  size_t mostBytes_;
  bool failed_ = false;
};
