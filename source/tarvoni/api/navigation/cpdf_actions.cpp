// Action operations of the engine object: go-to, remote go-to, launch,
// import-data, JavaScript, named, URI, reset-form, submit-form and
// layer-state actions, the script of a JavaScript action, and the kinds.
#include <cstdint>
#include <new>
#include <string>

#include "foundation/drv_strfunc.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

// 8-bit texts are UTF-8 (the graphics-state flag of SetGStateFlags).
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;

using DOCDRV::IsEmptyText;

// /F of a dictionary file specification: the name in the 8-bit code page.
void SetFileName8(DOCDRV::CString& target, const DOCDRV::CString& name) {
  // The copy comes first so that the conversion touches only the target; the source text keeps its
  // UTF-16 form. A name that is already 8-bit after copying is left as it is.
  NavCheck(name.CopyTo(target));
  if (target.IsUnicode()) target.ToAnsi();
}

// The names of a dictionary file specification: /UF the name as text, /F
// the name in the 8-bit code page.
void SetFileNames(IPDFFileSpec& spec, const std::uint16_t* name, std::uint32_t length) {
  NavCheck(spec.UnicodeName.SetUnicode(name, length));
  // This reads back the UTF-16 name stored just above, so the order of the two steps matters: run
  // first, it would derive the 8-bit name from whatever UnicodeName held before.
  SetFileName8(spec.FileName, spec.UnicodeName);
}

// The cast only reinterprets 16-bit units and copies nothing. The pointer lasts as long as the
// string it came from, so the caller has to keep that string alive and unchanged while the pointer
// is in use.
const std::uint16_t* Units(const std::u16string& text) {
  return reinterpret_cast<const std::uint16_t*>(text.c_str());
}

} // namespace

IPDFFileSpec& CPDF::AddFileSpecUTF8(const char* fileName) {
  const std::u16string name = NavUTF8Text(fileName);
  // An empty decoded name is refused before a file specification is added, so this failure leaves
  // no entry behind. It is reported by exception, not by return code, which is why the callers
  // here run this method inside NavCall.
  if (name.empty()) throw DOCDRV::CDrvException(NavErr::kNullString);
  IPDFFileSpec& spec = Navigation().AddFileSpec(false);
  // The length counts UTF-16 units, not the bytes of the UTF-8 input: a two-byte "é" counts as
  // one.
  SetFileNames(spec, Units(name), static_cast<std::uint32_t>(name.size()));
  return spec;
}

std::int32_t CPDF::CreateGoToAction(std::int32_t destType, std::uint32_t pageNum, double a, double b, double c,
                                    double d) {
  // Page numbers count from 1, so 0 can never name a page and is turned away before an action or
  // destination is made.
  if (pageNum == 0) return SetError(EngineErr::kPageNotFound, "CreateGoToAction");
  return NavCall("CreateGoToAction", [&]() {
    CPDFNavigation& nav = Navigation();
    CPDFGoToAction& action = nav.AddAction<CPDFGoToAction>();
    CPDFDest& dest = nav.AddDestination<CPDFDest>();
    // The destination is a separate entry of the navigation object; the action only points to it.
    // SetDestination then fills in that same entry, taking the page before the destination type.
    action.Dest = &dest;
    SetDestination(dest, pageNum, destType, a, b, c, d);
    return action.Handle;
  });
}

// The argument is a zero-based position in the tree of named destinations, not an action handle.
// The resulting action refers to the destination by name instead of holding a page and
// coordinates.
std::int32_t CPDF::CreateGoToActionEx(std::uint32_t namedDest) {
  return NavCall("CreateGoToAction", [&]() {
    CPDFNavigation& nav = Navigation();
    CPDFNameTree* tree = nav.DestTree();
    // A document without a destination tree fails the same way as a position past its end. With
    // three names, 0 to 2 are accepted and 3 is not. The test precedes both additions, so a wrong
    // position makes no entries.
    if (!tree || namedDest >= static_cast<std::uint32_t>(tree->Count()))
      return SetError(EngineErr::kInvalidHandle, "CreateGoToAction");
    CPDFGoToAction& action = nav.AddAction<CPDFGoToAction>();
    CPDFNamedDestS& dest = nav.AddDestination<CPDFNamedDestS>();
    action.Dest = &dest;
    // The key text is copied into the new destination, so the action carries the name and not the
    // position it was looked up by.
    NavCheck(tree->At(static_cast<std::int32_t>(namedDest)).Key.CopyTo(dest.Name));
    return action.Handle;
  });
}

