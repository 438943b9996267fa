#pragma once
// Page labels: numbering styles, prefixes and start values for ranges of
// pages, written as the catalog's /PageLabels number tree.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_string.h"
#include "tarvoni/navigation/labels/pdf_number_tree.h"

namespace Tarvoni {

// Numbering styles (host constants plf*).
enum TPageLabelFormat : std::int32_t {
  plfDecimalArabic = 0,
  plfUppercaseRoman = 1,
  plfLowercaseRoman = 2,
  plfUppercaseLetters = 3,
  plfLowercaseLetters = 4,
  plfNone = 5,
};

class CPDFPageLabel : public CPDFNumberTreeValue {
 public:
  static constexpr std::int32_t kTypeCode = 74;
  CPDFPageLabel(std::int32_t index, std::int32_t style, std::int32_t start) noexcept
      : CPDFNumberTreeValue(kTypeCode), Start(start), Style(style), Index(index) {}

  std::int32_t Start;  // first number of the range (/St); -1 not set
  std::int32_t Style;  // TPageLabelFormat; other values write no /S
  std::int32_t Index;  // position in the document's label list: the caller's handle
  std::unique_ptr<DOCDRV::CString> Prefix;  // /P, null when empty

  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// The document's labels and the number tree from the first page of each
// range (0-based) to its label.
class CPDFPageLabelList {
 public:
  CPDFPageLabelList() noexcept : m_Tree(ntPageLabels) {}

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Labels.size()); }
  CPDFPageLabel* At(std::int32_t index) const noexcept;
  CPDFNumberTree& Tree() noexcept { return m_Tree; }
  // The 0-based first page of the label's range, or -1.
  std::int32_t StartPageOf(const CPDFPageLabel* label) const noexcept;

  // The label of the range starting at the page (0-based): the one already
  // there with its style and start replaced and its prefix removed, or a new
  // one. A range that starts after the first page makes a decimal label for
  // the first page first when none starts there. Throws std::bad_alloc.
  CPDFPageLabel& Set(std::int32_t firstPage, std::int32_t style, std::int32_t start);
  // The same without a label for the pages before the range: for a tree
  // taken over as it is. Throws std::bad_alloc.
  CPDFPageLabel& SetRangeOnly(std::int32_t firstPage, std::int32_t style, std::int32_t start);

  // True when any label has a start value, a style other than decimal, a
  // prefix or keys of its own: only then is the tree worth writing.
  bool AnyLabelSet() const noexcept;

 private:
  CPDFPageLabel& Append(std::int32_t firstPage, std::int32_t style, std::int32_t start);

  std::vector<std::unique_ptr<CPDFPageLabel>> m_Labels;
  CPDFNumberTree m_Tree;
};

} // namespace Tarvoni
