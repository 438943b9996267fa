// Layer operations of the engine object: optional-content groups and
// membership dictionaries, marked layer content on the open page, objects
// bound to a layer, the layer tree, states and locks, content usage and the
// application events that switch layers.
#include <cstring>
#include <new>

#include "foundation/drv_strfunc.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_layer_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_form_types.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNullString;
constexpr std::int32_t kIndexMissing = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);
using Tarvoni::EngineErr::kErrStructSize;

using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// Bit of a layer handle that names a membership dictionary.
constexpr std::uint32_t kMembershipBit = 0x10000000;

using DOCDRV::TextLength;
constexpr std::int32_t kNotSupported = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 345);

// A field shows through its widgets: a field with kids puts every widget
// below it on the layer (an /OC on a plain field node means nothing to a
// viewer). The depth is bounded like every walk of the field tree.
void BindFieldToLayer(CPDFBaseField& field, DOCDRV::CBaseObject* layer, std::int32_t depth) {
  // The starting field has depth 0, so levels 0 to kMaxFieldDepth are bound and anything deeper
  // keeps its former layer.
  if (depth > kMaxFieldDepth) return;
  // Only the assignment depends on IsNode(). The kids are walked in either case, so a field that
  // is no node but has kids takes the layer and also passes it down.
  if (!field.IsNode()) field.OC = layer;
  for (CPDFBaseField* kid : field.Kids)
    if (kid) BindFieldToLayer(*kid, layer, depth + 1);
}

// Turns a negative store code into an exception, so that text failures inside a layer operation
// reach LayerCall and are recorded there under the operation's name.
void CheckStore(std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

} // namespace

// ------------------------------------------------------------------ helpers

void CPDF::StoreLayerText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16) {
  // A non-null text8 wins over text16, even when it is empty. Callers must therefore pass null for
  // text8 when the wide text is meant, and a valid text16 in that case.
  if (text8) {
    const std::uint32_t length = TextLength(text8);
    // Empty text skips the conversion and is stored through the single-byte path below.
    if ((m_GStateFlags & gfAnsiStringIsUTF8) && length > 0) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text8, length, &m_ErrLog);
      if (!wide) throw std::bad_alloc();
      // The length is measured again because UTF-16 units differ from UTF-8 bytes: "é" is two
      // bytes but one unit.
      CheckStore(target.SetUnicode(wide->Units(), TextLength(wide->Units())));
      return;
    }
    CheckStore(target.SetValue(text8, length, DOCDRV::CString::kWinAnsi));
    return;
  }
  CheckStore(target.SetUnicode(text16, TextLength(text16)));
}

CPDFOCProperties& CPDF::Layers() { return Doc().OptionalContent; }

// Finds groups only. A handle with the membership bit, such as 0x10000002, gives null, so
// operations that make sense only for a single group (state, lock, usage, events) refuse
// memberships as invalid handles.
CPDFOCGroup* CPDF::FindOCG(std::uint32_t handle) {
  if (!HasDocument() || (handle & kMembershipBit)) return nullptr;
  return Layers().Group(static_cast<std::int32_t>(handle));
}

DOCDRV::CBaseResource* CPDF::FindLayer(std::uint32_t handle) {
  if (!HasDocument()) return nullptr;
  // The mask is the complement of kMembershipBit: 0x10000002 becomes membership 2, while plain 2
  // is looked up as group 2 below. The two kinds are numbered independently.
  if (handle & kMembershipBit) return Layers().Membership(static_cast<std::int32_t>(handle & 0xEFFFFFFFu));
  return Layers().Group(static_cast<std::int32_t>(handle));
}