// --------------------------------------------------------- remote go-to

std::int32_t CPDF::CreateGoToR(const char* operation, const char* file8, const std::uint16_t* file16,
                               const char* dest8, const std::uint16_t* dest16, std::uint32_t pageNum, bool named,
                               std::int32_t newWindow, bool decodeUTF8) {
  // A non-null 8-bit pointer takes precedence over its UTF-16 counterpart, and the choice is made
  // separately for file and destination. The destination name is required only when named is set;
  // otherwise the page number is used.
  if ((file8 ? IsEmptyText(file8) : IsEmptyText(file16)) ||
      (named && (dest8 ? IsEmptyText(dest8) : IsEmptyText(dest16))))
    return SetError(NavErr::kNullString, operation);
  // UTF-8 input is decoded once, then the method calls itself with decodeUTF8 off, so the
  // recursion is one level deep. The second pass repeats the empty-text checks on the decoded
  // names. Because the file name is UTF-16 by then, it is stored in the dictionary form and not as
  // a plain path.
  if (decodeUTF8) {
    std::u16string file, dest;
    try {
      file = NavUTF8Text(file8);
      dest = NavUTF8Text(dest8);
    } catch (const std::bad_alloc&) {
      // Decoding happens outside NavCall, so running out of memory has to be turned into an error
      // code here.
      return SetError(EngineErr::kOutOfMemory, operation);
    }
    // Each side is replaced only if it came as 8-bit text, which lets an 8-bit file name be
    // combined with a UTF-16 destination. The decoded strings are locals of this block and outlive
    // the inner call that reads them.
    return CreateGoToR(operation, nullptr, file8 ? Units(file) : file16, nullptr, dest8 ? Units(dest) : dest16,
                       pageNum, named, newWindow, false);
  }
  return NavCall(operation, [&]() {
    CPDFNavigation& nav = Navigation();
    // An 8-bit name is written as a plain file path; a UTF-16 one as a file
    // dictionary with /F in the 8-bit code page and /UF as given.
    IPDFFileSpec& spec = nav.AddFileSpec(file8 != nullptr);
    if (file8) NavCheck(spec.FileName.SetValue(file8, NavTextLength(file8), DOCDRV::CString::kWinAnsi));
    else SetFileNames(spec, file16, NavTextLength(file16));
    CPDFGoToRAction& action = nav.AddAction<CPDFGoToRAction>();
    action.FileSpec = &spec;
    action.NewWindow = newWindow;
    if (named) {
      CPDFNamedDestS& dest = nav.AddDestination<CPDFNamedDestS>();
      // Both kinds of destination get the remote flag, since the target lies in another file and
      // not among the pages of this document.
      dest.SetFlags(IDestination::kRemote);
      if (dest8) NavCheck(dest.Name.SetValue(dest8, NavTextLength(dest8), DOCDRV::CString::kWinAnsi));
      else NavCheck(dest.Name.SetUnicode(dest16, NavTextLength(dest16)));
      action.Dest = &dest;
    } else {
      CPDFDest& dest = nav.AddDestination<CPDFDest>();
      dest.SetFlags(IDestination::kRemote);
      // The caller counts pages from 1 and the stored index from 0: page 5 becomes 4. Page 0 is
      // accepted here, unlike in CreateGoToAction, and becomes index 0, the same as page 1.
      dest.Page = pageNum > 0 ? static_cast<std::int32_t>(pageNum - 1) : 0;
      action.Dest = &dest;
    }
    return action.Handle;
  });
}

