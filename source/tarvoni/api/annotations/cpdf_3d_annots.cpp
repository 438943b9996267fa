// 3D annotations of the engine object: the annotation with its artwork
// stream and poster, views with their projection, rendering mode, lighting
// and background, activation settings, the instantiate script and
// go-to-3D-view actions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/navigation/pdf_3d_view_action.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kBadColorSpace;  // "Invalid base or alternate color space!"
using Tarvoni::EngineErr::kNullString;    // "String value cannot be NULL!"
constexpr std::int32_t kNullView = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 332);     // "The 3D View handle must not be NULL!"
constexpr std::int32_t kBadFOV = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 331);
using Tarvoni::EngineErr::kFileTooShort;  // "File size is shorter than expected!"
// Artwork larger than this cannot be written as one stream of this writer.
constexpr std::int64_t kMaxArtworkSize = 0x7FFFFFF0;
// Graphics-state flag: 8-bit strings are UTF-8.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
constexpr std::uint32_t kAnnotHandleMask = 0x00FFFFFF;
// Scripts longer than this are refused: such a length is a caller's error,
// and reading it would run far past the text.
constexpr std::int32_t kMaxScriptLength = 1 << 26;

// True when the file name's extension is "prc" in any case. The extension
// follows the last dot; a dot that starts a name part does not count.
bool IsPRCFile(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length <= 2) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot || dot == path) return false;
  const char before = dot[-1];
  if (before == '.' || before == '/' || before == ':' || before == '\\') return false;
  const char* ext = dot + 1;
  if (std::strlen(ext) != 3) return false;
  return (ext[0] | 0x20) == 'p' && (ext[1] | 0x20) == 'r' && (ext[2] | 0x20) == 'c';
}

void CheckFiniteArgs(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
}
} // namespace

// ---------------------------------------------------------------- look-ups

CPDF3DAnnot& CPDF::Checked3DAnnot(std::uint32_t handle) {
  if (!m_Doc || handle >= m_Doc->Annots.size()) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  CPDFBaseAnnot& annot = *m_Doc->Annots[handle];
  if (annot.Type != at3D) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  return static_cast<CPDF3DAnnot&>(annot);
}

CPDF3DView* CPDF::Checked3DView(void* handle) {
  if (!handle) throw DOCDRV::CDrvException(kNullView);
  // A view handle is the view's address: only a view of this document is
  // taken, never an arbitrary value.
  if (m_Doc) {
    DOCDRV::CTArrayE<DOCDRV::CBaseObject>& objects = m_Doc->Objects;
    for (std::int32_t i = 0; i < objects.Count(); ++i)
      if (objects[i] == handle && objects[i]->GetTypeCode() == DOCDRV::ot3DView) return static_cast<CPDF3DView*>(objects[i]);
  }
  throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
}

// ---------------------------------------------------------------- annotation

