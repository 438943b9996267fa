// Annotations of import files as engine annotations: the page's /Annots
// array, the choice of the class by subtype, the entries every annotation
// and every markup annotation shares, appearance dictionaries, borders,
// colours and pop-ups. Keys no member reads are kept as extra entries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Replies and pop-ups lead from one annotation to the next; a chain longer
// than this is cut.
constexpr int kMaxAnnotDepth = 32;

std::int64_t ObjNumOf(const CPDFParsedObj* node) {
  return node && node->Type() == potReference ? static_cast<std::int64_t>(static_cast<const CPDFParsedRef*>(node)->ObjNum)
                                              : -1;
}

// The import flag an annotation subtype needs.
std::uint32_t SubtypeFlag(const char* subtype) {
  struct TFlag {
    const char* Name;
    std::uint32_t Flag;
  };
  static const TFlag kFlags[] = {
      {"/Text", ifTextAnnot}, {"/Link", ifLink}, {"/Stamp", ifStamp}, {"/FreeText", ifFreeText},
      {"/3D", if3DAnnot},     {"/Widget", ifFormFields},
  };
  for (const TFlag& f : kFlags)
    if (std::strcmp(subtype, f.Name) == 0) return f.Flag;
  return ifOtherAnnots;
}

} // namespace

// ------------------------------------------------------------------ page

void CPDFFile::ImportPageAnnots(std::int32_t pageNum, CPDFTemplate& page) {
  TImportPage* source = FindPage(pageNum);
  if (source && source->Dict) ImportAnnotsOf(source->Dict, page);
}

void CPDFFile::ImportAnnotsOf(CPDFParsedDict* pageDict, CPDFTemplate& page) {
  if (!(ImportFlags & ifAnnotations)) return;
  CPDFParsedArray* annots = AsArray(Target(FindKey(pageDict->First, "/Annots", 7), false));
  if (!annots) return;
  // A page imported once more, onto another page, gets annotations of its
  // own: one annotation listed by two pages would name one of them as its
  // page. The first ones stay what the file's references lead to.
  CAnnotRecordsSetAside setAside(*this, *annots, page);
  const TAnnotMark mark = MarkAnnots();
  try {
    for (CPDFParsedObj* e = annots->First; e; e = e->Next) ImportAnnot(e, page);
  } catch (const DOCDRV::CDrvException& ex) {
    // An annotation that cannot be imported fails its page: what the list
    // made so far is taken back, the one read half-way with it.
    if (!IsFatalError(ex.Code())) DiscardAnnotsSince(mark);
    throw;
  }
  if (!m_PendingActionTargets.empty()) ResolveActionTargets();
  ImportCalcOrder();
}

CPDFFile::TAnnotMark CPDFFile::MarkAnnots() const {
  const CPDFDocument& doc = m_Engine.Doc();
  return TAnnotMark{doc.Annots.size(), doc.Form ? doc.Form->Fields.size() : 0u};
}

void CPDFFile::DiscardAnnotsSince(const TAnnotMark& mark) {
  CPDFDocument& doc = m_Engine.Doc();
  std::unordered_set<const DOCDRV::CBaseObject*> gone;
  auto discard = [&gone](CPDFBaseAnnot& annot) {
    annot.ClearUsed();
    if (annot.Page) annot.Page->RemoveAnnot(&annot);
    gone.insert(&annot);
  };
  for (std::size_t i = mark.Annots; i < doc.Annots.size(); ++i) discard(*doc.Annots[i]);
  if (doc.Form) {
    std::vector<std::unique_ptr<CPDFBaseField>>& fields = doc.Form->Fields;
    for (std::size_t i = mark.Fields; i < fields.size(); ++i) {
      CPDFBaseField& field = *fields[i];
      discard(field);
      // A parent imported before keeps only the kids that stay.
      if (CPDFBaseField* parent = field.Parent) {
        auto& kids = parent->Kids;
        kids.erase(std::remove(kids.begin(), kids.end(), &field), kids.end());
        field.Parent = nullptr;
      }
    }
  }
  if (gone.empty()) return;
  m_Entries.ForEach([&gone](TXRefEntry& e) {
    if (gone.count(static_cast<const DOCDRV::CBaseObject*>(e.Imported))) e.Imported = nullptr;
  });
}