// In UTF-8 mode the 8-bit names are read as UTF-8, except the destination
// name of CreateGoToRActionUA, which is always taken as the bytes given.
std::int32_t CPDF::CreateGoToRActionA(const char* fileName, std::uint32_t pageNum) {
  const bool utf8 = (m_GStateFlags & gfAnsiStringIsUTF8) != 0;
  // This variant goes to a page, so named is false and both destination names are null. The fixed
  // 1 is the new-window value, which the caller cannot choose here.
  return CreateGoToR("CreateGoToRAction", fileName, nullptr, nullptr, nullptr, pageNum, false, 1, utf8);
}

std::int32_t CPDF::CreateGoToRActionW(const std::uint16_t* fileName, std::uint32_t pageNum) {
  return CreateGoToR("CreateGoToRAction", nullptr, fileName, nullptr, nullptr, pageNum, false, 1, false);
}

std::int32_t CPDF::CreateGoToRActionExA(const char* fileName, const char* destName, bool newWindow) {
  const bool utf8 = (m_GStateFlags & gfAnsiStringIsUTF8) != 0;
  // A null destination name is replaced by a non-null pointer so that CreateGoToR takes the 8-bit
  // side. The page number is 0 because a named destination does not use it.
  return CreateGoToR("CreateGoToRAction", fileName, nullptr, destName ? destName : "", nullptr, 0, true, newWindow,
                     utf8);
}

std::int32_t CPDF::CreateGoToRActionExW(const char* fileName, const std::uint16_t* destName, bool newWindow) {
  const bool utf8 = (m_GStateFlags & gfAnsiStringIsUTF8) != 0;
  // Only the file name can need decoding. The destination is UTF-16 already and passes through the
  // UTF-8 branch of CreateGoToR unchanged.
  return CreateGoToR("CreateGoToRAction", fileName, nullptr, nullptr, destName, 0, true, newWindow, utf8);
}

std::int32_t CPDF::CreateGoToRActionUA(const std::uint16_t* fileName, const char* destName, bool newWindow) {
  return CreateGoToR("CreateGoToRActionU", nullptr, fileName, destName ? destName : "", nullptr, 0, true,
                     newWindow, false);
}

std::int32_t CPDF::CreateGoToRActionUW(const std::uint16_t* fileName, const std::uint16_t* destName,
                                       bool newWindow) {
  return CreateGoToR("CreateGoToRActionU", nullptr, fileName, nullptr, destName, 0, true, newWindow, false);
}

// ------------------------------------------------------- embedded go-to

namespace {

// The text after the last "/" or "\\" of a path: the file name.
template <class C>
const C* FileNamePart(const C* path) {
  // Starting at the whole path means that a name without separators is returned complete. Both
  // separators count wherever they occur: "a/b\c.pdf" gives "c.pdf", while "docs/" gives an empty
  // text. The result points into the caller's buffer, so no copy is made.
  const C* name = path;
  for (const C* p = path; *p; ++p)
    if (*p == C('/') || *p == C('\\')) name = p + 1;
  return name;
}

// A UTF-16 text stored as 8-bit text when every character has an 8-bit
// code, else as UTF-16.
void StoreTextNarrowed(DOCDRV::CString& target, const std::uint16_t* text) {
  // The text is first stored as UTF-16 and narrowed only after the whole of it has passed the
  // test. One character without an 8-bit code is enough to keep all of it in UTF-16, so no
  // character is lost in the conversion.
  const std::uint32_t length = NavTextLength(text);
  NavCheck(target.SetUnicode(text, length));
  for (std::uint32_t i = 0; i < length; ++i)
    if (!DOCDRV::CString::IsAnsiChar(text[i])) return;
  target.ToAnsi();
}

} // namespace

