// Annotation records: the short and the full description of an annotation
// that the look-ups hand to the caller. Every pointer of a record refers to
// data of the annotation (or of its action) and stays valid while it exists.
#include <cstring>

#include "foundation/drv_color.h"
#include "tarvoni/api/record_text_pointers.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/pdf_optional_content.h"

namespace Tarvoni {

namespace {

// Packed RGB of an annotation colour; "no colour" stays as it is.
std::uint32_t PackedRGB(const TAnnotColor& color) {
  // The test for no colour comes first, since converting that marker like a packed colour would
  // turn it into an ordinary RGB value.
  if (color.IsNone()) return kAnnotNoColor;
  // Only 0 and 1 pass through as the source space; any other number is read as gray.
  const std::int32_t model = color.Space == 0 || color.Space == 1 ? color.Space : DOCDRV::csDeviceGray;
  return DOCDRV::ConvertPackedColor(model, DOCDRV::csDeviceRGB, color.Value);
}

// 8-bit text only: a UTF-16 value gives null.
const char* AnsiPointer(const DOCDRV::CString& text) {
  // An empty text gives null as well, so the caller sees one form of "nothing here".
  return text.IsEmpty() || text.IsUnicode() ? nullptr : text.Bytes();
}

// The pointer leads into the annotation's own vector. An array of any other length is reported as
// null, so a caller may read four floats whenever it is not null.
const float* FourValues(const std::vector<float>& values) { return values.size() == 4 ? values.data() : nullptr; }

// Goes by class, not by Type, so squares are covered by the circle class and polylines by the
// polygon class. Null means the kind has no border effect at all.
const TBorderEffectRecord* BorderEffectOf(const CPDFBaseAnnot& annot) {
  if (auto* a = dynamic_cast<const CPDFCircleAnnot*>(&annot)) return &a->BE;
  if (auto* a = dynamic_cast<const CPDFPolygonAnnot*>(&annot)) return &a->BE;
  if (auto* a = dynamic_cast<const CPDFFreeTextAnnot*>(&annot)) return &a->BE;
  return nullptr;
}

void FillDestination(const CPDFDest& dest, TPDFAnnotationEx& rec) {
  // Pages are counted from 0 inside and from 1 in the record: Page 4 is reported as 5.
  rec.DestPage = dest.Page + 1;
  rec.DestType = dest.Type;
  rec.DestPos[0] = dest.A;
  rec.DestPos[1] = dest.B;
  rec.DestPos[2] = dest.C;
  rec.DestPos[3] = dest.D;
}

// A remote destination keeps the page number of the other file.
void FillRemoteDestination(IDestination* dest, const CPDFNavigation& nav, TPDFAnnotationEx& rec) {
  if (auto* plain = dynamic_cast<CPDFDest*>(dest)) {
    FillDestination(*plain, rec);
    // Undoes the step from 0 to 1 made by FillDestination, so a remote Page 4 is reported as 4.
    if (plain->IsRemote()) rec.DestPage = plain->Page;
  } else if (dest) {
    // Any other kind of destination has to be resolved first. If that finds nothing, or there is
    // no destination, the fields stay at the zeros the record was cleared to.
    if (CPDFDest* resolved = nav.Resolve(dest)) FillDestination(*resolved, rec);
  }
}

const char* FileSpecName(const IPDFFileSpec* spec) { return spec ? AnsiPointer(spec->FileName) : nullptr; }

} // namespace

std::int32_t CPDF::AnnotPageNumber(const CPDFBaseAnnot& annot) const { return PageNumberIn(m_Doc.get(), annot); }

// Searches the page list from the front and counts from 1, so 0 is free to mean no document, no
// page, or an owner that is not in the page list.
std::int32_t CPDF::PageNumberIn(const CPDFDocument* doc, const CPDFBaseAnnot& annot) {
  if (!doc || !annot.Page) return 0;
  for (std::int32_t i = 0; i < doc->Pages.Count(); ++i)
    if (doc->Pages[i] == annot.Page) return i + 1;
  return 0;
}

// Clearing the whole record first is what makes a field that does not apply read as zero or null;
// whatever the caller had in it is lost.
std::int32_t CPDF::FillAnnotRecord(const CPDFBaseAnnot& annot, TPDFAnnotation& rec) {
  std::memset(&rec, 0, sizeof(rec));
  rec.Type = annot.Type;
  // A deleted annotation keeps its place in the document's list, because handles are positions in
  // it. It can still be queried, and this field is how the caller can tell.
  rec.Deleted = annot.IsUsed() ? 0 : 1;
  for (int i = 0; i < 4; ++i) rec.BBox[i] = annot.Rect[i];
  rec.BorderWidth = annot.Border.Width;
  rec.BorderColor = PackedRGB(annot.Color);
  rec.BorderStyle = annot.Border.Style;
  // FillColor also serves the setters and is not const; the cast is for reading only. Null stands
  // for a kind without a fill colour.
  const TAnnotColor* fill = const_cast<CPDFBaseAnnot&>(annot).FillColor();
  rec.BackColor = fill ? PackedRGB(*fill) : kAnnotNoColor;
  rec.Handle = annot.Handle;
  TextPointers(annot.Contents, rec.ContentA, rec.ContentW);
  TextPointers(annot.Name, rec.NameA, rec.NameW);
  if (annot.IsMarkup()) {
    const auto& markup = static_cast<const CPDFMarkupAnnot&>(annot);
    TextPointers(markup.T, rec.AuthorA, rec.AuthorW);
    TextPointers(markup.Subj, rec.SubjectA, rec.SubjectW);
  }
  // Links alone have this mode; for other kinds it stays 0.
  if (auto* link = dynamic_cast<const CPDFLinkAnnot*>(&annot)) rec.HighlightMode = link->HighlightMode;
  rec.PageNum = AnnotPageNumber(annot);
  return rec.PageNum;
}

// Fills the common fields with its own copy of the code in FillAnnotRecord, so a change to one of
// them belongs in both. After these come the markup fields, those chosen by Type, and last the
// link target, which may replace the Type set here.
std::int32_t CPDF::FillAnnotRecordEx(const CPDFBaseAnnot& annot, TPDFAnnotationEx& rec) {
  std::memset(&rec, 0, sizeof(rec));
  rec.Type = annot.Type;
  rec.Deleted = annot.IsUsed() ? 0 : 1;
  for (int i = 0; i < 4; ++i) rec.BBox[i] = annot.Rect[i];
  rec.BorderWidth = annot.Border.Width;
  rec.BorderColor = PackedRGB(annot.Color);
  rec.BorderStyle = annot.Border.Style;
  const TAnnotColor* fill = const_cast<CPDFBaseAnnot&>(annot).FillColor();
  rec.BackColor = fill ? PackedRGB(*fill) : kAnnotNoColor;
  rec.Handle = annot.Handle;
  TextPointers(annot.Contents, rec.ContentA, rec.ContentW);
  TextPointers(annot.Name, rec.NameA, rec.NameW);
  rec.AnnotFlags = static_cast<std::uint32_t>(annot.Flags);
  rec.ModDate = AnsiPointer(annot.ModDate);
  // This is the page's handle, whereas PageNum at the end is its position in the page list.
  rec.PageIndex = annot.Page ? static_cast<std::uint32_t>(annot.Page->Handle()) : 0;
  rec.Opacity = annot.Opacity();
  rec.Subtype = annot.SubtypeName();
  rec.Rotate = annot.Rotate;
  rec.DashPattern = annot.Border.Dash.empty() ? nullptr : annot.Border.Dash.data();
  rec.DashPatternCount = static_cast<std::uint32_t>(annot.Border.Dash.size());
  // Folds style and intensity into one number: style 0 gives 0, intensity 1.0 gives 1 and any
  // other intensity gives 2. SetAnnotBorderEffect stores 1.0 and 2.0, so its two cloudy effects
  // come back as 1 and 2.
  if (const TBorderEffectRecord* be = BorderEffectOf(annot))
    rec.BorderEffect = be->Style == 0 ? 0 : (be->Intensity == 1.0f ? 1 : 2);
  // These five hold handles, indexes or icon numbers, for which 0 is a real value, so "none" has
  // to be -1. This must follow the clearing and precede the code that fills them.
  rec.Icon = -1;
  rec.EmbeddedFile = -1;
  rec.OC = -1;
  rec.Parent = -1;
  rec.PopUp = -1;
  // Groups and membership dictionaries are numbered separately, so bit 30 marks the latter: index
  // 3 is reported as 3 for a group and as 0x40000003 for a membership dictionary.
  if (auto* group = dynamic_cast<const CPDFOCGroup*>(annot.OC)) rec.OC = group->Index;
  else if (auto* md = dynamic_cast<const CPDFOCMD*>(annot.OC)) rec.OC = md->Index | 0x40000000;

  if (annot.IsMarkup()) {
    const auto& markup = static_cast<const CPDFMarkupAnnot&>(annot);
    rec.MarkupAnnot = 1;
    rec.RichText = AnsiPointer(markup.RC);
    TextPointers(markup.Subj, rec.SubjectA, rec.SubjectW);
    TextPointers(markup.T, rec.AuthorA, rec.AuthorW);
    rec.CreateDate = AnsiPointer(markup.CreationDate);
    rec.Intent = markup.IT.empty() ? nullptr : markup.IT.c_str();
    // For a reply, the parent is the annotation it answers.
    if (markup.IRT) rec.Parent = markup.IRT->Handle;
    // The open state is kept in the pop-up, so a markup annotation without one reports closed and
    // PopUp -1.
    if (markup.Popup) {
      rec.Open = markup.Popup->Open ? 1 : 0;
      rec.PopUp = markup.Popup->Handle;
    }
  }

  // The static casts below rely on Type matching the class of the object; a new kind needs both to
  // agree.
  switch (annot.Type) {
    case atFreeText: {
      const auto& a = static_cast<const CPDFFreeTextAnnot&>(annot);
      rec.RichStyle = AnsiPointer(a.DS);
      rec.RD = FourValues(a.RD);
      break;
    }
    case atInk: {
      const auto& a = static_cast<const CPDFInkAnnot&>(annot);
      // The record needs an array of pointers to stroke descriptors, which the annotation does not
      // hold, so it is kept in the engine under the annotation's handle. Each call for the same
      // annotation rebuilds it.
      TInkRecord& cache = m_InkRecords[annot.Handle];
      cache.Lists.clear();
      cache.Pointers.clear();
      for (const std::vector<float>& stroke : a.InkList)
        cache.Lists.push_back(TPDFInkList{stroke.data(), static_cast<std::uint32_t>(stroke.size())});
      // Addresses are taken only once Lists is complete, because adding to the vector may move its
      // elements.
      for (const TPDFInkList& list : cache.Lists) cache.Pointers.push_back(&list);
      rec.InkList = cache.Pointers.empty() ? nullptr : cache.Pointers.data();
      rec.InkListCount = static_cast<std::uint32_t>(cache.Pointers.size());
      break;
    }
    case atLine: {
      const auto& a = static_cast<const CPDFLineAnnot&>(annot);
      // An offset needs both of its numbers; otherwise it stays 0, 0.
      if (a.CO.size() == 2) {
        rec.CaptionOffsetX = a.CO[0];
        rec.CaptionOffsetY = a.CO[1];
      }
      rec.CaptionPos = a.CP == "Top" ? 1 : 0;
      rec.Caption = a.Cap ? 1 : 0;
      rec.LeaderLineLen = a.LL;
      rec.LeaderLineExtend = a.LLE;
      rec.LeaderLineOffset = a.LLO;
      rec.LE1 = a.LEStart;
      rec.LE2 = a.LEEnd;
      rec.Vertices = a.L;
      // Counts numbers, not points: the two end points make 4. Polygons below count the same way,
      // so a triangle gives 6.
      rec.VerticesCount = 4;
      break;
    }
    case atPolygon:
    case atPolyLine: {
      const auto& a = static_cast<const CPDFPolygonAnnot&>(annot);
      rec.LE1 = a.LEStart;
      rec.LE2 = a.LEEnd;
      rec.Vertices = a.Vertices.empty() ? nullptr : a.Vertices.data();
      rec.VerticesCount = static_cast<std::uint32_t>(a.Vertices.size());
      rec.RD = nullptr;
      break;
    }
    case atPopUp: {
      const auto& popup = static_cast<const CPDFPopUpAnnot&>(annot);
      rec.Open = popup.Open ? 1 : 0;
      // The annotation that owns the popup is its parent.
      if (popup.Parent) rec.Parent = popup.Parent->Handle;
      break;
    }
    case atStamp: {
      const auto& a = static_cast<const CPDFStampAnnot&>(annot);
      rec.Icon = a.StampName;
      // The built-in name goes first; a stamp without one falls back to the icon name it carries,
      // and to null if that is empty.
      const char* name = BuiltInStampName(a.StampName);
      rec.StampName = name ? name : (a.IconName.empty() ? nullptr : a.IconName.c_str());
      break;
    }
    case atText: {
      const auto& a = static_cast<const CPDFTextAnnot&>(annot);
      rec.Icon = a.Icon;
      rec.State = AnsiPointer(a.State);
      rec.StateModel = AnsiPointer(a.StateModel);
      break;
    }
    case atFileAttach: {
      const auto& a = static_cast<const CPDFFileAttachAnnot&>(annot);
      rec.Icon = a.Icon;
      // Gives the annotation's own handle with bit 30 set, so handle 5 becomes 0x40000005; a file
      // that is only referred to leaves -1.
      if (a.FS && a.FS->EmbeddedFile) rec.EmbeddedFile = annot.Handle | 0x40000000;
      break;
    }
    case atCircle:
    case atSquare:
      // Squares are objects of the circle class, which makes this cast right for both kinds.
      rec.RD = FourValues(static_cast<const CPDFCircleAnnot&>(annot).RD);
      break;
    case atCaret:
      rec.RD = FourValues(static_cast<const CPDFCaretAnnot&>(annot).RD);
      break;
    case atHighlight:
    case atSquiggly:
    case atStrikeOut:
    case atUnderline: {
      const auto& a = static_cast<const CPDFHighlightAnnot&>(annot);
      rec.QuadPoints = a.QuadPoints.empty() ? nullptr : a.QuadPoints.data();
      rec.QuadPointsCount = static_cast<std::uint32_t>(a.QuadPoints.size());
      break;
    }
    case atRedact: {
      const auto& a = static_cast<const CPDFRedactAnnot&>(annot);
      rec.QuadPoints = a.QuadPoints.empty() ? nullptr : a.QuadPoints.data();
      rec.QuadPointsCount = static_cast<std::uint32_t>(a.QuadPoints.size());
      break;
    }
    default:
      break;
  }

  // Links are handled by class since several types share it. A direct destination wins over an
  // action, and only the first action is tested for a file, web or remote target. Any other action
  // is asked for its destination last.
  if (auto* link = dynamic_cast<const CPDFLinkAnnot*>(&annot)) {
    rec.HighlightMode = link->HighlightMode;
    rec.QuadPoints = link->QuadPoints.empty() ? nullptr : link->QuadPoints.data();
    rec.QuadPointsCount = static_cast<std::uint32_t>(link->QuadPoints.size());
    const CPDFNavigation& nav = Navigation();
    if (link->Dest) {
      FillRemoteDestination(link->Dest, nav, rec);
    } else if (auto* launch = dynamic_cast<const CPDFLaunchAction*>(link->Action.First())) {
      // Only the record's type follows the action; the annotation keeps its own.
      rec.Type = atFileLink;
      rec.DestFile = FileSpecName(launch->FileSpec);
    } else if (auto* uri = dynamic_cast<const CPDFURIAction*>(link->Action.First())) {
      rec.Type = atWebLink;
      rec.DestFile = AnsiPointer(uri->URI);
    } else if (auto* remote = dynamic_cast<const CPDFGoToRAction*>(link->Action.First())) {
      rec.Type = atFileLink;
      FillRemoteDestination(remote->Dest, nav, rec);
      rec.DestFile = FileSpecName(remote->FileSpec);
    } else if (link->Action) {
      if (IDestination* dest = link->Action->GetDest()) FillRemoteDestination(dest, nav, rec);
    }
  }
  rec.PageNum = static_cast<std::uint32_t>(AnnotPageNumber(annot));
  return static_cast<std::int32_t>(rec.PageNum);
}

// The index counts within the open page's list and is not a handle. Without an open page,
// AnnotPage throws before the index is looked at.
CPDFBaseAnnot& CPDF::CheckedPageAnnot(std::int32_t index) {
  const std::vector<CPDFBaseAnnot*>& annots = AnnotPage().Annots();
  if (index < 0 || static_cast<std::size_t>(index) >= annots.size())
    throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  return *annots[static_cast<std::size_t>(index)];
}

// The handle is tested before the record pointer, so with both wrong the caller gets
// kInvalidHandle. The page number FillAnnotRecord returns is dropped, as 0 means success here; it
// is still found in PageNum.
std::int32_t CPDF::GetAnnot(std::int32_t handle, TPDFAnnotation* annot) {
  return AnnotCall("GetAnnot", [&]() {
    const CPDFBaseAnnot& a = CheckedAnnot(handle);
    if (!annot) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    FillAnnotRecord(a, *annot);
    return 0;
  });
}

std::int32_t CPDF::GetAnnotEx(std::int32_t handle, TPDFAnnotationEx* annot) {
  return AnnotCall("GetAnnotEx", [&]() {
    const CPDFBaseAnnot& a = CheckedAnnot(handle);
    if (!annot) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    FillAnnotRecordEx(a, *annot);
    return 0;
  });
}

// Deleting does not take an annotation off its page, so deleted ones can turn up here with Deleted
// set to 1.
std::int32_t CPDF::GetPageAnnot(std::int32_t index, TPDFAnnotation* annot) {
  return AnnotCall("GetPageAnnot", [&]() {
    const CPDFBaseAnnot& a = CheckedPageAnnot(index);
    if (!annot) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    FillAnnotRecord(a, *annot);
    return 0;
  });
}

std::int32_t CPDF::GetPageAnnotEx(std::int32_t index, TPDFAnnotationEx* annot) {
  return AnnotCall("GetPageAnnotEx", [&]() {
    const CPDFBaseAnnot& a = CheckedPageAnnot(index);
    if (!annot) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    FillAnnotRecordEx(a, *annot);
    return 0;
  });
}

} // namespace Tarvoni
