// Named destinations (the destination name tree, then the entries of an
// imported /Dests dictionary) and document-level JavaScript (the
// JavaScript name tree) of the engine object.
#include <cstdint>

#include "tarvoni/api/cpdf_navigation.h"

namespace Tarvoni {

namespace {
// The record's size on 32-bit hosts; a caller of this build may pass its own size.
constexpr std::int32_t kNamedDestRecordSize = 68;

bool TypeTakesValues(std::int32_t type) noexcept {
  return type == dtXY_Zoom || type == dtFitH_Top || type == dtFitV_Left || type == dtFit_Rect ||
         type == dtFitBH_Top || type == dtFitBV_Left;
}
} // namespace

std::int32_t CPDF::CreateNamedDest(const char* name8, const std::uint16_t* name16, std::uint32_t destPage,
                                   std::int32_t destType, double a, double b, double c, double d) {
  if (destPage == 0) return SetError(EngineErr::kInvalidPageNum, "CreateNamedDest");
  if (name8 ? !*name8 : (!name16 || !*name16)) return SetError(NavErr::kNullString, "CreateNamedDest");
  return NavCall("CreateNamedDest", [&]() {
    CPDFNavigation& nav = Navigation();
    CPDFNameTree& tree = nav.NameTrees.Get(ntDests);
    DOCDRV::CString key;
    if (name8) StoreNavText(key, name8, nullptr);
    else NavCheck(key.SetUnicode(name16, NavTextLength(name16)));
    if (tree.IndexOf(key) >= 0) return SetError(NavErr::kDuplicateDest, "CreateNamedDest");
    CPDFDest& dest = nav.AddDestination<CPDFDest>();
    CPDFNameTree::TEntry& entry = tree.Append(&dest);
    if (key.IsUnicode()) tree.SetKeyW(entry, key.Units(), key.Length());
    else tree.SetKey(entry, key.Bytes(), key.Length(), key.Class());
    SetDestination(dest, destPage, destType, a, b, c, d);
    // Unlike the other destination setters, a named destination keeps no
    // values for Fit, FitB and unknown types: an unknown type is written as
    // /XYZ, and without values the viewer keeps its position and zoom.
    if (!TypeTakesValues(destType)) dest.A = dest.B = dest.C = dest.D = 0;
    return tree.Count() - 1;
  });
}

std::int32_t CPDF::CreateNamedDestA(const char* name, std::uint32_t destPage, std::int32_t destType, double a,
                                    double b, double c, double d) {
  return CreateNamedDest(name ? name : "", nullptr, destPage, destType, a, b, c, d);
}

std::int32_t CPDF::CreateNamedDestW(const std::uint16_t* name, std::uint32_t destPage, std::int32_t destType,
                                    double a, double b, double c, double d) {
  return CreateNamedDest(nullptr, name, destPage, destType, a, b, c, d);
}

std::int32_t CPDF::GetNamedDestCount() {
  if (!HasDocument()) return 0;
  const CPDFNameTree* tree = Navigation().DestTree();
  const CPDFDests* dests = Navigation().Dests.get();
  return (tree ? tree->Count() : 0) + (dests ? dests->Count() : 0);
}

std::int32_t CPDF::GetNamedDest(std::int32_t index, TPDFNamedDest* record) {
  if (!record) return SetError(EngineErr::kNullPointer, "GetNamedDest");
  if (record->StructSize != kNamedDestRecordSize && record->StructSize != static_cast<std::int32_t>(sizeof(TPDFNamedDest))) return SetError(NavErr::kStructSize, "GetNamedDest");
  const std::int32_t size = record->StructSize;
  *record = TPDFNamedDest{};
  record->StructSize = size;
  CPDFNameTree* tree = HasDocument() ? Navigation().DestTree() : nullptr;
  CPDFDests* dests = HasDocument() ? Navigation().Dests.get() : nullptr;
  const std::int32_t inTree = tree ? tree->Count() : 0;
  if (index < 0 || index >= inTree + (dests ? dests->Count() : 0))
    return SetError(EngineErr::kInvalidHandle, "GetNamedDest");
  DOCDRV::CBaseObject* value = nullptr;
  if (index < inTree) {
    CPDFNameTree::TEntry& entry = tree->At(index);
    const char* ansi = nullptr;
    const std::uint16_t* wide = nullptr;
    record->NameLen = static_cast<std::int32_t>(entry.Key.GetBuffer(ansi, wide));
    record->NameA = ansi;
    record->NameW = wide;
    value = entry.Value;
  } else {
    // A /Dests entry: its name without the slash, as 8-bit text.
    const CPDFDests::TEntry& entry = dests->At(index - inTree);
    record->NameA = entry.Key.Text() + 1;
    record->NameLen = static_cast<std::int32_t>(entry.Key.Length() - 1);
    value = entry.Value;
  }
  if (const CPDFDest* dest = Navigation().ResolveValue(value)) {
    record->DestPage = dest->Page + 1;
    dest->GetRect(record->DestPos);
    record->DestType = dest->Type;
  } else if (value && value->GetTypeCode() == DOCDRV::otAction &&
             static_cast<IAction*>(value)->Type == atGoToR) {
    // A go-to in another file: its explicit destination names a page
    // number there, and the file comes with it.
    auto* remote = static_cast<CPDFGoToRAction*>(value);
    if (remote->Dest && !remote->Dest->IsNamed()) {
      const auto* there = static_cast<const CPDFDest*>(remote->Dest);
      record->DestPage = (there->Page & 0x0FFFFFFF) + 1;
      there->GetRect(record->DestPos);
      record->DestType = there->Type;
    }
    if (IPDFFileSpec* spec = remote->FileSpec) {
      DOCDRV::CString& file = spec->FileName.IsEmpty() ? spec->UnicodeName : spec->FileName;
      const char* file8 = nullptr;
      const std::uint16_t* file16 = nullptr;
      record->DestFileLen = static_cast<std::int32_t>(file.GetBuffer(file8, file16));
      record->DestFileA = record->DestFileLen > 0 ? file8 : nullptr;
      record->DestFileW = record->DestFileLen > 0 ? file16 : nullptr;
    }
  }
  return 0;
}

// ------------------------------------------------------ document scripts

std::int32_t CPDF::AddJavaScript(const char* name, const char* script8, const std::uint16_t* script16) {
  if (!name || !*name || (script8 ? !*script8 : (!script16 || !*script16)))
    return SetError(NavErr::kNullString, "AddJavaScript");
  return NavCall("AddJavaScript", [&]() {
    CPDFNavigation& nav = Navigation();
    // Only names of an existing tree are tested: the first script takes
    // its name as it decodes, even when nothing is left of it.
    const bool treeExisted = nav.NameTrees.Find(ntJavaScript) != nullptr;
    CPDFNameTree& tree = nav.NameTrees.Get(ntJavaScript);
    DOCDRV::CString key;
    if (script8) {
      StoreNavText(key, name, nullptr);
      if (key.IsEmpty() && treeExisted) return SetError(NavErr::kNullString, "AddJavaScript");
      if (key.IsUnicode()) key.ToAnsi();
    } else {
      NavCheck(key.SetAnsiAsUnicode(name, NavTextLength(name)));
    }
    if (tree.IndexOf(key) >= 0) return SetError(NavErr::kDuplicateScriptName, "AddJavaScript");
    CPDFJavaScriptAction& action = nav.AddAction<CPDFJavaScriptAction>();
    if (script8) StoreNavText(action.Script, script8, nullptr);
    else NavCheck(action.Script.SetUnicode(script16, NavTextLength(script16)));
    CPDFNameTree::TEntry& entry = tree.Append(&action);
    if (key.IsUnicode()) tree.SetKeyW(entry, key.Units(), key.Length());
    else tree.SetKey(entry, key.Bytes(), key.Length(), key.Class());
    return tree.Count() - 1;
  });
}

std::int32_t CPDF::AddJavaScriptA(const char* name, const char* script) {
  return AddJavaScript(name, script ? script : "", nullptr);
}

std::int32_t CPDF::AddJavaScriptW(const char* name, const std::uint16_t* script) {
  return AddJavaScript(name, nullptr, script);
}

std::int32_t CPDF::GetJavaScriptCount() {
  const CPDFNameTree* tree = HasDocument() ? Navigation().NameTrees.Find(ntJavaScript) : nullptr;
  return tree ? tree->Count() : 0;
}

} // namespace Tarvoni
