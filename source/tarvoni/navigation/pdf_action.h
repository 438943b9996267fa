#pragma once

// Actions: what a viewer does when a link is clicked, a bookmark chosen, a
// page opened or a form event fires. Every action is owned by the
// document's action array (its index there is its handle); bookmarks, the
// catalog, pages and name trees only point to actions. An action can be
// followed by further actions, its /Next chain.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
class IDestination;
class IPDFFileSpec;
class CPDFDest;
class CPDFNameTrees;
class CPDFDests;
class CPDFOCGroup;

// Action types (host constants at*).
enum TActionType : std::int32_t {
  atGoTo = 0, atGoToR = 1, atHide = 2, atImportData = 3, atJavaScript = 4, atLaunch = 5,
  atMovie = 6, atNamed = 7, atRendition = 8, atReset = 9, atSetOCGState = 10, atSound = 11,
  atSubmit = 12, atThread = 13, atTransition = 14, atURI = 15, atGoTo3DView = 16, atGoToE = 17,
  atRichMediaExec = 18,
};

// Named-action codes (host constants na*); 15 is a custom name.
enum TNamedAction : std::int32_t {
  naFirstPage = 0, naLastPage = 1, naNextPage = 2, naPrevPage = 3, naGoBack = 4, naOpenDlg = 5, naPrintDlg = 6,
  naGeneralInfo = 7, naFontsInfo = 8, naSaveAs = 9, naSecurityInfo = 10, naFitPage = 11, naFullScreen = 12,
  naDeletePages = 13, naQuit = 14, naUserDefined = 15,
};

class IAction : public DOCDRV::CBaseObject {
 public:
  IAction(std::int32_t handle, std::int32_t type) noexcept
      : CBaseObject(DOCDRV::otAction), Handle(handle), Type(type) {}

  std::int32_t Handle;  // index in the document's action array
  const std::int32_t Type;

  // The actions this one is followed by (its /Next: one action, or an
  // array run in order); each runs its own followers in turn.
  const std::vector<IAction*>& Followers() const noexcept { return m_Next; }
  // Adds an action (with the followers it already has) after this action's
  // own followers. An action that is this one, already runs in its chain or
  // would close a cycle is refused: false, nothing changes.
  bool AddNext(IAction* action);
  // Takes an action out of this action's chain where it stands first; its
  // own followers take its place there. Nothing when it is not there.
  void RemoveNext(const IAction* action);
  // Takes the action out of this action's own followers (its followers
  // take its place): the action leaves the document, and every action is
  // passed over before it goes.
  void SkipInChain(const IAction* action);
  // True when the action is this one or in its chain.
  bool ChainHolds(const IAction* action) const;
  // This action and its chain in the order a viewer runs them, each once.
  void CollectChain(std::vector<IAction*>& out) const;
  // True when this action or its chain holds one of the running actions:
  // added after them, it would repeat one or close a cycle.
  bool MeetsAny(const std::vector<IAction*>& running) const;

