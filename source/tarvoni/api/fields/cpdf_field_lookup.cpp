// Finding fields by full name, duplicate names, field records and the
// fields of the open page.
#include "foundation/drv_color.h"
#include <cstring>
#include <vector>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::kPageIndexBit;
} // namespace

// Walks the field tree one period at a time and returns a handle, or -1 when nothing matches. For
// "a.b" the loop cuts "a" at index 1 and looks it up at the top level, then the tail from index 2,
// "b", is looked up among its kids. For "x.a.b" with no top field x, node is still null after the
// first cut, so "a" is looked up at the top level too and the field a.b is found.
std::int32_t CPDF::FindFieldByName(const DOCDRV::CString& name) {
  // Segment by segment: a segment that is not found restarts the walk at
  // the top level.
  CPDFBaseField* node = nullptr;
  const std::uint32_t length = name.Length();
  std::uint32_t start = 0;
  DOCDRV::CString segment;
  // The range is half open, so the period at index "to" stays out of the segment. The segment
  // takes over the encoding of the name and, for 8-bit text, its class.
  auto cut = [&](std::uint32_t from, std::uint32_t to) {
    if (name.IsUnicode()) FieldCheck(segment.SetUnicode(name.Units() + from, to - from));
    else FieldCheck(segment.SetValue(name.Bytes() + from, to - from, name.Class()));
  };
  auto at = [&](std::uint32_t i) -> std::uint32_t {
    return name.IsUnicode() ? name.Units()[i] : static_cast<unsigned char>(name.Bytes()[i]);
  };
  for (std::uint32_t i = 0; i < length; ++i) {
    if (at(i) != '.') continue;
    cut(start, i);
    node = node ? FindKidField(node, segment) : FindTopField(segment, true);
    start = i + 1;
  }
  CPDFBaseField* found = nullptr;
  // A tail is looked up among the kids when a parent was found and at least one character follows
  // the last period. Otherwise the whole name is tried at the top level: a name without a period,
  // one that ends in a period ("a." leaves start at 2, equal to the length), or one whose last
  // parent segment was not found. A tail missing among the kids gives -1 with no such second try.
  if (start < length && node) {
    cut(start, length);
    found = FindKidField(node, segment);
  } else {
    found = FindTopField(name, false);
  }
  return found ? found->Handle : -1;
}

std::int32_t CPDF::FindFieldA(const char* name) {
  return FieldCall("FindField", [&]() {
    // Without this test an empty name would skip the loop in FindFieldByName and be searched for
    // at the top level.
    if (!name || !*name) throw DOCDRV::CDrvException(FieldErr::kNullString);
    DOCDRV::CString text;
    StoreFieldText(text, name, nullptr, true);
    return FindFieldByName(text);
  });
}

std::int32_t CPDF::FindFieldW(const std::uint16_t* name) {
  return FieldCall("FindField", [&]() {
    if (!name || !*name) throw DOCDRV::CDrvException(FieldErr::kNullString);
    DOCDRV::CString text;
    StoreFieldText(text, nullptr, name, true);
    return FindFieldByName(text);
  });
}

// Returns the handle of the second field of the first clashing pair, or -1 when there is no pair
// or no form. If the fields at positions 0 and 3 clash, the answer is the handle of the one at
// position 3.
std::int32_t CPDF::CheckFieldNames() {
  if (!m_Doc || !m_Doc->Form) return -1;
  const auto& fields = m_Doc->Form->Fields;
  for (const auto& a : fields) {
    if (!a->IsUsed() || a->FieldName.IsEmpty()) continue;
    for (const auto& b : fields) {
      // Partial names need to differ among siblings only: "a.x" and "b.x" have different parents
      // and do not clash.
      if (a == b || !b->IsUsed() || b->FieldName.IsEmpty() || a->Parent != b->Parent) continue;
      if (a->FieldName.Compare(b->FieldName) == 0) return b->Handle;
    }
  }
  return -1;
}

