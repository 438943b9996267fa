#pragma once
// Which files of the corpus a corpus-wide test walks.
//
// The plain run walks every file. Under the sanitizers the engine runs
// several times slower and the corpus-wide tests would take most of the
// run, while the paths they check are already checked by the plain run:
// there (a corpus stride above 1, tests/test_build.h) such a test walks every n-th file
// of its folder, always the same ones, and the counts it expects shrink by
// the same factor.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "test_build.h"

namespace corpus_sample {

// Every n-th file is taken.
inline std::size_t Stride() { return test_build::CorpusStride(); }

// Whether the file at `index` of a walk (counted from 0) is taken.
inline bool Takes(std::size_t index) { return index % Stride() == 0; }

// The files of `all` that are taken: all of them in their order, or every
// n-th of them sorted, so that a folder listed in another order (a
// directory walk) gives the same files.
template <class T>
std::vector<T> Take(const std::vector<T>& all) {
  if (Stride() == 1) return all;
  std::vector<T> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  std::vector<T> taken;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (Takes(i)) taken.push_back(sorted[i]);
  return taken;
}

// A count expected over the whole folder, scaled to the files taken (never
// below 1, so that a test still asserts it found something).
inline int AtLeast(int whole) {
  const int scaled = whole / static_cast<int>(Stride());
  return scaled > 0 ? scaled : 1;
}

} // namespace corpus_sample