std::int32_t CPDF::CreateGoToE(std::int32_t location, const char* source8, const std::uint16_t* source16,
                               std::uint32_t srcPage, const char* target8, const std::uint16_t* target16,
                               const char* dest8, const std::uint16_t* dest16, std::uint32_t destPage,
                               bool newWindow) {
  const char* const operation = "CreateGoToRAction";
  // A destination needs either a name or a page counted from 1. If both are given, the name wins
  // further down: "ch1" with page 5 makes a named destination and the 5 is ignored.
  if ((dest8 ? IsEmptyText(dest8) : IsEmptyText(dest16)) && destPage == 0)
    return SetError(EngineErr::kInvalidValue, operation);
  const bool noSource = source8 ? IsEmptyText(source8) : IsEmptyText(source16);
  const bool noTarget = target8 ? IsEmptyText(target8) : IsEmptyText(target16);
  const bool annot = location == eflChildAnnot || location == eflExternalAnnot || location == eflParentAnnot;
  const bool external = location == eflExternal || location == eflExternalAnnot;
  // This is a range test, so it depends on the order of the location enumerators: the values from
  // eflChild to eflExternalAnnot all count as child locations. The later test against eflParent
  // relies on that order too.
  const bool child = location >= eflChild && location <= eflExternalAnnot;
  // The checks of the location come before anything is made, so that a
  // failure leaves the document as it was.
  if (annot && srcPage == 0) return SetError(EngineErr::kInvalidPageNum, operation);
  // A source file is demanded, and later stored, only for the two external locations; for the
  // others it is ignored. A target name is demanded for child locations and is optional otherwise.
  if (external && noSource) return SetError(NavErr::kNullString, operation);
  if (child && noTarget) return SetError(NavErr::kNullString, operation);
  return NavCall(operation, [&]() {
    CPDFNavigation& nav = Navigation();
    // The three sizes are the state to return to if a later step throws. The rollback cuts the
    // arrays back to these lengths, so it relies on new entries being appended at the end.
    const std::size_t actions = nav.Actions.size();
    const std::size_t destinations = nav.Destinations.size();
    const std::size_t specs = nav.FileSpecs.size();
    try {
      CPDFGoToEAction& action = nav.AddAction<CPDFGoToEAction>();
      if (dest8 ? !IsEmptyText(dest8) : !IsEmptyText(dest16)) {
        CPDFNamedDestS& dest = nav.AddDestination<CPDFNamedDestS>();
        dest.SetFlags(IDestination::kRemote);
        // The 8-bit name is kept as the caller's bytes.
        if (dest8) NavCheck(dest.Name.SetValue(dest8, NavTextLength(dest8), DOCDRV::CString::kWinAnsi));
        else NavCheck(dest.Name.SetUnicode(dest16, NavTextLength(dest16)));
        action.Dest = &dest;
      } else {
        CPDFDest& dest = nav.AddDestination<CPDFDest>();
        dest.SetFlags(IDestination::kRemote);
        // The subtraction cannot wrap: this branch runs only without a destination name, and the
        // check at the top has already refused page 0 in that case. Page 1 is stored as 0.
        dest.Page = static_cast<std::int32_t>(destPage - 1);
        action.Dest = &dest;
      }
      // Target is a reference to the member inside the action, so the assignments below change the
      // action itself.
      CPDFGoToETarged& target = action.Target;
      target.IsChild = child;
      if (external) {
        // An 8-bit name is a plain file path, a UTF-16 one a file dictionary
        // with /F in the 8-bit code page and /UF as given.
        IPDFFileSpec& spec = nav.AddFileSpec(source8 != nullptr);
        if (source8) NavCheck(spec.FileName.SetValue(source8, NavTextLength(source8), DOCDRV::CString::kWinAnsi));
        else SetFileNames(spec, source16, NavTextLength(source16));
        action.FileSpec = &spec;
      }
      auto store = [&](DOCDRV::CString& slot, bool fileName) {
        // The length is measured from the shortened pointer, not from the whole path, so that it
        // matches the text actually stored. The 8-bit bytes are kept as given, while UTF-16 text
        // is narrowed where it can be.
        if (target8) NavCheck(slot.SetValue(fileName ? FileNamePart(target8) : target8,
                                            NavTextLength(fileName ? FileNamePart(target8) : target8),
                                            DOCDRV::CString::kWinAnsi));
        else StoreTextNarrowed(slot, fileName ? FileNamePart(target16) : target16);
      };
      // The page holding the annotation is stored counting from 0, so 3 becomes 2. The earlier
      // check on srcPage rules out 0 for annotation locations.
      if (annot) target.PIndex = static_cast<std::int32_t>(srcPage - 1);
      if (!noTarget) {
        // An annotation name is stored whole, since a slash in it is part of the name. An embedded
        // file is known by its file name alone, so "docs/a.pdf" is stored as "a.pdf".
        if (annot) store(target.AName, false);
        else if (location >= eflChild && location <= eflParent) store(target.N, true);
      }
      action.NewWindow = newWindow ? 1 : 0;
      return action.Handle;
    } catch (...) {
      // Nothing of a failed action stays behind.
      nav.Actions.resize(actions);
      nav.Destinations.resize(destinations);
      nav.FileSpecs.resize(specs);
      throw;
    }
  });
}

