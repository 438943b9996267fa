#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/document/pdf_associated_files.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/document/pdf_resources.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"

namespace Tarvoni {

class IObjectWriter;
class CPDFBaseAnnot;
class CPDFSeparationInfo;
class CPDFTransition;
class CPDFPresSteps;
class CPDFViewport;

struct TPDFRect {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Page box types of SetBox and GetBox.
enum TPageBoxType : std::int32_t { pbArtBox = 0, pbBleedBox = 1, pbCropBox = 2, pbTrimBox = 3, pbMediaBox = 4 };

// Render flags that choose the box a page is rendered from.
enum TRenderBoxFlags : std::uint32_t {
  rfScaleToMediaBox = 1,
  rfIgnoreCropBox = 2,
  rfClipToArtBox = 4,
  rfClipToBleedBox = 8,
  rfClipToTrimBox = 16,
  rfRotate90 = 0x100,
  rfRotate180 = 0x200,
  rfRotate270 = 0x400,
  rfScaleToBBox = 0x100000,
};

enum TPageScale : std::int32_t { psFitWidth = 0, psFitHeight = 1, psFitBest = 2, psFitZoom = 3 };

// Object flags of templates and pages.
constexpr std::uint32_t kTplSwappedOrientation = 0x1;
// Set by SetOrientationEx while the page is open: its user space is the
// turned page, and annotations and fields placed on it turn with it.
constexpr std::uint32_t kTplTurnedCoordinates = 0x2;
// Set on the forms the page import makes of whole pages.
constexpr std::uint32_t kTplImportedPage = 0x100000;
constexpr std::uint32_t kTplObjectFlags = 0xFFFFFF;

// A form XObject: page content with its own resources and content streams.
// Pages and patterns derive from it.
class CPDFTemplate : public DOCDRV::CBaseResource {
 public:
  explicit CPDFTemplate(std::int32_t handle);
  ~CPDFTemplate() override;
  CPDFTemplate(const CPDFTemplate&) = delete;
  CPDFTemplate& operator=(const CPDFTemplate&) = delete;

  // --- boxes
  // Box 0 ArtBox .. 3 TrimBox, 4 MediaBox. A box narrower than one unit
  // removes boxes 0 to 3 and is refused for the media box.
  std::int32_t SetBox(std::int32_t type, const TPDFRect& rect);
  // 1 and the box, or 0 and a zero rectangle for an absent box.
  std::int32_t GetBox(std::int32_t type, TPDFRect& rect) const;
  const TPDFRect& MediaBox() const noexcept { return m_MediaBox; }
  // The bounding box of a template, pattern or group, taken as it is.
  void SetBoundingBox(const TPDFRect& box) noexcept { m_MediaBox = box; }
  void ClipBoxToMediaBox(TPDFRect& rect) const noexcept;
  void ClipBoxesToMediaBox() noexcept;
  // The box a page is rendered from and its size after rotation.
  TPDFRect* GetRenderBox(std::uint32_t flags, float& width, float& height, std::int32_t angle);
  virtual std::int32_t CheckBoxLimits() const;

  // --- orientation and matrix
  void SwapOrientation() noexcept;
  void RestoreOrientation() noexcept;
  void SetRotation(std::int32_t degrees) noexcept { m_Rotation = degrees; }
  std::int32_t Rotation() const noexcept { return m_Rotation; }
  void SetRotateMatrix(std::int32_t angle, double width, double height);
  // Null removes the matrix (identity).
  void SetMatrix(const double* matrix);
  const double* Matrix() const noexcept { return m_HasMatrix ? m_Matrix : nullptr; }

  // --- content
  // Finds or makes the stream that drawing goes into. Returns 0 or an error code.
  std::int32_t BeginContent(IObjectWriter& pdf, std::uint32_t growStep);
  std::int32_t AppendContentStream(IObjectWriter& pdf, std::uint32_t growStep);
  void AddContentStream(DOCDRV::CStreamObj* stream);
  void ReplaceContentStream(DOCDRV::CStreamObj* stream);
  // A content stream of this template that others share is replaced by a
  // copy of its own, so that editing it in place changes this template
  // only; returns the stream to edit. Throws out of memory.
  DOCDRV::CStreamObj* OwnContentStream(IObjectWriter& pdf, DOCDRV::CStreamObj* stream);
  std::int32_t ClearContent(IObjectWriter& pdf, std::uint32_t growStep, bool keepOne);
  // Releases the content streams from position first on; current (null: no
  // stream) becomes current again where it stays, else the last one left.
  void DropContentFrom(IObjectWriter& pdf, std::size_t first, DOCDRV::CStreamObj* current);
  std::uint64_t GetContentSize() const;
  DOCDRV::CStreamObj* CurrentStream() const noexcept { return m_CurrentStream; }
  const std::vector<DOCDRV::CStreamObj*>& ContentList() const noexcept { return m_Content; }
  // Joins small consecutive content streams before writing.
  void MergeContentStreams(IObjectWriter& pdf, std::int32_t level);
  std::int32_t NumberContentStreams(std::int32_t next, bool mark, bool numberPass);
  void ReleaseContentList() noexcept;

