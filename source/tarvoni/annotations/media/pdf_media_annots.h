#pragma once
// Movie, screen and sound annotations. The engine makes none of them itself:
// they come from imported files and are written out again with the keys
// they had, together with their movie and activation dictionaries. None
// builds an appearance of its own; each keeps the one it came with.

#include <cstdint>
#include <memory>
#include <string>

#include "tarvoni/annotations/pdf_markup_annot.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace DOCDRV {
class CBaseResource;
class CStreamObj;
} // namespace DOCDRV

namespace Tarvoni {

class IAction;
class IPDFFileSpec;

// The /A dictionary of a movie annotation: how the movie is played.
class CPDFMovieActDict : public DOCDRV::CBaseObject {
 public:
  CPDFMovieActDict() noexcept : CBaseObject(DOCDRV::otMovieActDict) {}
  std::unique_ptr<float[]> FWPosition;  // two values, or none
  std::unique_ptr<std::int32_t[]> FWScale;  // two values, or none
  std::string Mode;  // play mode, without "/"; empty: none
  float Rate = 1.0f;
  bool ShowControls = false;
  bool Synchronous = false;
  float Volume = 1.0f;

  // "/A<<...>>" inside the annotation's dictionary.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

// The /Movie dictionary: the movie file, its size, poster and rotation.
class CPDFMovieDict : public DOCDRV::CBaseObject {
 public:
  CPDFMovieDict() noexcept : CBaseObject(DOCDRV::otMovieDict) {}
  std::unique_ptr<std::int32_t[]> Aspect;  // width and height in pixels, or none
  IPDFFileSpec* F = nullptr;               // owned by the document
  struct TPoster {
    bool Show = false;                        // the movie's own poster frame
    DOCDRV::CBaseResource* Image = nullptr;  // an image of the document, or none
  } Poster;
  std::int32_t Rotate = 0;

  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t NumberObjects(std::int32_t next, bool mark, bool numberPass);
};

class CPDFMovieAnnot final : public CPDFBaseAnnot {
 public:
  CPDFMovieAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atMovieAnnot, handle, page) {}
  std::unique_ptr<CPDFMovieActDict> Activation;
  bool ActivateDefault = false;  // "/A true" when there is no activation dictionary
  CPDFMovieDict Movie;
  DOCDRV::CString T;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Movie"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

// A screen annotation: the region where renditions play, with the actions
// that start them.
class CPDFScreenAnnot final : public CPDFBaseAnnot {
 public:
  CPDFScreenAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atScreen, handle, page) {}
  CPDFActionChain Action;     // /A; the actions are owned by the document
  CPDFActionList AA;          // the other events
  // Appearance characteristics (/MK): colours, captions and rotation of
  // the region; none: the annotation has no /MK.
  std::unique_ptr<CPDFMKDict> MK;
  DOCDRV::CString T;

  // Mouse up becomes /A; enter, exit, down, focus, blur and the page events
  // go to /AA. False for any other event, or when the event's actions
  // refuse it (they run it already).
  bool AddAction(std::int32_t event, IAction* action);
  // The events other than the click that the annotation runs actions for.
  static bool TakesEvent(std::int32_t event) noexcept {
    return (event >= oeOnMouseEnter && event <= oeOnBlur) || (event >= oeOnPageVisible && event <= oeOnPageClose);
  }

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Screen"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

// A sound annotation: an icon that plays a sound stream. Its colour is
// the colour of the icon.
class CPDFSoundAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFSoundAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFMarkupAnnot(atSoundAnnot, handle, page) {}
  std::string Name;                     // icon name, without "/"; empty: none
  DOCDRV::CStreamObj* Sound = nullptr;  // the sound stream, owned by the document

  bool HasStrokeColor() const override { return false; }
  bool IsBorderInvisible() const override { return true; }
  TAnnotColor* FillColor() override { return &Color; }

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Sound"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

} // namespace Tarvoni