// Runs a layer operation under the error rules of the engine's operations.
template <class F>
std::int32_t CPDF::LayerCall(const char* operation, F&& step) {
  // A step reports its own refusals by returning SetError(...), and that value passes through
  // unchanged. Only exceptions are translated here, and the last handler keeps unknown ones from
  // leaving the engine object.
  try {
    return step();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

// ---------------------------------------------------------------- creation

std::int32_t CPDF::CreateOCG(const char* name8, const std::uint16_t* name16, bool displayInUI, bool visible,
                             std::int32_t intent) {
  // A non-null name8 decides alone: if it is empty the call fails, whatever name16 holds. The test
  // runs before AddGroup, so a nameless call leaves no group behind.
  if ((name8 && !*name8) || (!name8 && (!name16 || !*name16))) return SetError(kNullString, "CreateOCG");
  return LayerCall("CreateOCG", [&]() {
    CPDFOCProperties& layers = Layers();
    CPDFOCGroup* group = layers.AddGroup(intent);
    StoreLayerText(group->Name, name8, name16);
    layers.AddToOrder(*group, displayInUI, visible);
    // Optional content came with PDF 1.5.
    if ((m_PDFVersion & 0xFFFF) < pvPDF_1_5) {
      // The engine and the document each carry the version, so both are raised together. A
      // document already at 1.5 or later keeps its version.
      m_PDFVersion = pvPDF_1_5;
      Doc().Version = pvPDF_1_5;
    }
    return group->Index;
  });
}

std::int32_t CPDF::CreateOCGA(const char* name, bool displayInUI, bool visible, std::int32_t intent) {
  // Null becomes an empty string so that the call is judged by its 8-bit name and fails with
  // kNullString.
  return CreateOCG(name ? name : "", nullptr, displayInUI, visible, intent);
}

std::int32_t CPDF::CreateOCGW(const std::uint16_t* name, bool displayInUI, bool visible, std::int32_t intent) {
  return CreateOCG(nullptr, name, displayInUI, visible, intent);
}

std::int32_t CPDF::CreateOCMD(std::int32_t visibility, const std::uint32_t* ocgs, std::uint32_t count) {
  // The count is bounded before it is used to reserve memory.
  if (count == 0 || !ocgs || count > kMaxLayerHandles) return SetError(EngineErr::kInvalidValue, "CreateOCMD");
  return LayerCall("CreateOCMD", [&]() {
    CPDFOCProperties& layers = Layers();
    CPDFOCMD* md = layers.AddMembership(visibility);
    md->Groups.reset(new std::vector<CPDFOCGroup*>());
    md->Groups->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      // FindOCG refuses handles with the membership bit, so a membership can list groups but never
      // another membership. The caller's order is kept, and a group named twice is listed twice.
      CPDFOCGroup* group = FindOCG(ocgs[i]);
      if (!group) return SetError(EngineErr::kInvalidHandle, "CreateOCMD");
      md->Groups->push_back(group);
    }
    // The bit tells both handle kinds apart in later calls: index 2 is returned as 0x10000002, or
    // 268435458. Bit 28 leaves the sign bit clear, so the handle cannot be mistaken for a negative
    // error code.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(md->Index) | kMembershipBit);
  });
}

std::int32_t CPDF::GetOCGCount() { return HasDocument() ? Layers().GroupCount() : 0; }

// ---------------------------------------------------------- page content

std::int32_t CPDF::BeginLayer(std::uint32_t ocHandle) {
  return LayerCall("BeginLayer", [&]() {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "BeginLayer");
    DOCDRV::CBaseResource* layer = FindLayer(ocHandle);
    if (!layer) return SetError(EngineErr::kInvalidHandle, "BeginLayer");
    // The membership dictionary refers to its groups, so they have to be marked as used as well;
    // the writer is handed only the membership. The cast is valid because FindLayer takes handles
    // with this bit from the membership table.
    if (ocHandle & kMembershipBit)
      static_cast<CPDFOCMD*>(layer)->ForEachGroup([](CPDFOCGroup* g) { g->SetUsed(); });
    writer->BeginLayer(layer);
    return 0;
  });
}

std::int32_t CPDF::EndLayer() {
  // The target is looked up anew rather than remembered from BeginLayer, so the call belongs to
  // the same open page or template that received the matching BeginLayer.
  return LayerCall("EndLayer", [&]() {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "EndLayer");
    writer->EndLayer();
    return 0;
  });
}