  // --- graphics state of content written by others
  // A new template, group or pattern: every value is written again.
  void ResetGraphicsState(TWrittenGState& state);
  // Records in the flags which parameters the content leaves changed.
  void RecordGStateUse(const TWrittenGState& state, const CPDFExtGState* lastApplied);
  // Brings the state back to a neutral one before new operators are added
  // to content this writer did not write; true when recorded parameters
  // were reset. Throws engine errors.
  bool FlushGState(IObjectWriter& pdf, TWrittenGState& state, std::int32_t lineCap, std::int32_t lineJoin);
  // Notes the content as it stands when the drawing that wrote it has
  // recorded what it leaves changed; forgetting it (or any later change of
  // the content) means that record no longer tells the whole end state.
  void StampRecordedContent();
  void ForgetRecordedContent() noexcept { m_RecordedContent.reset(); }
  bool RecordedContentUnchanged() const;
  std::int32_t NextMCID() const noexcept { return m_NextMCID; }
  // The next marked-content identifier of the content, which then advances.
  std::int32_t TakeMCID() noexcept { return m_NextMCID++; }

  // --- resources
  CPDFResources& Resources() noexcept { return m_Resources; }
  const CPDFResources& Resources() const noexcept { return m_Resources; }
  // Adds a resource the content uses and puts it in use.
  void AddResource(DOCDRV::CBaseResource* resource);
  void ClearResources();
  // The colour-space resources listed as /DefaultRGB and /DefaultCMYK, or null.
  DOCDRV::CBaseResource* FindDefaultRGB() const;
  DOCDRV::CBaseResource* FindDefaultCMYK() const;

  // --- further entries
  void SetStructParent(std::int32_t value) noexcept { m_StructParent = value; }
  void SetStructParents(std::int32_t value) noexcept { m_StructParents = value; }
  std::int32_t StructParents() const noexcept { return m_StructParents; }
  void SetMetadataStream(DOCDRV::CStreamObj* stream) noexcept { m_Metadata = stream; }
  // Objects of the document the dictionary refers to (their classes write them).
  void SetGroup(DOCDRV::CBaseObject* group) noexcept { m_Group = group; }
  DOCDRV::CBaseObject* Group() const noexcept { return m_Group; }
  void SetOptionalContent(DOCDRV::CBaseObject* oc) noexcept { m_OC = oc; }
  DOCDRV::CBaseObject* OptionalContent() const noexcept { return m_OC; }
  void SetMeasure(DOCDRV::CBaseObject* measure) noexcept { m_Measure = measure; }
  // Point data (/PtData) of a form XObject, owned by the template.
  std::unique_ptr<CPDFPointData>& PointData() noexcept { return m_PointData; }
  // Associated files (/AF): file specifications of the document, each once.
  void AddAssociatedFile(DOCDRV::CBaseObject* fileSpec);
  const std::vector<DOCDRV::CBaseObject*>& AssociatedFiles() const noexcept { return m_AssociatedFiles; }
  void KeepAssociatedFileOnly(const DOCDRV::CBaseObject* kept) { KeepOnlyFile(m_AssociatedFiles, kept); }
  // A PDF date string; empty removes it.
  void SetLastModified(const char* date);
  DOCDRV::CStreamObj* Metadata() const noexcept { return m_Metadata; }
  void SetFormName(const char* name) { m_FormName = name ? name : ""; }
  std::int32_t Handle() const noexcept { return m_Handle; }
  CPDFTemplate* Parent() const noexcept { return m_Parent; }
  void SetParent(CPDFTemplate* parent) noexcept { m_Parent = parent; }
  virtual float GetUserUnit() const { return 1.0f; }
  virtual void SetUserUnit(float) {}

  // --- annotations (owned by the document)
  // Appends an annotation; 0 when it is already there, else the new count.
  std::int32_t AddAnnot(CPDFBaseAnnot* annot);
  void RemoveAnnot(const CPDFBaseAnnot* annot) noexcept;
  const std::vector<CPDFBaseAnnot*>& Annots() const noexcept { return m_Annots; }
  // Orders the annotations by their sort index (not stable).
  void SortAnnots();

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // Writes the template once as a form XObject (or PostScript XObject).
  // 1 when it had been written already, 0 otherwise.
  std::int32_t WriteFormXObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 protected:
  TPDFRect* BoxSlot(std::int32_t type) noexcept;
  const TPDFRect* BoxSlot(std::int32_t type) const noexcept;
  void ReleaseStream(IObjectWriter& pdf, DOCDRV::CStreamObj* stream);
  std::int32_t NewContentStream(IObjectWriter& pdf, std::uint32_t growStep);