CPDFFile::CAnnotRecordsSetAside::CAnnotRecordsSetAside(CPDFFile& file, CPDFParsedArray& annots,
                                                       const CPDFTemplate& page)
    : m_File(file) {
  // The annotations the page lists and their pop-ups; a field keeps the
  // widget it has.
  std::vector<const CPDFParsedObj*> refs;
  bool elsewhere = false;
  for (CPDFParsedObj* e = annots.First; e; e = e->Next) {
    const auto* annot = dynamic_cast<const CPDFBaseAnnot*>(file.GetRefObject(e));
    if (!annot || annot->IsFormField()) continue;
    elsewhere = elsewhere || (annot->Page && annot->Page != &page);
    refs.push_back(e);
    if (CPDFParsedDict* dict = AsDict(file.Target(e, false)))
      if (CPDFParsedObj* popup = FindKey(dict->First, "/Popup", 6)) refs.push_back(popup);
  }
  if (!elsewhere) return;
  for (const CPDFParsedObj* e : refs) {
    if (e->Type() != potReference) continue;
    const std::uint32_t objNum = static_cast<const CPDFParsedRef*>(e)->ObjNum;
    if (objNum >= file.m_Entries.size()) continue;
    void*& record = file.m_Entries[objNum].Imported;
    if (!dynamic_cast<CPDFBaseAnnot*>(static_cast<DOCDRV::CBaseObject*>(record))) continue;
    m_Records.emplace_back(objNum, record);
    record = nullptr;
  }
}

CPDFFile::CAnnotRecordsSetAside::~CAnnotRecordsSetAside() {
  for (const auto& record : m_Records) m_File.m_Entries[record.first].Imported = record.second;
}

CPDFBaseAnnot* CPDFFile::ImportAnnot(CPDFParsedObj* node, CPDFTemplate& page) {
  if (!node) return nullptr;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
      auto* annot = dynamic_cast<CPDFBaseAnnot*>(known);
      // Reached again (a reply's target, a page's list read once more): the
      // annotation stays on the page it was made for; a field keeps its one
      // widget.
      if (annot && annot->IsFormField() && annot->Page != &page)
        WarnOnce(0x8000000, __LINE__, "A form field of a page imported twice is shown on its first page only!",
                 ref->ObjNum);
      return annot;
    }
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  const char* subtype = dict ? AsName(Target(FindKey(dict->First, "/Subtype", 8), false)) : nullptr;
  if (!subtype) return nullptr;
  if (std::strcmp(subtype, "/Popup") == 0) return nullptr;
  if (!(ImportFlags & SubtypeFlag(subtype))) return nullptr;
  if (m_AnnotDepth >= kMaxAnnotDepth) {
    WarnOnce(0x100, __LINE__, "Annotations refer to each other too deeply, the deeper ones are not imported!",
             ObjNumOf(node));
    return nullptr;
  }
  ++m_AnnotDepth;
  struct TLeave {
    int& Depth;
    ~TLeave() { --Depth; }
  } leave{m_AnnotDepth};
  CPDFBaseAnnot* annot = NewImportedAnnot(ref, dict, subtype, page);
  // A field reads its own entries.
  if (!annot || annot->IsFormField()) return annot;
  auto* markup = annot->IsMarkup() ? static_cast<CPDFMarkupAnnot*>(annot) : nullptr;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || (m_AnnotsOfFDF && KeyIs(e, "/Page"))) continue;
    if (ImportCommonAnnotKey(e, *annot)) continue;
    if (markup && ImportMarkupAnnotKey(e, *markup, page)) continue;
    if (ImportAnnotKindKey(e, *annot, page)) continue;
    AddExtraEntry(e, *annot);
  }
  // A note that answers itself answers nothing.
  if (markup && annot->Type == atText && markup->IRT == annot) markup->IRT = nullptr;
  // The look the annotation came with is kept: one without an appearance
  // stays without, and viewers draw it as they did before.
  annot->GetAP();
  return annot;
}

CPDFBaseAnnot* CPDFFile::AdoptImportedAnnot(std::unique_ptr<CPDFBaseAnnot> annot, CPDFParsedRef* ref,
                                            CPDFTemplate& page) {
  CPDFBaseAnnot* raw = annot.get();
  m_Engine.Doc().Annots.push_back(std::move(annot));
  if (page.AddAnnot(raw) < 0) Raise(ERR_OUT_OF_MEMORY);
  // Recorded before its entries are read: a reply or pop-up that leads back
  // to it finds it.
  if (ref) SetRefObject(ref, raw);
  return raw;
}