  // An owner that runs this action with followers of its own writes a copy
  // of the dictionary: the copy object carries the number, the action its
  // keys and objects. The action itself is written only where it is
  // referred to as it is.
  std::int32_t NumberCopy(DOCDRV::CBaseObject& copy, std::int32_t next, bool mark, bool numberPass);
  // True when the copy was written here; its chain is then written by the
  // owner, followed by WriteAfterChain.
  bool WriteCopy(IObjectWriter& pdf, DOCDRV::CStream& out, DOCDRV::CBaseObject& copy,
                 const std::vector<std::int32_t>& next);
  // The objects an action writes once its chain is written.
  void WriteAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) { WriteObjectsAfterChain(pdf, out); }
  // The numbers a /Next names for this action: its own, or, when it is
  // left out of the file, those of its followers.
  static void AppendWrittenRefs(const IAction* action, std::vector<std::int32_t>& refs);

  virtual IDestination* GetDest() const { return nullptr; }
  // The explicit destination of a go-to action, or null.
  virtual CPDFDest* ResolveDest(const CPDFNameTrees*, const CPDFDests*, std::int32_t) { return nullptr; }

  // Numbers the action, the objects only it leads to and its chain.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Writes the dictionary, its objects and then the chain, each once.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 protected:
  // The /S entry of the dictionary.
  virtual const char* SubtypeKey() const noexcept { return TypeKey(Type); }
  // Numbers what this action alone leads to (not the chain).
  virtual std::int32_t NumberOwnObjects(std::int32_t next) { return next; }
  // The keys after /S, the /Next entry at the class's place.
  virtual void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) = 0;
  // Objects written after the dictionary.
  virtual void WriteOwnObjects(IObjectWriter&, DOCDRV::CStream&) {}
  // Objects written after the action's chain (a sound, the groups of a
  // layer-state action, a 3D view), so that the chain's actions follow
  // their action directly.
  virtual void WriteObjectsAfterChain(IObjectWriter&, DOCDRV::CStream&) {}
  // "/Next" with the followers being written (one reference or an array).
  void WriteNextKey(DOCDRV::CStream& out) const;
  // /F with the plain path inline, or a reference to the dictionary.
  static void WriteFileSpecKey(const IPDFFileSpec* spec, IObjectWriter& pdf, DOCDRV::CStream& out,
                               std::int32_t number);
  static void WriteNewWindow(DOCDRV::CStream& out, std::int32_t value);
  static std::int32_t NumberFileSpec(IPDFFileSpec* spec, std::int32_t next);
  static void WriteFileSpecObject(IPDFFileSpec* spec, IObjectWriter& pdf, DOCDRV::CStream& out);

  // Scripts longer than this many characters go into a stream of their own.
  static constexpr std::uint32_t kInlineScriptLimit = 256;
  // A long script's stream object gets its number; a short one none.
  static std::int32_t NumberScript(const DOCDRV::CString& script, DOCDRV::CStreamObj& stream, std::int32_t next);
  // "/JS" with the script inline, or a reference to its stream.
  static void WriteScriptKey(IObjectWriter& pdf, DOCDRV::CStream& out, DOCDRV::CString& script,
                             const DOCDRV::CStreamObj& stream, std::int32_t number);
  // The stream of a long script (UTF-16 text with its byte-order mark;
  // 8-bit text converted to the alternative code page when asked).
  static void WriteScriptStream(IObjectWriter& pdf, const DOCDRV::CString& script, DOCDRV::CStreamObj& stream,
                                bool toAltCodePage);

 private:
  static const char* TypeKey(std::int32_t type) noexcept;
  std::int32_t NumberSelf(std::int32_t next, bool mark, bool numberPass);
  // True when the dictionary was written here.
  bool WriteSelf(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, const std::vector<std::int32_t>& next);

  std::vector<IAction*> m_Next;
  const std::vector<std::int32_t>* m_NextRefs = nullptr;  // while the dictionary is written
};