std::int32_t CPDF::CreateGoToEActionA(std::int32_t location, const char* source, std::uint32_t srcPage,
                                      const char* target, const char* destName, std::uint32_t destPage,
                                      bool newWindow) {
  if (!(m_GStateFlags & gfAnsiStringIsUTF8))
    return CreateGoToE(location, source ? source : "", nullptr, srcPage, target ? target : "", nullptr,
                       destName ? destName : "", nullptr, destPage, newWindow);
  // UTF-8 texts go the way of the UTF-16 ones.
  std::u16string source16, target16, dest16;
  try {
    source16 = NavUTF8Text(source);
    target16 = NavUTF8Text(target);
    dest16 = NavUTF8Text(destName);
  } catch (const std::bad_alloc&) {
    // As in CreateGoToR, the decoding lies outside NavCall and needs its own handling of failed
    // allocation.
    return SetError(EngineErr::kOutOfMemory, "CreateGoToRAction");
  }
  // The three strings live until this call returns, which keeps the pointers from Units valid.
  // Going the UTF-16 way also means that an external source is stored as a file dictionary and not
  // as a plain path.
  return CreateGoToEActionW(location, Units(source16), srcPage, Units(target16), Units(dest16), destPage, newWindow);
}

std::int32_t CPDF::CreateGoToEActionW(std::int32_t location, const std::uint16_t* source, std::uint32_t srcPage,
                                      const std::uint16_t* target, const std::uint16_t* destName,
                                      std::uint32_t destPage, bool newWindow) {
  static const std::uint16_t kEmpty[1] = {0};
  // Null 8-bit pointers select the UTF-16 side in CreateGoToE. A null UTF-16 text is replaced by
  // the static terminator, so the tests there always get a readable text.
  return CreateGoToE(location, nullptr, source ? source : kEmpty, srcPage, nullptr, target ? target : kEmpty,
                     nullptr, destName ? destName : kEmpty, destPage, newWindow);
}

// ---------------------------------------------------------- launch, data

std::int32_t CPDF::CreateLaunchAction(std::int32_t operation, const char* fileName, const char* defDir,
                                      const char* param, bool newWindow) {
  if (IsEmptyText(fileName)) return SetError(NavErr::kNullString, "CreateLaunchAction");
  return NavCall("CreateLaunchAction", [&]() {
    CPDFNavigation& nav = Navigation();
    // The action is in the array before its data is stored: a name that
    // fails leaves it there without a file, its handle not handed out.
    CPDFLaunchAction& action = nav.AddAction<CPDFLaunchAction>();
    // The file name is UTF-8 in either mode; the launch parameters follow
    // the mode.
    action.FileSpec = &AddFileSpecUTF8(fileName);
    // The Windows parameters are made only when at least one of them is used; with just a file
    // name, Win is left alone. Once made, they repeat the file name, so it is then held both here
    // and in the file specification.
    if (!IsEmptyText(defDir) || operation != 0 || !IsEmptyText(param)) {
      action.Win = new TWinLaunchParams();
      auto store8 = [&](DOCDRV::CString& target, const char* text) {
        if (IsEmptyText(text)) return;
        StoreNavText(target, text, nullptr);
        // StoreNavText may leave the text in UTF-16, depending on the mode, while these fields are
        // kept in 8-bit form. Empty texts return earlier and leave their field untouched.
        if (target.IsUnicode()) target.ToAnsi();
      };
      store8(action.Win->File, fileName);
      // Every operation other than 0 is stored as "print"; 0 stores no operation. The 5 is the
      // length of that word.
      if (operation != 0) NavCheck(action.Win->Operation.SetValue("print", 5, DOCDRV::CString::kWinAnsi));
      store8(action.Win->Directory, defDir);
      store8(action.Win->Params, param);
    }
    action.NewWindow = newWindow ? 1 : 0;
    return action.Handle;
  });
}