CPDFBaseAnnot* CPDFFile::NewImportedAnnot(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* subtype,
                                          CPDFTemplate& page) {
  const auto handle = static_cast<std::int32_t>(m_Engine.Doc().Annots.size());
  CPDFTemplate* p = &page;
  auto is = [subtype](const char* name) { return std::strcmp(subtype, name) == 0; };
  std::unique_ptr<CPDFBaseAnnot> annot;
  if (is("/Text")) {
    auto note = std::make_unique<CPDFTextAnnot>(handle, p);
    // The white of a new note is the engine's choice; a note the file gave
    // no colour keeps none, and viewers draw it as before.
    note->Color = TAnnotColor{};
    annot = std::move(note);
  } else if (is("/Link")) annot = std::make_unique<CPDFLinkAnnot>(atPageLink, handle, p);
  else if (is("/FreeText")) annot = std::make_unique<CPDFFreeTextAnnot>(handle, p);
  else if (is("/Line")) annot = std::make_unique<CPDFLineAnnot>(handle, p);
  else if (is("/Square")) annot = std::make_unique<CPDFCircleAnnot>(atSquare, handle, p);
  else if (is("/Circle")) annot = std::make_unique<CPDFCircleAnnot>(atCircle, handle, p);
  else if (is("/Polygon")) annot = std::make_unique<CPDFPolygonAnnot>(atPolygon, handle, p);
  else if (is("/PolyLine")) annot = std::make_unique<CPDFPolygonAnnot>(atPolyLine, handle, p);
  else if (is("/Highlight")) annot = std::make_unique<CPDFHighlightAnnot>(atHighlight, handle, p);
  else if (is("/Underline")) annot = std::make_unique<CPDFHighlightAnnot>(atUnderline, handle, p);
  else if (is("/Squiggly")) annot = std::make_unique<CPDFHighlightAnnot>(atSquiggly, handle, p);
  else if (is("/StrikeOut")) annot = std::make_unique<CPDFHighlightAnnot>(atStrikeOut, handle, p);
  else if (is("/Caret")) annot = std::make_unique<CPDFCaretAnnot>(handle, p);
  else if (is("/Ink")) annot = std::make_unique<CPDFInkAnnot>(handle, p);
  else if (is("/Stamp")) annot = std::make_unique<CPDFStampAnnot>(handle, p);
  else if (is("/FileAttachment")) annot = std::make_unique<CPDFFileAttachAnnot>(handle, p);
  else if (is("/Sound")) annot = std::make_unique<CPDFSoundAnnot>(handle, p);
  else if (is("/Movie")) annot = std::make_unique<CPDFMovieAnnot>(handle, p);
  else if (is("/Screen")) annot = std::make_unique<CPDFScreenAnnot>(handle, p);
  // Whatever its artwork: artwork of a kind no viewer knows still leaves
  // the annotation its appearance.
  else if (is("/3D")) annot = std::make_unique<CPDF3DAnnot>(handle, p);
  else if (is("/RichMedia")) annot = std::make_unique<CPDFRichMediaAnnot>(handle, p);
  else if (is("/PrinterMark")) annot = std::make_unique<CPDFPrinterMarkAnnot>(handle, p);
  else if (is("/Watermark")) annot = std::make_unique<CPDFWatermarkAnnot>(handle, p);
  else if (is("/Projection")) annot = std::make_unique<CPDFProjectionAnnot>(handle, p);
  else if (is("/Redact")) annot = std::make_unique<CPDFRedactAnnot>(handle, p);
  else if (is("/TrapNet")) {
    // One trap network per page.
    if (page.GetFlags() & 0x4) return nullptr;
    annot = std::make_unique<CPDFTrapNetAnnot>(handle, p);
  } else if (is("/Widget")) {
    return ImportField(ref, dict, page);
  } else {
    annot = std::make_unique<CPDFUnknownAnnot>(handle, p, std::string(subtype + 1));
  }
  return AdoptImportedAnnot(std::move(annot), ref, page);
}

// ------------------------------------------------------------ shared keys