void CPDF::Create3DPoster(CPDF3DAnnot& annot, double width, double height, const char* image) {
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(width), static_cast<float>(height)});
  tpl->SetRotateMatrix(annot.Rotate, width, height);
  tpl->SetUsed();
  // The poster is drawn bottom-up in the template's own space.
  const std::int32_t savedCoords = m_PageCoords;
  m_PageCoords = 0;
  m_TopDown = false;
  PushTarget(tpl, false);
  std::int32_t rc = 0;
  try {
    DrawingTarget();
    const float b = annot.Border.Width;
    if (image && *image) {
      // The image keeps its proportions inside the frame, as a push
      // button's icon does; a frame that leaves no room inside shows none.
      double x = 0, y = 0, w = 0, h = 0;
      rc = FitButtonImage(image, nullptr, b, width, height, x, y, w, h);
      if (rc >= 0 && w > 0 && h > 0) rc = InsertImageExA(x, y, w, h, image, 1);
      if (rc >= 0) rc = 0;
    }
    // The frame in the annotation's colour, a hairline for border width 0;
    // a 3D annotation has no fill. Without a colour there is nothing to
    // stroke the frame in.
    if (rc >= 0 && !annot.IsBorderInvisible() && !annot.Color.IsNone()) {
      const TAnnotColor& c = annot.Color;
      rc = SetLineWidth(b);
      if (rc >= 0 && c.Space == 1) {
        const std::uint8_t cmyk[4] = {static_cast<std::uint8_t>(c.Value >> 24), static_cast<std::uint8_t>(c.Value >> 16),
                                      static_cast<std::uint8_t>(c.Value >> 8), static_cast<std::uint8_t>(c.Value)};
        rc = SetStrokeColorSpace(1);
        if (rc >= 0) rc = SetStrokeColorEx(cmyk, 4);
      } else if (rc >= 0 && c.Space == 0) {
        rc = SetStrokeColorSpace(0);
        if (rc >= 0) rc = SetStrokeColor(c.Value);
      } else if (rc >= 0) {
        const std::uint8_t gray = static_cast<std::uint8_t>(c.Value);
        rc = SetStrokeColorSpace(2);
        if (rc >= 0) rc = SetStrokeColorEx(&gray, 1);
      }
      if (rc >= 0) rc = Rectangle(b / 2, b / 2, width - b, height - b, 4);
    }
  } catch (...) {
    PopTarget("Create3DAnnot");
    m_PageCoords = savedCoords;
    m_TopDown = savedCoords == 1;
    ApplyPageCoords(m_PageCoords);
    throw;
  }
  const std::int32_t popped = PopTarget("Create3DAnnot");
  m_PageCoords = savedCoords;
  m_TopDown = savedCoords == 1;
  ApplyPageCoords(m_PageCoords);
  AnnotCheck(rc < 0 ? rc : popped);
  annot.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
}

std::int32_t CPDF::Create3DAnnot(double posX, double posY, double width, double height, const char* author,
                                 const char* name, const char* u3dFile, const char* image) {
  (void)author;  // a 3D annotation has no author
  CPDF3DStream* stream = nullptr;
  CPDF3DAnnot* made = nullptr;
  auto undo = [&]() {
    if (made && m_Doc && !m_Doc->Annots.empty() && m_Doc->Annots.back().get() == made) {
      if (made->Page) made->Page->RemoveAnnot(made);
      m_Doc->Annots.pop_back();
    }
    if (stream) DeleteStreamObject(stream);
  };
  try {
    CheckFiniteArgs({posX, posY, width, height});
    CPDFPage& page = AnnotPage();
    const TColorValue& fill = m_Writer.State().Fill;
    const TColorValue& stroke = m_Writer.State().Stroke;
    if (fill.Kind > esDeviceGray || stroke.Kind > esDeviceGray) throw DOCDRV::CDrvException(kBadColorSpace);
    if (!u3dFile || !*u3dFile) throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);

    stream = new CPDF3DStream();
    if (!Doc().Streams.AddOwned(stream)) {
      delete stream;
      stream = nullptr;
      throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    }
    if (!stream->OpenFile(u3dFile, "rb")) throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);
    const std::int64_t size = stream->FileLength();
    if (size < 0 || size > kMaxArtworkSize) {
      stream->CloseFile();
      throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    }
    const std::int32_t loaded = stream->LoadFile();
    stream->CloseFile();
    if (loaded < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    // An empty stream is no artwork at all: viewers would reject the file.
    if (stream->GetSize() == 0) throw DOCDRV::CDrvException(kFileTooShort);
    if (CompressionLevel() > 0 && stream->Compress(CompressionLevel(), false) < 0)
      throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);

    auto owned = std::make_unique<CPDF3DAnnot>(GetAnnotCount(), &page);
    made = owned.get();
    AdoptAnnot(std::move(owned), &page);
    CPDF3DAnnot& annot = *made;
    ConvertRect(posX, posY, width, height, annot.Rect);
    InitAnnot(annot, &page, m_LineWidth);
    annot.Color = TAnnotColor{stroke.ToPacked(), stroke.Kind};
    AnnotCheck(annot.Contents.SetValue("3D Model", 8, DOCDRV::CString::kWinAnsi));
    if (name && *name) StoreAnnotText(annot.Name, name, nullptr);
    if (IsPRCFile(u3dFile)) stream->Subtype = "PRC";
    annot.Artwork.Stream = stream;
    Create3DPoster(annot, width, height, image);
    // The poster is final: the close step leaves it as it is.
    annot.ClearChanged();
    RaiseToVersion15();
    return annot.Handle;
  } catch (const DOCDRV::CDrvException& e) {
    undo();
    return SetError(e.Code(), "Create3DAnnot");
  } catch (const std::bad_alloc&) {
    undo();
    return SetError(EngineErr::kOutOfMemory, "Create3DAnnot");
  } catch (...) {
    undo();
    return SetError(EngineErr::kUnknown, "Create3DAnnot");
  }
}

