#pragma once
// Actions that play media, follow article threads or change the page with
// a transition: movie, rendition, sound, thread and transition actions.
// The objects they name (annotations, sound streams, threads, beads) are
// owned by the document; an action only points to them.

#include <cstdint>
#include <string>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_transition.h"

namespace Tarvoni {

class CPDFBaseAnnot;

// Plays, stops, pauses or resumes the movie of a movie annotation.
class CPDFMovieAction final : public IAction {
 public:
  explicit CPDFMovieAction(std::int32_t handle) noexcept : IAction(handle, atMovie) {}
  CPDFBaseAnnot* Annot = nullptr;  // /Annotation
  bool HasFWPosition = false;
  float FWPosition[2] = {0.5f, 0.5f};  // /FWPosition, when HasFWPosition
  bool HasFWScale = false;
  std::int32_t FWScale[2] = {1, 1};  // /FWScale, when HasFWScale
  std::string Mode, Operation;  // /Mode, /Operation: names without their slash; empty: not set
  float Rate = 1.0f;
  bool ShowControls = false;
  bool Synchronous = false;
  DOCDRV::CString Title;  // /T, the movie annotation's title; empty: not set
  float Volume = 1.0f;

 protected:
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// Plays or controls a rendition in a screen annotation, or runs a script.
class CPDFRenditionAction final : public IAction {
 public:
  explicit CPDFRenditionAction(std::int32_t handle) noexcept : IAction(handle, atRendition) {}
  CPDFBaseAnnot* Annot = nullptr;  // /AN, a screen annotation
  std::int32_t Operation = 0;      // /OP
  DOCDRV::CString Script;          // /JS; empty: none

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberScript(Script, m_Stream, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream&) override {
    WriteScriptStream(pdf, Script, m_Stream, false);
  }

 private:
  DOCDRV::CStreamObj m_Stream{128};
};

// Plays a sound.
class CPDFSoundAction final : public IAction {
 public:
  explicit CPDFSoundAction(std::int32_t handle) noexcept : IAction(handle, atSound) {}
  bool Mix = false;
  bool Repeat = false;
  DOCDRV::CBaseObject* Sound = nullptr;  // the sound stream
  bool Synchronous = false;
  float Volume = 1.0f;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override;
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// Jumps to an article thread (of this document, or of another file), at
// one of its beads.
class CPDFThreadAction final : public IAction {
 public:
  explicit CPDFThreadAction(std::int32_t handle) noexcept : IAction(handle, atThread) {}
  std::int32_t BeadIndex = -1;             // /B as a number; -1: none
  DOCDRV::CBaseObject* Bead = nullptr;     // /B as a bead object, when one is set
  std::int32_t ThreadIndex = 0;            // /D as a number
  DOCDRV::CBaseObject* Thread = nullptr;   // /D as a thread object, when one is set
  DOCDRV::CString ThreadTitle;             // /D as the thread's title; empty: none
  IPDFFileSpec* FileSpec = nullptr;        // /F, the file holding the thread

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override { return NumberFileSpec(FileSpec, next); }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override {
    WriteFileSpecObject(FileSpec, pdf, out);
  }
};

// Changes the page with a transition effect.
class CPDFTransitionAction final : public IAction {
 public:
  explicit CPDFTransitionAction(std::int32_t handle) noexcept : IAction(handle, atTransition) {}
  CPDFTransition Transition;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override {
    return Transition.AssignObjNumbers(next, false, true);
  }
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

} // namespace Tarvoni