bool CPDFFile::ImportCommonAnnotKey(CPDFParsedObj* e, CPDFBaseAnnot& annot) {
  if (KeyIs(e, "/AP")) {
    ImportAppearance(e, annot);
  } else if (KeyIs(e, "/AS")) {
    ReadNameText(Target(e, false), annot.AS);
  } else if (KeyIs(e, "/Border")) {
    ReadBorderArray(e, annot.Border);
  } else if (KeyIs(e, "/C")) {
    ReadAnnotColor(e, annot.Color);
  } else if (KeyIs(e, "/Contents")) {
    ReadText(e, annot.Contents);
  } else if (KeyIs(e, "/F")) {
    annot.Flags = GetIntValue(e, true);  // another type fails the annotation
  } else if (KeyIs(e, "/M")) {
    ReadText(e, annot.ModDate);
  } else if (KeyIs(e, "/NM")) {
    ReadText(e, annot.Name);
  } else if (KeyIs(e, "/Rect")) {
    float r[4] = {0, 0, 0, 0};
    if (ReadNumbers(Target(e, false), r, 4) == 4) {
      annot.Rect[0] = std::min(r[0], r[2]) * ScaleX;
      annot.Rect[1] = std::min(r[1], r[3]) * ScaleY;
      annot.Rect[2] = std::max(r[0], r[2]) * ScaleX;
      annot.Rect[3] = std::max(r[1], r[3]) * ScaleY;
    }
  } else if (KeyIs(e, "/OC")) {
    annot.OC = ImportOCGOrOCMD(nullptr, 0, e);
    if (!annot.OC) return false;
  } else if (KeyIs(e, "/StructParent")) {
    // The structure parent is the key the structure tree import gives it,
    // when the file's tree comes along and an element holds the
    // annotation; the file's key is only checked (another type fails the
    // annotation).
    GetIntValue(e, true);
  } else if (KeyIs(e, "/P") || KeyIs(e, "/Subtype") || KeyIs(e, "/Type")) {
    // The page is the one the annotation is imported into.
  } else {
    return false;
  }
  return true;
}

bool CPDFFile::ImportMarkupAnnotKey(CPDFParsedObj* e, CPDFMarkupAnnot& annot, CPDFTemplate& page) {
  if (KeyIs(e, "/CA")) {
    CPDFParsedObj* v = Target(e, false);
    // As the file gives it; only a value no float holds is left out.
    const double ca = IsNumber(v) ? AsNumber(v) : 1.0;
    if (std::isfinite(ca) && std::fabs(ca) <= std::numeric_limits<float>::max()) annot.CA = static_cast<float>(ca);
  } else if (KeyIs(e, "/CreationDate")) {
    ReadText(e, annot.CreationDate);
  } else if (KeyIs(e, "/ExData")) {
    return ImportExData(e, annot, page);
  } else if (KeyIs(e, "/IRT")) {
    annot.IRT = ImportAnnot(e, page);
  } else if (KeyIs(e, "/IT")) {
    ReadNameText(Target(e, false), annot.IT);
  } else if (KeyIs(e, "/Popup")) {
    ImportPopupAnnot(e, annot, page);
  } else if (KeyIs(e, "/RC")) {
    // Rich text as a stream is kept as it is.
    if (!ReadText(e, annot.RC)) AddExtraEntry(e, annot);
  } else if (KeyIs(e, "/RT")) {
    ReadNameText(Target(e, false), annot.RT);
  } else if (KeyIs(e, "/Subj")) {
    ReadText(e, annot.Subj);
  } else if (KeyIs(e, "/T")) {
    ReadText(e, annot.T);
  } else {
    return false;
  }
  return true;
}

bool CPDFFile::IsListedAnnot(std::uint32_t objNum) {
  if (!m_ListedAnnots) {
    auto listed = std::make_unique<std::unordered_set<std::uint32_t>>();
    CollectPages();
    for (const TImportPage& page : m_Pages) {
      CPDFParsedArray* annots = page.Dict ? AsArray(Target(FindKey(page.Dict->First, "/Annots", 7), false)) : nullptr;
      for (CPDFParsedObj* e = annots ? annots->First : nullptr; e; e = e->Next)
        if (e->Type() == potReference) listed->insert(static_cast<CPDFParsedRef*>(e)->ObjNum);
    }
    m_ListedAnnots = std::move(listed);
  }
  return m_ListedAnnots->count(objNum) > 0;
}