std::int32_t CPDF::AddObjectToLayer(std::uint32_t ocHandle, std::int32_t objType, std::int32_t handle) {
  // objType decides which table the handle indexes, so the same number can name an annotation, a
  // field, an image or a template. The object stores a pointer to the layer, and binding an
  // annotation or image again replaces its earlier layer.
  return LayerCall("AddObjectToLayer", [&]() {
    DOCDRV::CBaseResource* layer = FindLayer(ocHandle);
    if (!layer) return SetError(EngineErr::kInvalidHandle, "AddObjectToLayer");
    switch (objType) {
      case ooAnnotation: {
        // Form fields are reached through their own handles.
        CPDFBaseAnnot* annot = handle >= 0 && static_cast<std::size_t>(handle) < Doc().Annots.size()
                                   ? Doc().Annots[static_cast<std::size_t>(handle)].get()
                                   : nullptr;
        // Annotations that exist but are not in use are refused just like unknown handles.
        if (!annot || !annot->IsUsed() || annot->IsFormField()) return SetError(EngineErr::kInvalidHandle, "AddObjectToLayer");
        // A pop-up shows and hides with its parent; a layer of its own would
        // leave it open over a hidden parent.
        if (annot->Type == atPopUp) return SetError(kNotSupported, "AddObjectToLayer");
        annot->OC = layer;
        break;
      }
      case ooField: {
        // A document without a form ends up as a null field and so as an invalid handle.
        CPDFBaseField* field = Doc().Form ? Doc().Form->At(handle) : nullptr;
        if (!field) return SetError(EngineErr::kInvalidHandle, "AddObjectToLayer");
        BindFieldToLayer(*field, layer, 0);
        break;
      }
      case ooImage: {
        CPDFImage* image = Images().At(handle);
        if (!image) return SetError(EngineErr::kInvalidHandle, "AddObjectToLayer");
        image->OC = layer;
        break;
      }
      case ooTemplate: {
        CPDFTemplate* tpl = Doc().Templates.At(handle);
        if (!tpl) return SetError(EngineErr::kInvalidHandle, "AddObjectToLayer");
        tpl->SetOptionalContent(layer);
        break;
      }
      default:
        return SetError(EngineErr::kEnumUndefined, "AddObjectToLayer");
    }
    // Reached only when a case has bound its object; each refusal returns earlier and leaves the
    // used marks as they were.
    layer->SetUsed();
    if (ocHandle & kMembershipBit)
      static_cast<CPDFOCMD*>(layer)->ForEachGroup([](CPDFOCGroup* g) { g->SetUsed(); });
    return 0;
  });
}

// ------------------------------------------------------------ layer tree

IPDFOCGroupNode* CPDF::AddLayerToDisplTree(IPDFOCGroupNode* parent, std::int32_t layer, const char* title8,
                                           const std::uint16_t* title16) {
  // The caller gets a node pointer instead of a code, so the value of LayerCall is dropped and a
  // failure shows only through SetError. If something throws before the assignment, the result
  // stays null.
  IPDFOCGroupNode* result = nullptr;
  LayerCall("AddLayerToDisplTree", [&]() {
    DOCDRV::CString title;
    // With no text the title stays an empty CString, which is still passed on.
    if ((title8 && *title8) || (title16 && *title16)) StoreLayerText(title, title8, title16);
    std::int32_t error = 0;
    CPDFOCProperties& layers = Layers();
    // The group lookup is not checked here; AddToDisplayTree gets its outcome as it is and reports
    // a refusal through error.
    result = layers.AddToDisplayTree(parent, layers.Group(layer), &title, error);
    return error < 0 ? SetError(error, "AddLayerToDisplTree") : 0;
  });
  return result;
}

IPDFOCGroupNode* CPDF::AddLayerToDisplTreeA(IPDFOCGroupNode* parent, std::int32_t layer, const char* title) {
  return AddLayerToDisplTree(parent, layer, title ? title : "", nullptr);
}

IPDFOCGroupNode* CPDF::AddLayerToDisplTreeW(IPDFOCGroupNode* parent, std::int32_t layer,
                                            const std::uint16_t* title) {
  return AddLayerToDisplTree(parent, layer, nullptr, title);
}

// ------------------------------------------------------- states and locks