// There is no NavCall in here, so exceptions from storing the name reach the caller, which wraps
// the call. The file specification is filled before the action is added, so a name that fails
// leaves no action without a file.
std::int32_t CPDF::AddLaunchFileAction(const char* name8, const std::uint16_t* name16, bool newWindow) {
  CPDFNavigation& nav = Navigation();
  IPDFFileSpec& spec = nav.AddFileSpec(false);
  static const std::uint16_t kEmpty[1] = {0};
  // The condition groups as (name8 || name16) ? name16 : kEmpty. The substitute text is passed
  // only when both names are null; with just an 8-bit name, the UTF-16 argument stays null.
  StoreNavText(spec.UnicodeName, name8, name8 || name16 ? name16 : kEmpty);
  SetFileName8(spec.FileName, spec.UnicodeName);
  CPDFLaunchAction& action = nav.AddAction<CPDFLaunchAction>();
  action.FileSpec = &spec;
  action.NewWindow = newWindow ? 1 : 0;
  return action.Handle;
}

std::int32_t CPDF::CreateLaunchActionExA(const char* fileName, bool newWindow) {
  if (IsEmptyText(fileName)) return SetError(NavErr::kNullString, "CreateLaunchActionEx");
  return NavCall("CreateLaunchActionEx", [&]() {
    CPDFLaunchAction& action = Navigation().AddAction<CPDFLaunchAction>();  // kept when the name fails
    action.FileSpec = &AddFileSpecUTF8(fileName);
    action.NewWindow = newWindow ? 1 : 0;
    return action.Handle;
  });
}

std::int32_t CPDF::CreateLaunchActionExW(const std::uint16_t* fileName, bool newWindow) {
  if (IsEmptyText(fileName)) return SetError(NavErr::kNullString, "CreateLaunchActionEx");
  return NavCall("CreateLaunchActionEx", [&]() { return AddLaunchFileAction(nullptr, fileName, newWindow); });
}

std::int32_t CPDF::CreateImpDataActionA(const char* dataFile) {
  if (IsEmptyText(dataFile)) return SetError(NavErr::kNullString, "CreateImpDataAction");
  return NavCall("CreateImpDataAction", [&]() {
    CPDFImportDataAction& action = Navigation().AddAction<CPDFImportDataAction>();  // kept when the name fails
    // The file name is UTF-8 in either mode.
    action.FileSpec = &AddFileSpecUTF8(dataFile);
    return action.Handle;
  });
}

std::int32_t CPDF::CreateImpDataActionW(const std::uint16_t* dataFile) {
  if (IsEmptyText(dataFile)) return SetError(NavErr::kNullString, "CreateImpDataAction");
  return NavCall("CreateImpDataAction", [&]() {
    CPDFNavigation& nav = Navigation();
    // The plain-path form is chosen here, so only FileName is filled and UnicodeName is not set.
    // The action is added after the name has been stored, unlike in the 8-bit variant.
    IPDFFileSpec& spec = nav.AddFileSpec(true);
    NavCheck(spec.FileName.SetUnicode(dataFile, NavTextLength(dataFile)));
    CPDFImportDataAction& action = nav.AddAction<CPDFImportDataAction>();
    action.FileSpec = &spec;
    return action.Handle;
  });
}

