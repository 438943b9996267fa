// The balanced page tree (fan-out 10). Its nodes are no objects of their
// own: the numbering step reserves their numbers and records each page's
// leaf as its parent; the writer derives the tree from the page count.
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
constexpr std::int64_t kFanOut = 10;

// Node counts of the levels above the pages: [0] leaves, [1] the level above ...
std::vector<std::int64_t> LevelSizes(std::int64_t pages) {
  std::vector<std::int64_t> sizes;
  for (std::int64_t span = kFanOut; pages >= span; span *= kFanOut)
    sizes.push_back((pages + span - 1) / span);
  return sizes;
}
} // namespace

void CPDF::NumberPageTree(std::int32_t& next) {
  CPDFDocument& doc = Doc();
  const std::int32_t pages = doc.Pages.Count();
  if (pages <= kFanOut) {
    // Pages written early already name their leaf as parent: with no more
    // than 10 pages that leaf is the root.
    doc.TreeRoot = doc.PagesFlushed > 0 ? doc.Pages[0]->ParentNode() : next++;
    doc.TreeUpperFirst = doc.TreeRoot;
    for (std::int32_t i = doc.PagesFlushed; i < pages; ++i) doc.Pages[i]->SetParentNode(doc.TreeRoot);
    return;
  }
  const std::vector<std::int64_t> sizes = LevelSizes(pages);
  // Leaves of pages not yet flushed take consecutive numbers, every 10 pages a new one.
  std::int32_t leaf = 0;
  for (std::int32_t i = doc.PagesFlushed; i < pages; ++i) {
    // A leaf begun by pages flushed earlier takes the rest of its ten pages.
    if (i % kFanOut == 0) leaf = next++;
    else if (i == doc.PagesFlushed) leaf = doc.Pages[i - 1]->ParentNode();
    doc.Pages[i]->SetParentNode(leaf);
  }
  doc.TreeUpperFirst = next;
  for (std::size_t k = 1; k < sizes.size(); ++k) next += static_cast<std::int32_t>(sizes[k]);
  doc.TreeRoot = next++;
}

void CPDF::WritePageTree(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  const std::int32_t pages = doc.Pages.Count();
  auto writeRefs = [&](std::int32_t first, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
      PutF(out, i == 0 ? "%R" : " %R", doc.Pages[first + i]->GetObjNum(), 0);
  };
  if (pages <= kFanOut) {
    WriteObjHeader(out, doc.TreeRoot, 0);
    PutF(out, "/Type/Pages/Count %d/Kids[", pages);
    writeRefs(0, pages);
    Put(out, "]>>\rendobj\r");
    return;
  }
  const std::vector<std::int64_t> sizes = LevelSizes(pages);
  const std::size_t top = sizes.size() - 1;
  // First number of each level above the leaves.
  std::vector<std::int32_t> firsts(sizes.size(), 0);
  std::int32_t number = doc.TreeUpperFirst;
  for (std::size_t k = 1; k < sizes.size(); ++k) {
    firsts[k] = number;
    number += static_cast<std::int32_t>(sizes[k]);
  }
  auto nodeNumber = [&](std::size_t level, std::int64_t index) -> std::int32_t {
    if (level == 0) return doc.Pages[static_cast<std::int32_t>(index * kFanOut)]->ParentNode();
    return firsts[level] + static_cast<std::int32_t>(index);
  };
  auto parentOf = [&](std::size_t level, std::int64_t index) -> std::int32_t {
    return level == top ? doc.TreeRoot : nodeNumber(level + 1, index / kFanOut);
  };

  // Leaves in page order.
  for (std::int64_t j = 0; j < sizes[0]; ++j) {
    const auto first = static_cast<std::int32_t>(j * kFanOut);
    const std::int32_t count = pages - first < kFanOut ? pages - first : static_cast<std::int32_t>(kFanOut);
    WriteObjHeader(out, nodeNumber(0, j), 0);
    PutF(out, "/Type/Pages/Count %d/Parent %d 0 R/Kids[", count, parentOf(0, j));
    writeRefs(first, count);
    Put(out, "]>>\rendobj\r");
  }
  // Each higher level groups up to 10 nodes of the level below.
  std::int64_t span = kFanOut * kFanOut;
  for (std::size_t k = 1; k < sizes.size(); ++k, span *= kFanOut) {
    for (std::int64_t j = 0; j < sizes[k]; ++j) {
      const std::int64_t covered = pages - j * span < span ? pages - j * span : span;
      WriteObjHeader(out, nodeNumber(k, j), 0);
      PutF(out, "/Type/Pages/Count %d/Parent %d 0 R/Kids[", static_cast<std::int32_t>(covered), parentOf(k, j));
      const std::int64_t firstKid = j * kFanOut;
      const std::int64_t lastKid = firstKid + kFanOut < sizes[k - 1] ? firstKid + kFanOut : sizes[k - 1];
      for (std::int64_t kid = firstKid; kid < lastKid; ++kid)
        PutF(out, kid == firstKid ? "%d 0 R" : " %d 0 R", nodeNumber(k - 1, kid));
      Put(out, "]>>\rendobj\r");
    }
  }
  // The root holds the nodes of the top level.
  WriteObjHeader(out, doc.TreeRoot, 0);
  PutF(out, "/Type/Pages/Count %d/Kids[", pages);
  for (std::int64_t j = 0; j < sizes[top]; ++j) PutF(out, j == 0 ? "%d 0 R" : " %d 0 R", nodeNumber(top, j));
  Put(out, "]>>\rendobj\r");
}

} // namespace Tarvoni