std::int32_t CPDF::SetOCGState(std::uint32_t handle, bool on, bool saveState) {
  return LayerCall("SetOCGState", [&]() {
    CPDFOCGroup* group = FindOCG(handle);
    if (!group) return SetError(EngineErr::kInvalidHandle, "SetOCGState");
    // The group's own Index is passed on, and a negative result is recorded under this operation's
    // name.
    const std::int32_t rc = Layers().SetOCGState(group->Index, on, saveState);
    return rc < 0 ? SetError(rc, "SetOCGState") : 0;
  });
}

std::int32_t CPDF::LockLayer(std::uint32_t layer) {
  return LayerCall("LockLayer", [&]() {
    CPDFOCGroup* group = FindOCG(layer);
    if (!group) return SetError(EngineErr::kInvalidHandle, "LockLayer");
    Layers().LockGroup(*group);
    return 0;
  });
}

std::int32_t CPDF::UnLockLayer(std::uint32_t layer) {
  return LayerCall("UnLockLayer", [&]() {
    CPDFOCGroup* group = FindOCG(layer);
    if (!group) return SetError(EngineErr::kInvalidHandle, "UnLockLayer");
    Layers().UnlockGroup(*group);
    return 0;
  });
}

// ------------------------------------------------------ application events

std::int32_t CPDF::AddOCGToAppEvent(std::uint32_t handle, std::int32_t events, std::int32_t categories) {
  return LayerCall("AddOCGToAppEvent", [&]() {
    CPDFOCGroup* group = FindOCG(handle);
    if (!group) return SetError(EngineErr::kInvalidHandle, "AddOCGToAppEvent");
    // events is a bit mask, and each set bit becomes a separate call. The first failure ends the
    // loop, and events handled before it stay in place: if aePrint fails, aeExport has already
    // been added.
    for (std::int32_t event : {aeExport, aePrint, aeView}) {
      if (!(events & event)) continue;
      const std::int32_t rc = Layers().AddToAppEvent(*group, event, categories);
      if (rc < 0) return SetError(rc, "AddOCGToAppEvent");
    }
    return 0;
  });
}

std::int32_t CPDF::DeleteOCGFromAppEvent(std::uint32_t handle, std::int32_t events, std::int32_t categories,
                                         bool delCategoryOnly) {
  return LayerCall("DeleteOCGFromAppEvent", [&]() {
    CPDFOCGroup* group = FindOCG(handle);
    if (!group) return SetError(EngineErr::kInvalidHandle, "DeleteOCGFromAppEvent");
    // No result is looked at here, so a valid handle yields 0 unless something throws.
    for (std::int32_t event : {aeExport, aePrint, aeView})
      if (events & event) Layers().RemoveFromAppEvent(*group, event, categories, delCategoryOnly);
    return 0;
  });
}

std::int32_t CPDF::ApplyAppEvent(std::int32_t event, bool saveResult) {
  return LayerCall("ApplyAppEvent", [&]() {
    Layers().ApplyAppEvent(event, saveResult);
    return 0;
  });
}

std::int32_t CPDF::DeleteAppEvents(bool applyEvent, std::int32_t event) {
  return LayerCall("DeleteAppEvents", [&]() { return Layers().DeleteAppEvents(applyEvent, event); });
}

// ---------------------------------------------------------------- queries

std::int32_t CPDF::GetOCG(std::uint32_t handle, TPDFOCG* ocg) {
  // The handle is tested before the output pointer, so a bad handle is reported even when ocg is
  // null.
  CPDFOCGroup* group = FindOCG(handle);
  if (!group) return SetError(EngineErr::kInvalidHandle, "GetOCG");
  if (!ocg) return SetError(EngineErr::kNullPointer, "GetOCG");
  // The caller must fill in StructSize before the call. A larger size is accepted, a smaller one
  // is refused because the writes below would run past the caller's record.
  if (ocg->StructSize < static_cast<std::int32_t>(sizeof(TPDFOCG))) return SetError(kErrStructSize, "GetOCG");
  ocg->Handle = group->Index;
  ocg->Intent = group->Flags;
  ocg->HaveContUsage = group->Usage != nullptr;
  ocg->Categories = group->Usage ? group->Usage->GetFlags() : 0;
  // One of the two names is always null, which tells the caller how the name is stored. The other
  // comes from the group's own Name, not from a copy made here, so it must not be freed or kept
  // beyond a change of the group.
  ocg->NameA = group->Name.IsUnicode() ? nullptr : group->Name.Bytes();
  ocg->NameW = group->Name.IsUnicode() ? group->Name.Units() : nullptr;
  ocg->AppEvents = Layers().AppEventsOf(*group);
  return 0;
}