class CPDFGoToAction final : public IAction {
 public:
  explicit CPDFGoToAction(std::int32_t handle) noexcept : IAction(handle, atGoTo) {}
  IDestination* Dest = nullptr;
  IDestination* GetDest() const override { return Dest; }
  CPDFDest* ResolveDest(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) override;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFGoToRAction final : public IAction {
 public:
  explicit CPDFGoToRAction(std::int32_t handle) noexcept : IAction(handle, atGoToR) {}
  IDestination* Dest = nullptr;
  IPDFFileSpec* FileSpec = nullptr;
  std::int32_t NewWindow = -1;  // -1 not set, 0 false, other true

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberFileSpec(FileSpec, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override {
    WriteFileSpecObject(FileSpec, pdf, out);
  }
};

// The target of an embedded go-to action (/T): where the document to open
// sits relative to the one holding the action, and through /T the next
// step of the path (a file embedded in that file, and so on).
class CPDFGoToETarged final : public DOCDRV::CBaseObject {
 public:
  // Steps of a path that deep are not followed (a loop of references).
  static constexpr int kMaxDepth = 32;

  CPDFGoToETarged() noexcept : CBaseObject(DOCDRV::otGoToETarged) {}
  bool IsChild = false;             // /R /C, else /R /P
  DOCDRV::CString N;                // the embedded file's name; empty: none
  std::int32_t PIndex = -1;         // /P as a 0-based page; -1: none
  DOCDRV::CString PName;            // /P as a named destination; empty: none
  std::int32_t AIndex = -1;         // /A as an index into the page's /Annots; -1: none
  DOCDRV::CString AName;            // /A, the file attachment annotation's name; empty: none
  std::unique_ptr<CPDFGoToETarged> T;  // the next step, or none

  // Each step is an object of its own: numbers them in path order.
  std::int32_t NumberSteps(std::int32_t next);
  // "/T %R" naming the first step.
  void WriteKey(DOCDRV::CStream& out) const;
  // Every step's dictionary (with "/T %R" naming the next one) and the
  // objects its extra keys refer to.
  void WriteSteps(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// Embedded go-to actions report the remote go-to type; they are written
// with their own action type.
class CPDFGoToEAction final : public IAction {
 public:
  explicit CPDFGoToEAction(std::int32_t handle) noexcept : IAction(handle, atGoToR) {}
  IDestination* Dest = nullptr;
  IPDFFileSpec* FileSpec = nullptr;  // the file named by the action, or none
  std::int32_t NewWindow = -1;       // -1 not set, 0 false, other true
  CPDFGoToETarged Target;

 protected:
  const char* SubtypeKey() const noexcept override { return "/S/GoToE"; }
  std::int32_t NumberOwnObjects(std::int32_t next) override;
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override {
    WriteFileSpecObject(FileSpec, pdf, out);
    Target.WriteSteps(pdf, out);
  }
};

// Hide, reset-form and submit-form actions name form fields.
class CPDFFieldListAction : public IAction {
 public:
  using IAction::IAction;
  std::vector<DOCDRV::CBaseObject*> Fields;
  // Fields named by their fully qualified names (as imported files may
  // name them), written after the references.
  std::vector<std::unique_ptr<DOCDRV::CString>> FieldNames;

 protected:
  // "%s[" with the references of the fields to be written and the names,
  // "]"; with neither "%s[]" when writeEmpty is set, else nothing.
  void WriteFieldArray(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out, bool writeEmpty,
                       std::int32_t number) const;
};

class CPDFHideAction final : public CPDFFieldListAction {
 public:
  explicit CPDFHideAction(std::int32_t handle) noexcept : CPDFFieldListAction(handle, atHide) {}
  bool Hide = true;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFResetFormAction final : public CPDFFieldListAction {
 public:
  explicit CPDFResetFormAction(std::int32_t handle) noexcept : CPDFFieldListAction(handle, atReset) {}
  std::int32_t Flags = 0;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFSubmitFormAction final : public CPDFFieldListAction {
 public:
  explicit CPDFSubmitFormAction(std::int32_t handle) noexcept : CPDFFieldListAction(handle, atSubmit) {}
  DOCDRV::CString CharSet;
  std::int32_t Flags = 0;
  IPDFFileSpec* URL = nullptr;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberFileSpec(URL, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override { WriteFileSpecObject(URL, pdf, out); }
};

class CPDFImportDataAction final : public IAction {
 public:
  explicit CPDFImportDataAction(std::int32_t handle) noexcept : IAction(handle, atImportData) {}
  IPDFFileSpec* FileSpec = nullptr;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberFileSpec(FileSpec, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override {
    WriteFileSpecObject(FileSpec, pdf, out);
  }
};

class CPDFJavaScriptAction final : public IAction {
 public:
  static constexpr std::uint32_t kInlineLimit = kInlineScriptLimit;

  explicit CPDFJavaScriptAction(std::int32_t handle) noexcept : IAction(handle, atJavaScript) {}
  DOCDRV::CString Script;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberScript(Script, m_Stream, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream&) override {
    WriteScriptStream(pdf, Script, m_Stream, true);
  }

 private:
  DOCDRV::CStreamObj m_Stream{128};
};

// Windows launch parameters (/Win).
struct TWinLaunchParams {
  DOCDRV::CString File, Directory, Operation, Params;
};

class CPDFLaunchAction final : public IAction {
 public:
  explicit CPDFLaunchAction(std::int32_t handle) noexcept : IAction(handle, atLaunch) {}
  ~CPDFLaunchAction() override;
  IPDFFileSpec* FileSpec = nullptr;
  std::int32_t NewWindow = -1;
  TWinLaunchParams* Win = nullptr;  // owned

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberFileSpec(FileSpec, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override {
    WriteFileSpecObject(FileSpec, pdf, out);
  }
};

class CPDFNamedAction final : public IAction {
 public:
  explicit CPDFNamedAction(std::int32_t handle) noexcept : IAction(handle, atNamed) {}
  std::int32_t Code = naFirstPage;
  // The name of a naUserDefined action (an imported viewer-specific one),
  // without its slash.
  std::string Name;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

class CPDFSetOCGStateAction final : public IAction {
 public:
  explicit CPDFSetOCGStateAction(std::int32_t handle) noexcept : IAction(handle, atSetOCGState) {}
  struct TStateGroup {
    std::int32_t State;  // 0 OFF, 1 ON, 2 Toggle
    std::vector<CPDFOCGroup*> Groups;
  };
  bool PreserveRB = true;
  std::vector<TStateGroup> States;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override;
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

class CPDFURIAction final : public IAction {
 public:
  explicit CPDFURIAction(std::int32_t handle) noexcept : IAction(handle, atURI) {}
  bool IsMap = false;
  DOCDRV::CString URI;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

} // namespace Tarvoni