  TPDFRect m_MediaBox{0, 0, 595, 842};
  TPDFRect* m_ArtBox = nullptr;
  TPDFRect* m_BleedBox = nullptr;
  TPDFRect* m_CropBox = nullptr;
  TPDFRect* m_TrimBox = nullptr;
  std::int32_t m_Rotation = 0;
  bool m_HasMatrix = false;
  double m_Matrix[6] = {1, 0, 0, 1, 0, 0};
  DOCDRV::CStreamObj* m_CurrentStream = nullptr;
  std::vector<DOCDRV::CStreamObj*> m_Content;  // streams owned by the document
  std::unique_ptr<std::vector<TContentStamp>> m_RecordedContent;  // null: not stamped
  CPDFResources m_Resources;
  DOCDRV::CStreamObj* m_Metadata = nullptr;
  DOCDRV::CBaseObject* m_Group = nullptr;
  DOCDRV::CBaseObject* m_OC = nullptr;
  DOCDRV::CBaseObject* m_Measure = nullptr;
  std::unique_ptr<CPDFPointData> m_PointData;
  std::vector<DOCDRV::CBaseObject*> m_AssociatedFiles;
  DOCDRV::CString* m_LastModified = nullptr;
  std::string m_FormName;  // /Name of a form XObject, without "/"
  std::int32_t m_StructParent = -1;
  std::int32_t m_StructParents = -1;
  std::int32_t m_NextMCID = 0;
  std::int32_t m_Handle = 0;
  CPDFTemplate* m_Parent = nullptr;
  std::vector<CPDFBaseAnnot*> m_Annots;
};

class CPDFActionList;

// A page of the document.
class CPDFPage : public CPDFTemplate {
 public:
  explicit CPDFPage(std::int32_t handle);
  ~CPDFPage() override;

  std::int32_t CheckBoxLimits() const override;
  float GetUserUnit() const override { return m_UserUnit; }
  void SetUserUnit(float value) override { m_UserUnit = value; }

  void SetDuration(std::int32_t seconds) noexcept { m_Duration = seconds; }
  void SetPreferredZoom(float zoom) noexcept { m_PreferredZoom = zoom; }
  void SetTabOrder(std::int32_t order) noexcept { m_TabOrder = order; }
  std::int32_t TabOrder() const noexcept { return m_TabOrder; }
  void SetPageID(const char* bytes, std::uint32_t length);
  void SetSeparationInfo(CPDFSeparationInfo* info) noexcept { m_SeparationInfo = info; }
  void SetThumbnail(DOCDRV::CBaseObject* image) noexcept { m_Thumbnail = image; }
  // The page transition (/Trans) and the first navigation node
  // (/PresSteps), owned by the document; null without.
  void SetTransition(CPDFTransition* transition) noexcept { m_Transition = transition; }
  CPDFTransition* Transition() const noexcept { return m_Transition; }
  void SetPresSteps(CPDFPresSteps* steps) noexcept { m_PresSteps = steps; }
  CPDFPresSteps* PresSteps() const noexcept { return m_PresSteps; }
  CPDFSeparationInfo* SeparationInfo() const noexcept { return m_SeparationInfo; }
  void SetParentNode(std::int32_t number) noexcept { m_ParentNode = number; }
  std::int32_t ParentNode() const noexcept { return m_ParentNode; }
  // The article beads on the page (/B); they belong to their threads.
  void AddBead(DOCDRV::CBaseObject* bead) {
    m_Beads.push_back(bead);
    m_HasBeadArray = true;
  }
  // Viewports (/VP), owned by the document.
  void AddViewport(CPDFViewport* viewport) { m_Viewports.push_back(viewport); }
  const std::vector<CPDFViewport*>& Viewports() const noexcept { return m_Viewports; }
  void RemoveBead(const DOCDRV::CBaseObject* bead) noexcept;
  const std::vector<DOCDRV::CBaseObject*>& Beads() const noexcept { return m_Beads; }
  // The page's additional actions (/AA): null until the first one.
  CPDFActionList* AdditionalActions() const noexcept { return m_AA; }
  CPDFActionList& GetAdditionalActions();
  void DropAdditionalActions() noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // The page dictionary, then the objects it refers to and its content streams.
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::int32_t m_Duration = -1;
  DOCDRV::CString* m_PageID = nullptr;
  float m_PreferredZoom = 0;
  CPDFSeparationInfo* m_SeparationInfo = nullptr;
  DOCDRV::CBaseObject* m_Thumbnail = nullptr;
  CPDFTransition* m_Transition = nullptr;
  CPDFPresSteps* m_PresSteps = nullptr;
  std::int32_t m_TabOrder = 3;
  float m_UserUnit = 1.0f;
  std::int32_t m_ParentNode = 0;
  std::vector<DOCDRV::CBaseObject*> m_Beads;
  bool m_HasBeadArray = false;  // set by the first bead; the array stays when they go
  std::vector<CPDFViewport*> m_Viewports;
  CPDFActionList* m_AA = nullptr;  // owned
};

// Pixel size of a page rendered with the given scaling (psFit* codes).
void CalcPagePixelSize(const CPDFTemplate& page, std::int32_t defScale, float scale, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::uint32_t flags, std::int32_t& width,
                       std::int32_t& height);

} // namespace Tarvoni