std::int32_t CPDF::GetOCGContUsage(std::uint32_t handle, TPDFOCGContUsage* value) {
  CPDFOCGroup* group = FindOCG(handle);
  if (!group) return SetError(EngineErr::kInvalidHandle, "GetOCGContUsage");
  if (!value) return SetError(EngineErr::kNullPointer, "GetOCGContUsage");
  if (value->StructSize < static_cast<std::int32_t>(sizeof(TPDFOCGContUsage)))
    return SetError(kErrStructSize, "GetOCGContUsage");
  // The caller's size is saved because the reset that follows clears the whole record.
  const std::int32_t size = value->StructSize;
  *value = TPDFOCGContUsage{};
  value->StructSize = size;
  // The defaults are written before the test for a usage, so a group without one returns an error
  // but still leaves a defined record behind.
  value->ExportState = value->LangPreferred = value->PrintState = value->ViewState = kOCStateNotSet;
  value->PageElement = peNone;
  value->UserType = 3;
  value->ZoomMin = value->ZoomMax = -1.0f;
  const CPDFOCContUsage* usage = group->Usage;
  if (!usage) return SetError(EngineErr::kInvalidHandle, "GetOCGContUsage");
  // Sets only the pointer that matches the stored form; the other stays null from the reset.
  auto textOf = [](const DOCDRV::CString& s, const char*& a, const std::uint16_t*& w) {
    if (s.IsUnicode()) w = s.Units();
    else a = s.Bytes();
  };
  value->ExportState = usage->ExportState;
  if (usage->CreatorInfo) {
    textOf(usage->CreatorInfo->Creator, value->InfoCreatorA, value->InfoCreatorW);
    // This points into the stored string, so a later SetOCGContUsage on the group can invalidate
    // it.
    value->InfoSubtype = usage->CreatorInfo->Subtype.c_str();
  }
  if (usage->Language) {
    textOf(usage->Language->Lang, value->LanguageA, value->LanguageW);
    value->LangPreferred = usage->Language->Preferred;
  }
  value->PageElement = usage->PageElement;
  if (usage->Print) {
    value->PrintState = usage->Print->PrintState;
    // An empty subtype is reported as null, not as an empty string.
    if (!usage->Print->Subtype.empty()) value->PrintSubtype = usage->Print->Subtype.c_str();
  }
  if (usage->User) {
    // Only the number of names fits the record. The names are fetched one at a time through
    // GetOCGUsageUserName, with indexes from 0 to UserNamesCount - 1.
    value->UserNamesCount = static_cast<std::int32_t>(usage->User->Names.size());
    value->UserType = usage->User->Type;
  }
  value->ViewState = usage->ViewState;
  if (usage->Zoom) {
    value->ZoomMin = usage->Zoom->Min;
    value->ZoomMax = usage->Zoom->Max;
  }
  return 0;
}

std::int32_t CPDF::GetOCGUsageUserName(std::uint32_t handle, std::uint32_t index, const char** nameA,
                                       const std::uint16_t** nameW) {
  // Both outputs are cleared before any test, so they never keep an old value when the call fails.
  if (nameA) *nameA = nullptr;
  if (nameW) *nameW = nullptr;
  CPDFOCGroup* group = FindOCG(handle);
  if (!group || !group->Usage || !group->Usage->User) return SetError(EngineErr::kInvalidHandle, "GetOCGUsageUserName");
  const auto& names = group->Usage->User->Names;
  // With two names, 0 and 1 are valid and 2 gives kIndexMissing.
  if (index >= names.size()) return SetError(kIndexMissing, "GetOCGUsageUserName");
  const DOCDRV::CString& name = *names[index];
  // A name comes back only in the form in which it is stored. If the caller passed null for that
  // form, the call still returns 0 and sets neither output, so both pointers should be supplied.
  if (name.IsUnicode()) {
    if (nameW) *nameW = name.Units();
  } else if (nameA) {
    *nameA = name.Bytes();
  }
  return 0;
}

