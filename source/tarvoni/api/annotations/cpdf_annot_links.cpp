// Link annotations to pages, named destinations, web addresses and files.
#include <cmath>
#include <cstring>

#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kNoSuchPage = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 188);    // "Page does not exist!"
using Tarvoni::EngineErr::kNullString;  // "String value cannot be NULL!"
} // namespace

// Last step of the link methods: it creates the annotation and hangs the target on it. Action and
// destination are plain pointers and either may be null. Nothing is validated here, so callers
// must check rectangle and border colour first; otherwise a bad value would already sit on the
// page.
std::int32_t CPDF::LinkAnnot(const char* operation, double x, double y, double w, double h, std::int32_t kind,
                             IAction* action, IDestination* dest) {
  CPDFPage& page = AnnotPage();
  auto owned = std::make_unique<CPDFLinkAnnot>(kind, GetAnnotCount(), &page);
  CPDFLinkAnnot& link = *owned;
  AdoptAnnot(std::move(owned), &page);
  InitAnnot(link, &page, m_LineWidth);
  ConvertRect(x, y, w, h, link.Rect);
  link.HighlightMode = m_LinkHighlightMode;
  link.Border.Style = m_BorderStyle;
  const TColorValue& stroke = m_Writer.State().Stroke;
  // Only colour kinds up to 2 are kept with the packed value: kind 1 stays 1, but kind 3 is stored
  // as 0.
  link.Color = TAnnotColor{stroke.ToPacked(), stroke.Kind <= 2 ? stroke.Kind : 0};
  link.Action = action;
  link.Dest = dest;
  (void)operation;
  return link.Handle;
}

namespace {
// Rejects NaN and infinities only; zero or negative widths and heights pass.
void CheckLinkRect(double x, double y, double w, double h) {
  for (double v : {x, y, w, h})
    if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
}
} // namespace

// Web and file links pass true and are checked even at line width 0. With false, a width of 0
// returns before the colour space is looked at, so a page link without a border works under any
// stroke colour.
void CPDF::CheckLinkBorderColor(bool always) {
  // The border takes the current stroke colour, which a link can hold only
  // in a device colour space. Links to pages and named destinations ask
  // only when they get a border at all.
  if (!always && !(m_LineWidth > 0)) return;
  if (!IsDeviceColorKind(m_Writer.State().Stroke.Kind)) throw DOCDRV::CDrvException(EngineErr::kBadColorSpace);
}

std::int32_t CPDF::PageLink(double posX, double posY, double width, double height, std::int32_t destPage) {
  // Errors are reported under this operation's own name.
  return PageLinkTo("PageLink", posX, posY, width, height, dtXY_Zoom, destPage, 0, 0, 0, 0);
}

std::int32_t CPDF::PageLinkEx(double posX, double posY, double width, double height, std::int32_t destType,
                              std::int32_t destPage, double a, double b, double c, double d) {
  return PageLinkTo("PageLinkEx", posX, posY, width, height, destType, destPage, a, b, c, d);
}