void CPDFFile::ImportPopupAnnot(CPDFParsedObj* node, CPDFMarkupAnnot& parent, CPDFTemplate& page) {
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
      // An annotation of another kind is no pop-up: it is ignored.
      auto* popup = dynamic_cast<CPDFPopUpAnnot*>(known);
      if (!popup) return;
      // Shared by several annotations, it belongs to the last one read.
      popup->Parent = &parent;
      parent.Popup = popup;
      page.AddAnnot(popup);
      return;
    }
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return;
  // Whatever its /Subtype says, the dictionary is the pop-up; but one that a
  // page lists among its annotations is an annotation of its own, imported
  // as what it is, and is ignored here as it is once imported: made the
  // pop-up it would be lost from that page.
  const char* subtype = AsName(Target(FindKey(dict->First, "/Subtype", 8), false));
  if (ref && subtype && std::strcmp(subtype, "/Popup") != 0 && IsListedAnnot(ref->ObjNum)) {
    Warn(__LINE__, "The pop-up of an annotation is no pop-up annotation, it is ignored!", ref->ObjNum);
    return;
  }
  const auto handle = static_cast<std::int32_t>(m_Engine.Doc().Annots.size());
  auto* popup = static_cast<CPDFPopUpAnnot*>(
      AdoptImportedAnnot(std::make_unique<CPDFPopUpAnnot>(handle, &page, &parent), ref, page));
  parent.Popup = popup;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || ImportCommonAnnotKey(e, *popup)) continue;
    if (KeyIs(e, "/Open")) popup->Open = AsBool(Target(e, false), false);
    else if (!KeyIs(e, "/Parent")) AddExtraEntry(e, *popup);
  }
  popup->GetAP();
}

// ------------------------------------------------------------ appearance

CPDFTemplate* CPDFFile::ImportAppearanceStream(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return nullptr;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
    // A stream that an entry kept as read (a key no class knows) copied
    // before still becomes the form this appearance needs; what refers to
    // the stream from now on gets that form.
    if (!dynamic_cast<CPDFImportedObject*>(known)) return dynamic_cast<CPDFTemplate*>(known);
  }
  CPDFParsedObj* value = Target(node, false);
  if (!value || value->Type() != potStream) {
    if (value) Warn(__LINE__, "Invalid object reference!", ref->ObjNum);
    return nullptr;
  }
  if (m_FormDepth >= MAX_FORM_DEPTH) {
    Warn(__LINE__, "Forms are nested too deeply, a form is left out!", ref->ObjNum);
    return nullptr;
  }
  ++m_FormDepth;
  struct TLeave {
    int& Depth;
    ~TLeave() { --Depth; }
  } leave{m_FormDepth};
  return ImportForm(ref, static_cast<CPDFParsedDict*>(value), 1);
}

void CPDFFile::ImportAppearance(CPDFParsedObj* node, CPDFBaseAnnot& annot) {
  if (annot.AP()) return;
  CPDFParsedDict* ap = AsDict(Target(node, false));
  if (!ap || !ap->First) return;
  CPDFAPDict& dict = annot.GetAP();
  struct TKind {
    const char* Key;
    std::int32_t Kind;
  };
  static const TKind kKinds[] = {{"/N", CPDFAPDict::kNormal}, {"/D", CPDFAPDict::kDown}, {"/R", CPDFAPDict::kRollover}};
  bool hasNormal = false;
  for (const TKind& kind : kKinds) {
    CPDFParsedObj* entry = FindKey(ap->First, kind.Key, 2);
    CPDFParsedObj* value = Target(entry, false);
    if (!value) continue;
    if (value->Type() == potStream) {
      if (CPDFTemplate* tpl = ImportAppearanceStream(entry)) {
        dict.SetAppearance(tpl, kind.Kind);
        hasNormal |= kind.Kind == CPDFAPDict::kNormal;
      }
      continue;
    }
    CPDFParsedDict* states = AsDict(value);
    if (!states) continue;
    for (CPDFParsedObj* s = states->First; s; s = s->Next) {
      if (!s->Key || s->KeyLength() < 2) continue;
      CPDFTemplate* tpl = ImportAppearanceStream(s);
      if (!tpl) continue;
      dict.SetStateAppearance(tpl, kind.Kind, std::string(s->Key + 1, s->KeyLength() - 1));
      hasNormal |= kind.Kind == CPDFAPDict::kNormal;
    }
  }
  // Without a normal appearance the others show nothing either.
  if (!hasNormal) annot.DropAppearance();
}

// ---------------------------------------------------------------- values

