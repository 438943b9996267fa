// Page, page-template and form XObject dictionaries.
#include <algorithm>
#include <cmath>

#include "foundation/drv_exception.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_associated_files.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/pdf_pres_steps.h"
#include "tarvoni/navigation/pdf_transition.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace Tarvoni {

namespace {
// A null box means it was not set, and its key is left out; /MediaBox is passed by address and so
// is present in each page dictionary.
void WriteBox(DOCDRV::CStream& out, const char* key, const TPDFRect* box) {
  if (!box) return;
  PutText(out, key);
  PutF(out, "[%f %f %f %f]", static_cast<double>(box->x1), static_cast<double>(box->y1),
       static_cast<double>(box->x2), static_cast<double>(box->y2));
}

// One stream is written as a plain reference, several as an array in list order: streams 12 and 15
// give /Contents[12 0 R 15 0 R]. An empty list writes no key, which also keeps content[0] valid
// below.
void WriteContentsKey(DOCDRV::CStream& out, const std::vector<DOCDRV::CStreamObj*>& content) {
  if (content.empty()) return;
  if (content.size() == 1) {
    PutF(out, "/Contents %R", content[0]->GetObjNum(), 0);
    return;
  }
  PutF(out, "/Contents[%R", content[0]->GetObjNum(), 0);
  for (std::size_t i = 1; i < content.size(); ++i) PutF(out, " %R", content[i]->GetObjNum(), 0);
  Put(out, "]");
}

// "/Key n 0 R" for an object of the document that is in use.
void WriteRefKey(DOCDRV::CStream& out, const char* format, const DOCDRV::CBaseObject* object) {
  // The format must hold exactly one %R, which takes two arguments, the object number and the
  // generation 0.
  if (object && object->IsUsed() && object->GetObjNum() > 0) PutF(out, format, object->GetObjNum(), 0);
}

// A page that held beads keeps its /B array, also when its beads went with
// their threads; beads that are not written are left out of it, so that no
// reference points to a missing object.
void WriteBeadsKey(DOCDRV::CStream& out, const std::vector<DOCDRV::CBaseObject*>& beads) {
  Put(out, "/B[");
  bool first = true;
  for (const DOCDRV::CBaseObject* bead : beads) {
    if (!bead->IsUsed() || bead->GetObjNum() <= 0) continue;
    PutF(out, first ? "%R" : " %R", bead->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
}

// The comparison is exact, so a matrix that differs from 1 0 0 1 0 0 only by rounding is still
// written.
bool IsIdentity(const double* m) {
  return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}
} // namespace

// Compares pointers only, so the bead itself is not read. m_HasBeadArray stays as it is, and
// WriteDict therefore still writes /B after the last bead has gone.
void CPDFPage::RemoveBead(const DOCDRV::CBaseObject* bead) noexcept {
  m_Beads.erase(std::remove(m_Beads.begin(), m_Beads.end(), bead), m_Beads.end());
}

// Writes the dictionary alone; the objects it refers to follow in WriteObjects. Their numbers must
// be assigned before this call, because the references are built from GetObjNum.
void CPDFPage::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The -1 makes the test further down leave out /StructParents. Tab order 3 becomes 2, written as
  // /Tabs/S, only when there is a structure tree; without one it matches no case of the switch and
  // no /Tabs is written.
  if (!pdf.HasStructureTree()) m_StructParents = -1;
  else if (m_TabOrder == 3) m_TabOrder = 2;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // Only type 73 gets a parent reference. A page template stands outside the page tree and has no
  // /Parent.
  if (GetTypeCode() == 73) PutF(out, "/Type/Page/Parent %d 0 R", m_ParentNode);
  else Put(out, "/Type/Template");
  pdf.WriteExtraKeys(this, out, number);
  WriteContentsKey(out, m_Content);
  WriteBox(out, "/MediaBox", &m_MediaBox);
  WriteBox(out, "/ArtBox", m_ArtBox);
  WriteBox(out, "/BleedBox", m_BleedBox);
  WriteBox(out, "/CropBox", m_CropBox);
  WriteBox(out, "/TrimBox", m_TrimBox);
  if (m_AA) m_AA->WriteAA(out);
  // A PDF/A-1 file holds no array beyond 8191 elements: a page with more
  // annotations cannot be written as one.
  const auto written = [](const CPDFBaseAnnot* annot) { return annot->IsUsed() && annot->GetObjNum() > 0; };
  // Counts with the same test as the loop below, so the limit applies to the array as it is
  // written and not to annotations that are skipped.
  RefuseBeyondPDFA1ArrayLimit(pdf.PDFVersionCode(),
                              static_cast<std::size_t>(std::count_if(m_Annots.begin(), m_Annots.end(), written)));
  bool firstAnnot = true;
  // The first annotation written opens the array, so a page whose annotations are all skipped gets
  // no /Annots key. The same flag then tells whether a bracket must be closed.
  for (const CPDFBaseAnnot* annot : m_Annots) {
    if (!written(annot)) continue;
    PutF(out, firstAnnot ? "/Annots[%R" : " %R", annot->GetObjNum(), 0);
    firstAnnot = false;
  }
  if (!firstAnnot) Put(out, "]");
  WriteAssociatedFilesKey(out, m_AssociatedFiles);
  if (m_HasBeadArray) WriteBeadsKey(out, m_Beads);
  // A negative duration means none was set; 0 is a value of its own and is written.
  if (m_Duration >= 0) PutF(out, "/Dur %d", m_Duration);
  WriteRefKey(out, "/Group %R", m_Group);
  if (m_PageID) pdf.WriteStringKey(out, "/ID", *m_PageID, number);
  if (m_LastModified) pdf.WriteStringKey(out, "/LastModified", *m_LastModified, number);
  WriteRefKey(out, "/Metadata %R", m_Metadata);
  WriteRefKey(out, "/OC %R", m_OC);
  if (m_Rotation != 0) PutF(out, "/Rotate %d", m_Rotation);
  if (m_PresSteps && m_PresSteps->IsUsed() && m_PresSteps->GetObjNum() > 0)
    PutF(out, "/PresSteps %R", m_PresSteps->GetObjNum(), 0);
  if (m_PreferredZoom != 0) PutF(out, "/PZ %f", static_cast<double>(m_PreferredZoom));
  if (m_StructParents >= 0) PutF(out, "/StructParents %d", m_StructParents);
  // The default branch writes no key, which leaves the tab order unspecified.
  switch (m_TabOrder) {
    case 0: Put(out, "/Tabs/R"); break;
    case 1: Put(out, "/Tabs/C"); break;
    case 2: Put(out, "/Tabs/S"); break;
    case 4: Put(out, "/Tabs/A"); break;
    case 5: Put(out, "/Tabs/W"); break;
    default: break;
  }
  // /TemplateInstantiated has no field: the page import keeps it, with the
  // other keys it does not handle, among the extra entries written above.
  if (m_UserUnit != 1.0f) PutF(out, "/UserUnit %f", static_cast<double>(m_UserUnit));
  m_Resources.WriteResourcesKey(pdf, out);
  WriteRefKey(out, "/SeparationInfo %R", m_SeparationInfo);
  WriteRefKey(out, "/Thumb %R", m_Thumbnail);
  // The transition goes into the page dictionary itself; the objects it refers to are written by
  // WriteObjects.
  if (m_Transition) m_Transition->Write(pdf, out, number);
  bool firstViewport = true;
  for (const CPDFViewport* viewport : m_Viewports) {
    if (!viewport->IsUsed() || viewport->GetObjNum() <= 0) continue;
    PutF(out, firstViewport ? "/VP[%R" : " %R", viewport->GetObjNum(), 0);
    firstViewport = false;
  }
  if (!firstViewport) Put(out, "]");
  WriteDictEnd(out);
}

// Writes the objects the page dictionary refers to, once that dictionary is closed, since one
// indirect object cannot be defined inside another. The content list is released at the end, so
// WriteDict, which reads it for /Contents, has to run first.
void CPDFPage::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (m_AA) m_AA->WriteActions(pdf, out);
  for (DOCDRV::CBaseObject* file : m_AssociatedFiles) pdf.WriteObject(out, file);
  for (CPDFBaseAnnot* annot : m_Annots) annot->WriteObject(pdf, out);
  pdf.WriteObject(out, m_Group);
  if (m_Metadata) pdf.WriteStreamObject(m_Metadata);
  pdf.WriteObjectIfNeeded(out, m_OC);
  if (m_PresSteps) m_PresSteps->WriteObject(pdf, out);
  m_Resources.WriteResources(pdf, out);
  if (m_SeparationInfo) m_SeparationInfo->WriteObject(pdf, out);
  pdf.WriteObject(out, m_Thumbnail);
  if (m_Transition) pdf.WriteReferencedObjects(out, m_Transition);
  for (CPDFViewport* viewport : m_Viewports) viewport->WriteObject(pdf, out);
  pdf.WriteContentStreams(m_Content, true, 0);
  ReleaseContentList();
}