// ---------------------------------------------------------------- views

void* CPDF::Create3DView(std::uint32_t base3DAnnot, const char* name, bool setAsDefault, const double* matrix,
                         double camDistance, std::int32_t renderingMode, std::int32_t lightingScheme) {
  if (!m_Doc || base3DAnnot >= m_Doc->Annots.size()) {
    SetError(EngineErr::kInvalidHandle, "Create3DView");
    return nullptr;
  }
  if (!name || !*name) {
    SetError(kNullString, "Create3DView");
    return nullptr;
  }
  if (m_Doc->Annots[base3DAnnot]->Type != at3D) {
    SetError(EngineErr::kInvalidHandle, "Create3DView");
    return nullptr;
  }
  auto& annot = static_cast<CPDF3DAnnot&>(*m_Doc->Annots[base3DAnnot]);
  CPDF3DView* made = nullptr;
  const std::int32_t rc = AnnotCall("Create3DView", [&]() -> std::int32_t {
    // An annotation without artwork has no stream to list its views in.
    if (!annot.Artwork.Stream) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    if (matrix)
      for (int i = 0; i < 12; ++i) CheckFiniteArgs({matrix[i]});
    // A distance that is no number would be written as no number.
    CheckFiniteArgs({camDistance});
    std::unique_ptr<CPDF3DView> owned(new CPDF3DView());
    AdoptObject(owned.get());
    CPDF3DView* view = owned.release();
    made = view;
    if (setAsDefault) {
      if (!annot.DefaultView) annot.DefaultView = std::make_unique<T3DViewRef>();
      T3DViewRef& ref = *annot.DefaultView;
      if (ref.Kind == T3DViewRef::kView && ref.View) annot.Artwork.Stream->AddView(ref.View);
      ref.Kind = T3DViewRef::kView;
      ref.View = view;
    } else {
      annot.Artwork.Stream->AddView(view);
    }
    if (matrix) {
      view->MatrixSource = 0;
      view->C2W.reset(new float[12]);
      for (int i = 0; i < 12; ++i) view->C2W[i] = static_cast<float>(matrix[i]);
    } else {
      view->MatrixSource = 1;
    }
    StoreAnnotText(view->XN, name, nullptr);
    if (renderingMode != rmNotSet) {
      if (!view->RM) view->RM = std::make_unique<CPDF3DRenderingMode>();
      view->RM->Mode = renderingMode;
    }
    view->CO = static_cast<float>(camDistance);
    view->LS = lightingScheme;
    return 0;
  });
  return rc < 0 ? nullptr : made;
}

std::int32_t CPDF::Create3DBackground(void* iView, std::uint32_t backColor) {
  return AnnotCall("Create3DBackground", [&]() {
    CPDF3DView* view = Checked3DView(iView);
    if (!view->BG) {
      view->BG = std::make_unique<CPDF3DBackground>();
      view->BG->Color.InitDevice(esDeviceRGB);
      view->BG->Color.SetPackedForSpace(0xFFFFFF);
    }
    view->BG->Space = nullptr;
    view->BG->Color.InitDevice(esDeviceRGB);
    view->BG->Color.SetPackedForSpace(backColor);
    return 0;
  });
}

