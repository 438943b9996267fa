#pragma once
// Checks that written bytes hold keys in a given order, as the writers'
// key-order tests read them.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// True when each key is found after the one before it, the first at or
// after the start.
inline ::testing::AssertionResult KeysInOrder(const std::string& bytes, std::size_t start,
                                              const std::vector<std::string>& keys) {
  std::size_t at = start;
  for (const std::string& key : keys) {
    const std::size_t found = bytes.find(key, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << key << " missing or out of order";
    at = found + key.size();
  }
  return ::testing::AssertionSuccess();
}