void CPDFFile::ReadBorderArray(CPDFParsedObj* node, CPDFBorder& border) {
  CPDFParsedObj* value = Target(node, false);
  float v[3] = {0, 0, 0};
  if (ReadNumbers(value, v, 3) < 3) return;
  border.Width = v[2] >= 0 && std::isfinite(v[2]) ? v[2] : 0;
  // A dash array may follow the three numbers (read as one run or singly).
  CPDFParsedArray* array = AsArray(value);
  std::int32_t numbers = 0;
  for (CPDFParsedObj* e = array ? array->First : nullptr; e; e = e->Next) {
    if (numbers >= 3) {
      ReadFloats(e, border.Dash, false);
      break;
    }
    if (e->Type() == potIntArray || e->Type() == potRealArray) numbers += ElementCount(e);
    else if (IsNumber(e)) ++numbers;
    else break;
  }
}

void CPDFFile::ReadBorderStyle(CPDFParsedObj* node, CPDFBorder& border) {
  CPDFParsedDict* bs = AsDict(Target(node, false));
  if (!bs) return;
  CPDFParsedObj* w = Target(FindKey(bs->First, "/W", 2), false);
  if (IsNumber(w) && AsNumber(w) >= 0) border.Width = static_cast<float>(AsNumber(w));
  std::string style;
  if (ReadNameText(Target(FindKey(bs->First, "/S", 2), false), style)) {
    if (style == "S") border.Style = bsSolid;
    else if (style == "D") border.Style = bsDashed;
    else if (style == "B") border.Style = bsBevelled;
    else if (style == "I") border.Style = bsInset;
    else if (style == "U") border.Style = bsUnderline;
    else {
      border.Style = bsUserDefined;
      border.StyleName = style;
    }
  }
  if (CPDFParsedObj* dash = FindKey(bs->First, "/D", 2)) ReadFloats(dash, border.Dash, false);
}

void CPDFFile::ReadBorderEffect(CPDFParsedObj* node, TBorderEffectRecord& effect) {
  CPDFParsedDict* be = AsDict(Target(node, false));
  if (!be) return;
  effect.Style = NameIs(Target(FindKey(be->First, "/S", 2), false), "/C") ? 1 : 0;
  CPDFParsedObj* i = Target(FindKey(be->First, "/I", 2), false);
  if (IsNumber(i)) effect.Intensity = static_cast<float>(std::clamp(AsNumber(i), 0.0, 2.0));
}

void CPDFFile::ReadAnnotColor(CPDFParsedObj* node, TAnnotColor& color) {
  DOCDRV::TPackedColor packed{};
  // An empty array (or two components): transparent.
  if (ReadPackedColor(Target(node, false), packed)) color = TAnnotColor{packed.Value, packed.Model};
  else color = TAnnotColor{};
}

bool CPDFFile::ReadNameText(CPDFParsedObj* node, std::string& out) {
  const char* name = AsName(node);
  if (!name || !*name) return false;
  out.assign(name + 1);
  return true;
}

void CPDFFile::ReadFloats(CPDFParsedObj* node, std::vector<float>& out, bool geometry) {
  CPDFParsedObj* value = Target(node, false);
  // Numbers may come as single elements or as runs inside the array.
  std::int32_t n = ElementCount(value);
  if (CPDFParsedArray* array = AsArray(value)) {
    n = 0;
    for (CPDFParsedObj* e = array->First; e; e = e->Next)
      n += (e->Type() == potIntArray || e->Type() == potRealArray) ? ElementCount(e) : 1;
  }
  out.clear();
  if (n <= 0) return;
  out.resize(static_cast<std::size_t>(n));
  out.resize(static_cast<std::size_t>(ReadNumbers(value, out.data(), n)));
  for (float& v : out)
    if (!std::isfinite(v)) v = 0;
  if (!geometry) return;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] *= (i % 2 == 0) ? ScaleX : ScaleY;
}

// ------------------------------------------------------------------ links

void CPDFFile::DropDanglingLinkNames() {
  const CPDFNavigation& nav = m_Engine.Doc().Navigation;
  for (CPDFLinkAnnot* link : m_ImportedLinks) {
    if (nav.IsNameDefined(link->Dest)) continue;
    link->Dest = nullptr;
    WarnOnce(0x200, __LINE__, "A link leads to a page that was not imported, its destination is dropped!", -1);
  }
  m_ImportedLinks.clear();
}

} // namespace Tarvoni