// ------------------------------------------------------------ scripts

std::int32_t CPDF::CreateJavaScriptActionA(const char* script) {
  if (IsEmptyText(script)) return SetError(NavErr::kNullString, "CreateJavaScriptAction");
  return NavCall("CreateJavaScriptAction", [&]() {
    CPDFJavaScriptAction& action = Navigation().AddAction<CPDFJavaScriptAction>();
    // StoreNavText reads the script according to the UTF-8 mode of the engine, whereas the UTF-16
    // variant below stores its units directly.
    StoreNavText(action.Script, script, nullptr);
    return action.Handle;
  });
}

std::int32_t CPDF::CreateJavaScriptActionW(const std::uint16_t* script) {
  if (IsEmptyText(script)) return SetError(NavErr::kNullString, "CreateJavaScriptAction");
  return NavCall("CreateJavaScriptAction", [&]() {
    CPDFJavaScriptAction& action = Navigation().AddAction<CPDFJavaScriptAction>();
    NavCheck(action.Script.SetUnicode(script, NavTextLength(script)));
    return action.Handle;
  });
}

std::int32_t CPDF::ChangeJavaScriptActionA(std::int32_t handle, const char* text) {
  // HasDocument is tested first so that the navigation object is not asked for without a document.
  // That case then ends in the same invalid-handle error as an unknown handle.
  IAction* action = HasDocument() ? Navigation().ActionAt(handle) : nullptr;
  if (!action) return SetError(EngineErr::kInvalidHandle, "ChangeJavaScriptAction");
  if (action->Type != atJavaScript) return SetError(NavErr::kNotJavaScript, "ChangeJavaScriptAction");
  // An empty text counts as success and leaves the existing script in place, so this call cannot
  // be used to clear a script.
  if (IsEmptyText(text)) return 0;
  return NavCall("ChangeJavaScriptAction", [&]() {
    // The cast is valid only because the Type check above has returned for all other kinds of
    // action; keep the two together.
    StoreNavText(static_cast<CPDFJavaScriptAction*>(action)->Script, text, nullptr);
    return 0;
  });
}

std::int32_t CPDF::ChangeJavaScriptActionW(std::int32_t handle, const std::uint16_t* text) {
  IAction* action = HasDocument() ? Navigation().ActionAt(handle) : nullptr;
  if (!action) return SetError(EngineErr::kInvalidHandle, "ChangeJavaScriptAction");
  if (action->Type != atJavaScript) return SetError(NavErr::kNotJavaScript, "ChangeJavaScriptAction");
  return NavCall("ChangeJavaScriptAction", [&]() {
    NavCheck(static_cast<CPDFJavaScriptAction*>(action)->Script.SetUnicode(text, NavTextLength(text)));
    return 0;
  });
}

// ------------------------------------------------------- simple kinds

std::int32_t CPDF::CreateNamedAction(std::int32_t code) {
  // A user-defined name would need a text of its own, and this call takes only a code. It is
  // refused before an action is added.
  if (code == naUserDefined) return SetError(EngineErr::kEnumUndefined, "CreateNamedAction");
  return NavCall("CreateNamedAction", [&]() {
    CPDFNamedAction& action = Navigation().AddAction<CPDFNamedAction>();
    action.Code = code;
    return action.Handle;
  });
}

std::int32_t CPDF::CreateURIAction(const char* url) {
  if (IsEmptyText(url)) return SetError(NavErr::kNullString, "CreateURIAction");
  return NavCall("CreateURIAction", [&]() {
    CPDFURIAction& action = Navigation().AddAction<CPDFURIAction>();
    // The address is written byte for byte.
    NavCheck(action.URI.SetValue(url, NavTextLength(url), DOCDRV::CString::kRawBytes));
    return action.Handle;
  });
}