void CPDF::FillFieldRecord(CPDFBaseField& field, TPDFField& record) {
  // Clearing first lets the branches below skip what is absent: an empty value or tool tip leaves
  // a null pointer and length 0.
  record = TPDFField{};
  record.FieldType = field.FieldType;
  record.Deleted = field.IsUsed() ? 0 : 1;
  for (int i = 0; i < 4; ++i) record.BBox[i] = field.Rect[i];
  record.Handle = field.Handle;
  record.FieldName = field.FieldName.IsEmpty() ? nullptr : field.FieldName.Data();
  record.FieldNameLen = static_cast<std::int32_t>(field.FieldName.Length());
  const TAnnotColor back = field.MK ? field.MK->BackColor : TAnnotColor{kAnnotNoColor, 0};
  // A gray border over an RGB background is converted to RGB below. A border without colour keeps
  // its marker value, since converting it would produce a real colour.
  const TAnnotColor border = field.MK ? field.MK->BorderColor : TAnnotColor{kAnnotNoColor, 0};
  record.BackCS = back.Space;
  record.BackColor = static_cast<std::int32_t>(back.Value);
  // The short record has one colour space for both: the border is given in
  // the background's.
  record.BorderColor = static_cast<std::int32_t>(
      border.IsNone() ? border.Value : DOCDRV::ConvertPackedColor(border.Space, back.Space, border.Value));
  // The record the field draws with: its own or inherited one, else the form's.
  const CPDFDefaultAppearance* da = field.GetEffectiveDARecord();
  record.TextCS = da ? da->TextColor.Space : 2;
  record.TextColor = da ? static_cast<std::int32_t>(da->TextColor.Value) : 0;
  record.Checked = field.CheckState() == cbChecked ? 1 : 0;
  record.Parent = field.Parent ? field.Parent->Handle : -1;
  record.KidCount = static_cast<std::int32_t>(field.Kids.size());
  DRV_FONT::IFont* font = nullptr;
  // The name is kept in the field, not in a local, because the record hands out a pointer to its
  // characters. The next record filled for the same field replaces it.
  field.RecordData.FontName = FieldRecordFontName(field, font);
  record.Font = field.RecordData.FontName.c_str();
  record.FontSize = da ? da->FontSize : 0;
  const DOCDRV::CString* value = nullptr;
  // Check boxes report the name of their current state, "Off" when unchecked, and so never reach
  // the general value text.
  if (auto* box = dynamic_cast<const CPDFCheckBox*>(&field)) {
    const char* text = CheckStateText(*box, box->CheckState());
    record.Value = text;
    record.ValLen = static_cast<std::int32_t>(std::strlen(text));
  } else if (field.ValueText(value) && value && !value->IsEmpty()) {
    record.Value = value->Data();
    record.UniVal = value->IsUnicode() ? 1 : 0;
    record.ValLen = static_cast<std::int32_t>(value->Length());
  }
  if (!field.ToolTip.IsEmpty()) {
    record.ToolTip = field.ToolTip.Data();
    record.UniToolTip = field.ToolTip.IsUnicode() ? 1 : 0;
    record.ToolTipLen = static_cast<std::int32_t>(field.ToolTip.Length());
  }
}

std::int32_t CPDF::GetField(std::int32_t field, TPDFField* record) {
  return FieldCall("GetField", [&]() {
    CPDFBaseField& f = CheckedField(field);
    if (!record) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    FillFieldRecord(f, *record);
    return 0;
  });
}

std::int32_t CPDF::GetPageField(std::int32_t index, TPDFField* record) {
  return FieldCall("GetPageField", [&]() {
    CPDFPage& page = AnnotPage();
    if (!record) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    const std::vector<CPDFBaseAnnot*>& annots = page.Annots();
    CPDFBaseField* found = nullptr;
    // The flag bit selects how the index counts. On a page with a link, field A and field B, plain
    // index 1 is B, the second form field, while flagged index 1 is A, the second annotation. A
    // flagged index that hits something other than a form field answers -1 and leaves the record
    // untouched.
    if (index & kPageIndexBit) {
      // The mask clears the sign bit along with the flag, so the position cannot be negative and
      // one upper bound test is enough.
      const std::int32_t at = index & 0x0FFFFFFF;
      if (at >= static_cast<std::int32_t>(annots.size())) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
      if (!annots[static_cast<std::size_t>(at)]->IsFormField()) return -1;
      found = static_cast<CPDFBaseField*>(annots[static_cast<std::size_t>(at)]);
    } else {
      std::int32_t n = 0;
      for (CPDFBaseAnnot* annot : annots) {
        if (!annot->IsFormField()) continue;
        if (n++ == index) {
          found = static_cast<CPDFBaseField*>(annot);
          break;
        }
      }
      if (!found) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    }
    FillFieldRecord(*found, *record);
    return 0;
  });
}

// Counts in the same way as the plain indexes of GetPageField, which therefore run from 0 to this
// count minus 1.
std::int32_t CPDF::GetPageFieldCount() {
  return FieldCall("GetPageFieldCount", [&]() {
    std::int32_t n = 0;
    for (const CPDFBaseAnnot* annot : AnnotPage().Annots())
      if (annot->IsFormField()) ++n;
    return n;
  });
}

std::int32_t CPDF::SortFieldsByIndex() {
  return FieldCall("SortFieldsByIndex", [&]() {
    AnnotPage().SortAnnots();
    return 0;
  });
}

} // namespace Tarvoni