// Returns 1 when the form was already written and 0 otherwise. The 0 also covers a form that is
// not in use, for which nothing is written.
std::int32_t CPDFTemplate::WriteFormXObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten()) return 1;
  if (!IsUsed()) return 0;
  // Set before any dependent object is written, so that a form reached again through its own
  // references returns at the first test instead of being written twice.
  SetWritten();
  if (!pdf.HasStructureTree()) m_StructParent = m_StructParents = -1;
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // A PostScript XObject has no box, matrix or resources here: only its extra keys and its content
  // are written.
  if (GetTypeCode() == 79) {
    Put(out, "/Type/XObject/Subtype/PS");
    pdf.WriteExtraKeys(this, out, number);
    pdf.WriteContentStreams(m_Content, false, number);
    ReleaseContentList();
    pdf.WriteReferencedObjects(out, this);
    return 0;
  }
  // The template's media box serves as the form's bounding box.
  Put(out, "/Type/XObject/Subtype/Form/BBox");
  PutF(out, "[%f %f %f %f]", static_cast<double>(m_MediaBox.x1), static_cast<double>(m_MediaBox.y1),
       static_cast<double>(m_MediaBox.x2), static_cast<double>(m_MediaBox.y2));
  WriteAssociatedFilesKey(out, m_AssociatedFiles);
  // /Colorants has no field: the form import keeps it among the extra
  // entries, written after /Matrix.
  if (m_LastModified) pdf.WriteStringKey(out, "/LastModified", *m_LastModified, number);
  // The identity is the default of /Matrix, so leaving it out changes nothing.
  if (m_HasMatrix && !IsIdentity(m_Matrix))
    PutF(out, "/Matrix[%f %f %f %f %f %f]", m_Matrix[0], m_Matrix[1], m_Matrix[2], m_Matrix[3], m_Matrix[4],
         m_Matrix[5]);
  pdf.WriteExtraKeys(this, out, number);
  WriteRefKey(out, "/Group %R", m_Group);
  WriteRefKey(out, "/Measure %R", m_Measure);
  WriteRefKey(out, "/Metadata %R", m_Metadata);
  if (!m_FormName.empty()) PutF(out, "/Name/%n", m_FormName.c_str());
  WriteRefKey(out, "/OC %R", m_OC);
  if (m_PointData) m_PointData->Write(out);
  // A form may carry only one of the two keys. /StructParent wins when both fields are set.
  if (m_StructParent >= 0) PutF(out, "/StructParent %d", m_StructParent);
  else if (m_StructParents >= 0) PutF(out, "/StructParents %d", m_StructParents);
  // The range test relies on the order of the version constants: from pvPDFA_2a to pvPDFA_3u an
  // empty dictionary is written, elsewhere the key is left out.
  if (!m_Resources.IsEmpty()) m_Resources.WriteResourcesKey(pdf, out);
  else if (pdf.PDFVersionCode() >= pvPDFA_2a && pdf.PDFVersionCode() <= pvPDFA_3u) Put(out, "/Resources<<>>");
  // The content belongs to the form's own object, hence its number as the last argument and no
  // WriteDictEnd here. Keys of the form must be put out before this call, and other objects after
  // it.
  pdf.WriteContentStreams(m_Content, false, number);
  ReleaseContentList();
  pdf.WriteReferencedObjects(out, this);
  for (DOCDRV::CBaseObject* file : m_AssociatedFiles) pdf.WriteObject(out, file);
  m_Resources.WriteResources(pdf, out);
  pdf.WriteObject(out, m_Measure);
  if (m_Metadata) pdf.WriteStreamObject(m_Metadata);
  pdf.WriteObject(out, m_Group);
  pdf.WriteObjectIfNeeded(out, m_OC);
  return 0;
}

} // namespace Tarvoni