// Replaces the settings rather than merging them: creator, language, print and zoom parts missing
// from the record are dropped, so a caller who wants to keep them must state them again. The user
// names are not touched here.
std::int32_t CPDF::SetOCGContUsage(std::uint32_t handle, const TPDFOCGContUsage* value) {
  return LayerCall("SetOCGContUsage", [&]() {
    CPDFOCGroup* group = FindOCG(handle);
    if (!group) return SetError(EngineErr::kInvalidHandle, "SetOCGContUsage");
    if (!value) return SetError(EngineErr::kNullPointer, "SetOCGContUsage");
    if (value->StructSize < static_cast<std::int32_t>(sizeof(TPDFOCGContUsage)))
      return SetError(kErrStructSize, "SetOCGContUsage");
    CPDFOCProperties& layers = Layers();
    // An existing usage is reused, which is how its user part survives the call.
    CPDFOCContUsage* usage = group->Usage ? group->Usage : layers.AddUsage(*group);
    usage->ExportState = value->ExportState;
    usage->PageElement = value->PageElement;
    usage->ViewState = value->ViewState;
    if ((value->InfoCreatorA && *value->InfoCreatorA) || value->InfoCreatorW) {
      if (!usage->CreatorInfo) usage->CreatorInfo.reset(new CPDFOCContUsage::TCreatorInfo());
      // An empty 8-bit string has to be turned into null, because StoreLayerText prefers any
      // non-null text8 and would store the empty text instead of the wide one.
      const bool ansi = value->InfoCreatorA && *value->InfoCreatorA;
      StoreLayerText(usage->CreatorInfo->Creator, ansi ? value->InfoCreatorA : nullptr, value->InfoCreatorW);
      // The creator dictionary needs a subtype, so a null or empty one falls back to "Artwork".
      usage->CreatorInfo->Subtype =
          (value->InfoSubtype && *value->InfoSubtype) ? value->InfoSubtype : "Artwork";
    } else {
      usage->CreatorInfo.reset();
    }
    if ((value->LanguageA && *value->LanguageA) || (value->LanguageW && *value->LanguageW)) {
      if (!usage->Language) usage->Language.reset(new CPDFOCContUsage::TLanguage());
      const bool ansi = value->LanguageA && *value->LanguageA;
      StoreLayerText(usage->Language->Lang, ansi ? value->LanguageA : nullptr, value->LanguageW);
      usage->Language->Preferred = value->LangPreferred;
    } else {
      usage->Language.reset();
    }
    // PrintState alone decides whether the print part exists; a PrintSubtype given without a state
    // is discarded.
    if (value->PrintState == kOCStateNotSet) {
      usage->Print.reset();
    } else {
      if (!usage->Print) usage->Print.reset(new CPDFOCContUsage::TPrint());
      usage->Print->PrintState = value->PrintState;
      // Null is mapped to an empty string because a std::string cannot be assigned from a null
      // pointer.
      usage->Print->Subtype = (value->PrintSubtype && *value->PrintSubtype) ? value->PrintSubtype : "";
    }
    // One limit is enough to keep the part. ZoomMin 1.5 with ZoomMax -1 stores both values, and
    // the -1 still marks the open end; -1 for both, the defaults of GetOCGContUsage, removes the
    // part.
    if (value->ZoomMin >= 0 || value->ZoomMax >= 0) {
      if (!usage->Zoom) usage->Zoom.reset(new CPDFOCContUsage::TZoom());
      usage->Zoom->Min = value->ZoomMin;
      usage->Zoom->Max = value->ZoomMax;
    } else {
      usage->Zoom.reset();
    }
    // Tested last, since the flags depend on the parts set or dropped above.
    if (usage->GetFlags() == 0) {
      // Creator and page element alone are no usage a viewer acts on.
      layers.DeleteUsage(*group);
      // Application events switch a group by its usage, so a group without one is taken out of all
      // three events. The usage pointer must not be read after this point.
      for (std::int32_t event : {aeExport, aePrint, aeView}) layers.RemoveFromAppEvent(*group, event, 0, false);
    }
    return 0;
  });
}

} // namespace Tarvoni