std::int32_t CPDF::Create3DProjection(void* iView, std::int32_t projType, std::int32_t scaleType, double diameter,
                                      double fov) {
  return AnnotCall("Create3DProjection", [&]() {
    CPDF3DView* view = Checked3DView(iView);
    const bool perspective = projType == pt3DPerspective;
    if (!std::isfinite(fov) || fov < 0 || (perspective && fov > 180)) throw DOCDRV::CDrvException(kBadFOV);
    CheckFiniteArgs({diameter});
    if (!view->Projection) view->Projection = std::make_unique<CPDF3DProjection>();
    CPDF3DProjection& p = *view->Projection;
    p.Kind = projType;
    p.ClippingStyle = 0;
    if (perspective) p.FOV = static_cast<float>(fov);
    else p.OS = static_cast<float>(fov);
    p.Scale = std::make_unique<T3DProjScale>();
    p.Scale->Kind = scaleType;
    p.Scale->Value = static_cast<float>(diameter);
    return 0;
  });
}

// ---------------------------------------------------------------- activation and script

std::int32_t CPDF::Set3DAnnotProps(std::uint32_t annot, std::int32_t actType, std::int32_t deActType,
                                   std::int32_t instType, std::int32_t deInstType, bool displayToolbar,
                                   bool displayModelTree) {
  return AnnotCall("Set3DAnnotProps", [&]() {
    CPDF3DAnnot& target = Checked3DAnnot(annot & kAnnotHandleMask);
    if (!target.Activation) target.Activation = std::make_unique<CPDF3DActDict>();
    CPDF3DActDict& a = *target.Activation;
    a.A = actType;
    a.AIS = instType;
    a.D = deActType;
    a.DIS = deInstType;
    a.NP = displayModelTree;
    a.TB = displayToolbar;
    a.Transparent = (annot & TRANSP_3D_ANNOT) != 0;
    return 0;
  });
}

std::int32_t CPDF::Set3DAnnotScript(std::uint32_t annot, const char* value, std::int32_t len) {
  return AnnotCall("Set3DAnnotScript", [&]() {
    CPDF3DAnnot& target = Checked3DAnnot(annot);
    CPDF3DStream* stream = target.Artwork.Stream;
    if (!stream) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    if (len < 0 || len > kMaxScriptLength || (len > 0 && !value)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    if (stream->OnInstantiate) stream->OnInstantiate->FreeBuffer();
    else stream->OnInstantiate = std::make_unique<DOCDRV::CStreamObj>(128);
    DOCDRV::CStreamObj& script = *stream->OnInstantiate;
    if (len == 0) return 0;
    std::int32_t rc;
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      // Scripts are 8-bit text: characters without an 8-bit code become "?".
      DOCDRV::TUnicodeSlot* ansi = m_UniBuf.UTF8ToAnsi(value, static_cast<std::uint32_t>(len), &m_ErrLog);
      if (!ansi) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
      rc = script.Write(ansi->Bytes(), ansi->Length);
    } else {
      rc = script.Write(value, static_cast<std::uint32_t>(len));
    }
    AnnotCheck(rc);
    return 0;
  });
}

// ---------------------------------------------------------------- actions

std::int32_t CPDF::Create3DGotoViewAction(std::uint32_t base3DAnnot, void* iView, std::int32_t named) {
  return AnnotCall("Create3DGotoViewAction", [&]() {
    if (!m_Doc || base3DAnnot >= m_Doc->Annots.size()) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    CPDF3DView* view = iView ? Checked3DView(iView) : nullptr;
    CPDFGoTo3DViewAction& action = Navigation().AddAction<CPDFGoTo3DViewAction>();
    action.Annot = m_Doc->Annots[base3DAnnot].get();
    action.View = view;
    if (!view) {
      switch (named) {
        case nv3DFirst: action.NamedView = "F"; break;
        case nv3DLast: action.NamedView = "L"; break;
        case nv3DNext: action.NamedView = "N"; break;
        case nv3DPrevious: action.NamedView = "P"; break;
        default: action.NamedView = "D"; break;
      }
    }
    return action.Handle;
  });
}

} // namespace Tarvoni