std::int32_t CPDF::CreateResetAction() {
  return NavCall("CreateResetAction", [&]() { return Navigation().AddAction<CPDFResetFormAction>().Handle; });
}

std::int32_t CPDF::CreateSubmitAction(std::int32_t flags, const char* url) {
  if (IsEmptyText(url)) return SetError(NavErr::kNullString, "CreateSubmitAction");
  return NavCall("CreateSubmitAction", [&]() {
    CPDFNavigation& nav = Navigation();
    IPDFFileSpec& spec = nav.AddFileSpec(false);
    // The submit address shares the file specification type with real files. This flag marks it as
    // a URL, and the bytes are stored raw, as for a URI action.
    spec.IsURL = true;
    NavCheck(spec.FileName.SetValue(url, NavTextLength(url), DOCDRV::CString::kRawBytes));
    CPDFSubmitFormAction& action = nav.AddAction<CPDFSubmitFormAction>();
    action.URL = &spec;
    action.Flags = flags;
    return action.Handle;
  });
}

std::int32_t CPDF::CreateSetOCGStateAction(const std::uint32_t* on, std::uint32_t onCount,
                                           const std::uint32_t* off, std::uint32_t offCount,
                                           const std::uint32_t* toggle, std::uint32_t toggleCount,
                                           bool preserveRB) {
  // At least one of the three lists must have entries, and the limit applies to each count by
  // itself, not to their sum.
  if ((onCount == 0 && offCount == 0 && toggleCount == 0) || onCount > kMaxLayerHandles ||
      offCount > kMaxLayerHandles || toggleCount > kMaxLayerHandles)
    return SetError(EngineErr::kInvalidValue, "CreateSetOCGStateAction");
  // A count without its array would be read from nowhere.
  if ((onCount && !on) || (offCount && !off) || (toggleCount && !toggle))
    return SetError(EngineErr::kNullPointer, "CreateSetOCGStateAction");
  return NavCall("CreateSetOCGStateAction", [&]() {
    CPDFSetOCGStateAction& action = Navigation().AddAction<CPDFSetOCGStateAction>();
    action.PreserveRB = preserveRB;
    const struct {
      const std::uint32_t* Handles;
      std::uint32_t Count;
      std::int32_t State;
    } lists[] = {{on, onCount, 1}, {off, offCount, 0}, {toggle, toggleCount, 2}};
    for (const auto& list : lists) {
      // Empty lists get no entry. With two groups on, none off and one to toggle, States ends up
      // with two entries, of state 1 and state 2.
      if (list.Count == 0) continue;
      // The entry is added before its groups are looked up, so that States.back() in the loop
      // below is the entry of the current list.
      action.States.push_back({list.State, {}});
      for (std::uint32_t i = 0; i < list.Count; ++i) {
        // Group takes a signed handle. A value such as 0x80000000 would turn negative in the cast,
        // so anything above 0x7FFFFFFF is treated as an unknown group without a lookup.
        CPDFOCGroup* group = list.Handles[i] <= 0x7FFFFFFFu
                                 ? Layers().Group(static_cast<std::int32_t>(list.Handles[i]))
                                 : nullptr;
        if (!group) return SetError(EngineErr::kInvalidHandle, "CreateSetOCGStateAction");
        // Each group is marked as used as soon as it is found, before it is added to the current
        // state entry.
        group->SetUsed();
        action.States.back().Groups.push_back(group);
      }
    }
    return action.Handle;
  });
}

// ------------------------------------------------------------- queries

std::int32_t CPDF::GetActionType(std::int32_t handle) {
  IAction* action = HasDocument() ? Navigation().ActionAt(handle) : nullptr;
  if (!action) return SetError(EngineErr::kInvalidHandle, "GetActionType");
  return action->Type;
}

std::int32_t CPDF::GetActionCount() {
  // Having no document is not an error here: the count is then simply 0, while GetActionType
  // reports an invalid handle.
  return HasDocument() ? static_cast<std::int32_t>(Navigation().Actions.size()) : 0;
}

} // namespace Tarvoni