// All argument checks come before AddDestination, so a call they reject leaves no unused
// destination in the navigation data.
std::int32_t CPDF::PageLinkTo(const char* operation, double posX, double posY, double width, double height,
                              std::int32_t destType, std::int32_t destPage, double a, double b, double c, double d) {
  return AnnotCall(operation, [&]() {
    AnnotPage();
    // This must precede the cast to unsigned below, where -1 would turn into 4294967295. Page
    // numbers start at 1; no upper limit is tested here.
    if (destPage <= 0) throw DOCDRV::CDrvException(kNoSuchPage);
    CheckLinkBorderColor(false);
    CheckLinkRect(posX, posY, width, height);
    CPDFDest& dest = Navigation().AddDestination<CPDFDest>();
    AnnotCheck(SetDestination(dest, static_cast<std::uint32_t>(destPage), destType, a, b, c, d));
    return LinkAnnot(operation, posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

std::int32_t CPDF::PageLink3A(double posX, double posY, double width, double height, const char* namedDest) {
  return AnnotCall("PageLink3", [&]() {
    AnnotPage();
    CheckLinkBorderColor(false);
    if (!namedDest || !*namedDest) throw DOCDRV::CDrvException(kNullString);
    CheckLinkRect(posX, posY, width, height);
    CPDFNamedDestS& dest = Navigation().AddDestination<CPDFNamedDestS>();
    // Only the name is stored. It is not looked up here, so the link can be made before a
    // destination of that name exists.
    StoreNavText(dest.Name, namedDest, nullptr);
    return LinkAnnot("PageLink3", posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

std::int32_t CPDF::PageLink3W(double posX, double posY, double width, double height, const std::uint16_t* namedDest) {
  return AnnotCall("PageLink3", [&]() {
    AnnotPage();
    CheckLinkBorderColor(false);
    if (!namedDest || !*namedDest) throw DOCDRV::CDrvException(kNullString);
    CheckLinkRect(posX, posY, width, height);
    CPDFNamedDestS& dest = Navigation().AddDestination<CPDFNamedDestS>();
    StoreNavText(dest.Name, nullptr, namedDest);
    return LinkAnnot("PageLink3", posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

// The address is stored byte for byte as given; no address (or an empty
// one) gives a link with an empty /URI.
std::int32_t CPDF::WebLinkA(double posX, double posY, double width, double height, const char* url) {
  return AnnotCall("WebLink", [&]() {
    AnnotPage();
    CheckLinkBorderColor(true);
    CheckLinkRect(posX, posY, width, height);
    CPDFURIAction& action = Navigation().AddAction<CPDFURIAction>();
    const std::size_t length = url ? std::strlen(url) : 0;
    // The length is tested while it is still a size_t. After the cast to 32 bits, a length of
    // 4294967301 would look like 5 and pass.
    if (length > DOCDRV::CString::kLengthMask) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    AnnotCheck(action.URI.SetValue(url ? url : "", static_cast<std::uint32_t>(length), DOCDRV::CString::kRawBytes));
    return LinkAnnot("WebLink", posX, posY, width, height, atWebLink, &action, nullptr);
  });
}

std::int32_t CPDF::WebLinkW(double posX, double posY, double width, double height, const std::uint16_t* url) {
  return AnnotCall("WebLink", [&]() {
    AnnotPage();
    CheckLinkBorderColor(true);
    // Addresses are 8-bit text in the engine's code page: characters
    // without a code there become "?".
    std::uint32_t length = 0;
    // Counting stops as soon as the limit is passed, so the 32-bit counter cannot wrap on a very
    // long text. A null address leaves the length at 0.
    while (url && url[length]) {
      if (++length > DOCDRV::CString::kLengthMask) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    }
    DOCDRV::CString text;
    AnnotCheck(text.SetUnicode(url, length));
    text.ToAnsi();
    // WebLinkA does the actual work and repeats the page, colour and rectangle checks. An empty
    // address is passed as a literal, so it does not depend on what the converted string returns
    // for no characters.
    return WebLinkA(posX, posY, width, height, length ? text.Bytes() : "");
  });
}

// A file link may name no file: its file specification then names an
// empty one.
std::int32_t CPDF::FileLinkA(double posX, double posY, double width, double height, const char* fileName) {
  return AnnotCall("FileLink", [&]() {
    AnnotPage();
    CheckLinkBorderColor(true);
    CheckLinkRect(posX, posY, width, height);
    // The result is an index into the navigation's action list. The list keeps ownership, and the
    // link receives only the raw pointer taken from that entry.
    const std::int32_t action = AddLaunchFileAction(fileName ? fileName : "", nullptr, true);
    return LinkAnnot("FileLink", posX, posY, width, height, atFileLink, Navigation().Actions[action].get(), nullptr);
  });
}

std::int32_t CPDF::FileLinkW(double posX, double posY, double width, double height, const std::uint16_t* fileName) {
  return AnnotCall("FileLink", [&]() {
    AnnotPage();
    CheckLinkBorderColor(true);
    CheckLinkRect(posX, posY, width, height);
    // Same path as the 8-bit version, with the name in the second parameter; the unused 8-bit one
    // is null.
    const std::int32_t action = AddLaunchFileAction(nullptr, fileName, true);
    return LinkAnnot("FileLink", posX, posY, width, height, atFileLink, Navigation().Actions[action].get(), nullptr);
  });
}

// ---------------------------------------------------------------- named destinations by index

std::int32_t CPDF::PageLink2(double posX, double posY, double width, double height, std::uint32_t namedDest) {
  return AnnotCall("PageLink2", [&]() {
    AnnotPage();
    CheckLinkBorderColor(false);
    CheckLinkRect(posX, posY, width, height);
    CPDFNameTree* tree = Navigation().DestTree();
    // The index is zero-based: with three named destinations, 0 to 2 are valid and 3 is refused. A
    // document without a destination tree gives the same error.
    if (!tree || namedDest >= static_cast<std::uint32_t>(tree->Count()))
      throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    DOCDRV::CBaseObject* value = tree->At(static_cast<std::int32_t>(namedDest)).Value;
    // An entry's value may be an action or a destination, and the casts sort out which. Each
    // yields null when the type does not fit, and LinkAnnot accepts null for either.
    auto* action = dynamic_cast<IAction*>(value);
    auto* dest = dynamic_cast<IDestination*>(value);
    const std::int32_t handle = LinkAnnot("PageLink2", posX, posY, width, height, atPageLink, action, dest);
    // The link stays on the page without a target, as the list keeps it.
    if (!action && !dest) throw DOCDRV::CDrvException(EngineErr::kUnknown);
    return handle;
  });
}

// ---------------------------------------------------------------- targets of links

namespace {
// The file specification an action names, made a dictionary when it was
// missing or a plain path.
IPDFFileSpec*& ActionFileSpec(IAction& action) {
  // Returns a reference to the pointer inside the action, so that ChangeLinkAnnot can put a new
  // specification there. The last cast is by reference and throws std::bad_cast for any other
  // action type, so HoldsFile must be asked first.
  if (auto* launch = dynamic_cast<CPDFLaunchAction*>(&action)) return launch->FileSpec;
  if (auto* remote = dynamic_cast<CPDFGoToRAction*>(&action)) return remote->FileSpec;
  return dynamic_cast<CPDFGoToEAction&>(action).FileSpec;
}

// Must accept exactly the types that ActionFileSpec handles; a type added to one belongs in the
// other too.
bool HoldsFile(const IAction& action) {
  return dynamic_cast<const CPDFLaunchAction*>(&action) || dynamic_cast<const CPDFGoToRAction*>(&action) ||
         dynamic_cast<const CPDFGoToEAction*>(&action);
}

// Gives the first action of a link, or null when the annotation is not a link. Callers report null
// as an invalid handle.
IAction* LinkAction(CPDFBaseAnnot& annot) {
  auto* link = dynamic_cast<CPDFLinkAnnot*>(&annot);
  return link ? link->Action.First() : nullptr;
}
} // namespace

// Replaces the target text of an existing link in place: the address of a URI action, or the file
// name of an action that holds a file. Rectangle, border and colour stay as they are, and other
// action types are refused.
std::int32_t CPDF::ChangeLinkAnnot(std::int32_t handle, const char* url) {
  return AnnotCall("ChangeLinkAnnot", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    if (!url || !*url) throw DOCDRV::CDrvException(kNullString);
    IAction* action = LinkAction(annot);
    if (!action) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    if (auto* uri = dynamic_cast<CPDFURIAction*>(action)) {
      AnnotCheck(uri->URI.SetValue(url, NavTextLength(url), DOCDRV::CString::kWinAnsi));
      return 0;
    }
    if (!HoldsFile(*action)) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    // File names are read as UTF-8.
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(url, NavTextLength(url), &m_ErrLog);
    if (!wide) throw std::bad_alloc();
    IPDFFileSpec*& spec = ActionFileSpec(*action);
    // The variable is a reference into the action, so this assignment changes the action itself. A
    // specification that is already a dictionary is reused, and only its names are overwritten.
    if (!spec || spec->IsInline()) spec = &Navigation().AddFileSpec(false);
    const std::uint32_t length = NavTextLength(wide->Units());
    AnnotCheck(spec->FileName.SetUnicode(wide->Units(), length));
    AnnotCheck(spec->UnicodeName.SetUnicode(wide->Units(), length));
    // Both names start from the same UTF-16 text, but only FileName is reduced to 8 bits.
    // UnicodeName keeps the characters that the code page lacks.
    spec->FileName.ToAnsi();
    return 0;
  });
}

const char* CPDF::GetAnnotLink(std::int32_t handle) {
  // Filled from inside the lambda, whose own return value is only a status. It stays null when the
  // target has no text to give.
  const char* text = nullptr;
  AnnotCall("GetAnnotLink", [&]() {
    IAction* action = LinkAction(CheckedAnnot(handle));
    if (!action) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    if (auto* uri = dynamic_cast<CPDFURIAction*>(action)) {
      // The pointer leads into the action's own string, not to a copy: the caller must not free
      // it, and a later ChangeLinkAnnot on this link can make it invalid. An address held as
      // Unicode has no 8-bit form to hand out and gives null.
      text = uri->URI.IsEmpty() || uri->URI.IsUnicode() ? nullptr : uri->URI.Bytes();
      return 0;
    }
    if (!HoldsFile(*action)) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    IPDFFileSpec* spec = ActionFileSpec(*action);
    if (spec && !spec->FileName.IsEmpty()) {
      // Converts the stored name itself, since the returned pointer needs 8-bit text that outlives
      // this call.
      spec->FileName.ToAnsi();
      text = spec->FileName.Bytes();
    }
    return 0;
  });
  return text;
}

// Walks the document's annotations in order and returns the handle of the first link whose address
// matches, or -1. Only URI actions are compared, so file links are not found by their file name.
std::int32_t CPDF::FindLinkAnnot(const char* url) {
  if (!url || !m_Doc) return -1;
  const std::uint32_t length = NavTextLength(url);
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : m_Doc->Annots) {
    if (!annot->IsUsed()) continue;
    auto* link = dynamic_cast<const CPDFLinkAnnot*>(annot.get());
    auto* uri = link ? dynamic_cast<const CPDFURIAction*>(link->Action.First()) : nullptr;
    if (!uri || uri->URI.IsUnicode() || uri->URI.Length() != length) continue;
    // The lengths are already equal here, so this is an exact, case-sensitive byte comparison.
    // Length 0 matches without memcmp: searching for an empty string finds the first link whose
    // address is empty.
    if (length == 0 || std::memcmp(uri->URI.Bytes(), url, length) == 0) return annot->Handle;
  }
  return -1;
}

} // namespace Tarvoni
