// The annotation base: common keys, appearance dictionary, placement of an
// appearance on the rectangle and the visibility rules.
#include "tarvoni/annotations/pdf_base_annot.h"

#include <algorithm>
#include <cmath>

#include "foundation/drv_color.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_resources.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Annotations on a page are ordered by this key plus their position.
constexpr std::int32_t kFirstPageIndex = 10000;
} // namespace

// ---------------------------------------------------------------- border

void CPDFBorder::Write(DOCDRV::CStream& out, bool useBS) const {
  // A dash array wins over Style: with dashes set, the border is written as dashed whatever Style
  // holds. The caller picks the form through useBS, a /BS dictionary or the older /Border array,
  // and only one of the two is written.
  const double width = static_cast<double>(Width);
  if (useBS) {
    if (!Dash.empty()) {
      PutF(out, "/BS<</S/D/W %f/D[%f", width, static_cast<double>(Dash[0]));
      for (std::size_t i = 1; i < Dash.size(); ++i) PutF(out, " %f", static_cast<double>(Dash[i]));
      Put(out, "]>>");
      return;
    }
    switch (Style) {
      case bsBevelled: PutF(out, "/BS<</S/B/W %f>>", width); return;
      case bsInset: PutF(out, "/BS<</S/I/W %f>>", width); return;
      case bsUnderline: PutF(out, "/BS<</S/U/W %f>>", width); return;
      // A dashed style without a dash array gets one dash length of three times the width, so a
      // width of 2 gives dashes of 6.
      case bsDashed: PutF(out, "/BS<</S/D/D[%f]/W %f>>", 3.0 * width, width); return;
      // A style of another name is written by its name alone, and a style
      // number beyond the named ones writes no border style.
      case bsUserDefined:
        Put(out, "/BS<</S");
        PutName(out, StyleName.data(), static_cast<std::uint32_t>(StyleName.size()));
        Put(out, ">>");
        return;
      // A plain solid border needs no /BS and falls through to the /Border code below.
      case bsSolid: break;
      default: return;
    }
  }
  if (!Dash.empty()) {
    PutF(out, "/Border[0 0 %f[%f", width, static_cast<double>(Dash[0]));
    for (std::size_t i = 1; i < Dash.size(); ++i) PutF(out, " %f", static_cast<double>(Dash[i]));
    Put(out, "]]");
  } else if (Width != 1.0f) {
    PutF(out, "/Border[0 0 %f]", width);
  }
}

void WriteAnnotColor(DOCDRV::CStream& out, const char* key, const TAnnotColor& color) {
  DOCDRV::WritePackedColor(DOCDRV::TPackedColor{color.Value, color.Space}, key, out);
}

void WriteFloatArrayKey(DOCDRV::CStream& out, const char* key, const std::vector<float>& values) {
  // An empty vector leaves the key out entirely instead of writing an empty array. The first value
  // is written apart from the loop so that spaces stand only between values.
  if (values.empty()) return;
  PutF(out, "%s[%f", key, static_cast<double>(values[0]));
  for (std::size_t i = 1; i < values.size(); ++i) PutF(out, " %f", static_cast<double>(values[i]));
  Put(out, "]");
}

// ---------------------------------------------------------------- appearance dictionary

std::vector<CPDFAPDict::TEntry>& CPDFAPDict::List(std::int32_t kind) {
  // Asking for the down or rollover list marks it as present, even if nothing is added afterwards.
  // Find copes with a list that is present but empty by going on to the normal appearance. Every
  // other kind yields the normal list.
  if (kind == kDown) {
    m_HasDown = true;
    return m_Down;
  }
  if (kind == kRollover) {
    m_HasRollover = true;
    return m_Rollover;
  }
  return m_Normal;
}

// Replaces the stream of the first entry and keeps that entry's state name; only an empty list
// gets a new entry, without a state. Other states in the list stay as they are.
void CPDFAPDict::SetAppearance(CPDFTemplate* stream, std::int32_t kind) {
  std::vector<TEntry>& list = List(kind);
  if (!list.empty()) list.front().Stream = stream;
  else list.push_back(TEntry{std::string(), stream});
}

// State names are unique within a list as long as entries come through here: a known state has its
// stream replaced. The name is stored as given and belongs here without a slash, since Find strips
// the slash from the wanted name only.
void CPDFAPDict::SetStateAppearance(CPDFTemplate* stream, std::int32_t kind, const std::string& state) {
  std::vector<TEntry>& list = List(kind);
  for (TEntry& entry : list) {
    if (entry.State == state) {
      entry.Stream = stream;
      return;
    }
  }
  list.push_back(TEntry{state, stream});
}

namespace {
bool IsSingleStream(const std::vector<CPDFAPDict::TEntry>& list) {
  return list.size() == 1 && list.front().State.empty();
}
}  // namespace

// Looks in the list of the asked kind first and then in the normal one, so a button without a down
// appearance shows its normal one. The state may come with or without a slash: "/Yes" finds the
// entry "Yes". A matching entry without a stream returns null and ends the search.
CPDFTemplate* CPDFAPDict::Find(std::int32_t kind, const std::string& state) const {
  std::string wanted = state;
  if (!wanted.empty() && wanted[0] == '/') wanted.erase(0, 1);
  const std::vector<TEntry>* list = nullptr;
  if (kind == kDown && m_HasDown) list = &m_Down;
  else if (kind == kRollover && m_HasRollover) list = &m_Rollover;
  if (list) {
    // Without a state the first entry stands for the whole list.
    if (wanted.empty()) {
      if (!list->empty()) return list->front().Stream;
      return m_Normal.empty() ? nullptr : m_Normal.front().Stream;
    }
    for (const TEntry& entry : *list)
      if (entry.State == wanted) return entry.Stream;
    if (IsSingleStream(*list)) return list->front().Stream;
  } else if (wanted.empty()) {
    return m_Normal.empty() ? nullptr : m_Normal.front().Stream;
  }
  for (const TEntry& entry : m_Normal)
    if (entry.State == wanted) return entry.Stream;
  // An appearance that is one stream has no states to choose from: readers
  // draw it whatever /AS says.
  if (IsSingleStream(m_Normal)) return m_Normal.front().Stream;
  return nullptr;
}

// Unlike Find this never falls back to the normal list, so null tells the caller that this kind
// has nothing for the state. A single entry without a state name still answers for every state.
CPDFTemplate* CPDFAPDict::FindOfKind(std::int32_t kind, const std::string& state) const {
  const std::vector<TEntry>* list = kind == kNormal ? &m_Normal : kind == kDown ? &m_Down : kind == kRollover ? &m_Rollover : nullptr;
  if (!list || list->empty()) return nullptr;
  std::string wanted = state;
  if (!wanted.empty() && wanted[0] == '/') wanted.erase(0, 1);
  if (wanted.empty() || (list->size() == 1 && list->front().State.empty())) return list->front().Stream;
  for (const TEntry& entry : *list)
    if (entry.State == wanted) return entry.Stream;
  return nullptr;
}

// With oneState the normal list shrinks to the entry named by state, compared exactly, slash
// included. With the states Off and Yes, "Yes" keeps the second entry; a name that matches none
// keeps the first.
void CPDFAPDict::KeepNormalOnly(bool oneState, const std::string& state) {
  m_Down.clear();
  m_Rollover.clear();
  m_HasDown = m_HasRollover = false;
  if (!oneState || m_Normal.size() <= 1) return;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < m_Normal.size(); ++i)
    if (m_Normal[i].State == state) keep = i;
  // Copied out first, because assign overwrites the list the entry lives in.
  TEntry kept = m_Normal[keep];
  m_Normal.assign(1, kept);
}

void CPDFAPDict::DropNormalState() {
  // Clearing the name of the only entry makes WriteList write a direct stream reference instead of
  // a dictionary of states. With several entries the names are needed to tell them apart, so
  // nothing changes.
  if (m_Normal.size() == 1) m_Normal.front().State.clear();
}

// Entries without a stream are skipped; a stream used in several entries appears once for each of
// them.
std::vector<CPDFTemplate*> CPDFAPDict::Streams() const {
  std::vector<CPDFTemplate*> out;
  for (const std::vector<TEntry>* list : {&m_Normal, &m_Down, &m_Rollover})
    for (const TEntry& entry : *list)
      if (entry.Stream) out.push_back(entry.Stream);
  return out;
}

void CPDFAPDict::WriteList(DOCDRV::CStream& out, const char* key, const std::vector<TEntry>& list) {
  // Only streams that already have an object number can be referenced. They are counted before
  // anything is written, so that a list without one leaves out its key too.
  std::size_t written = 0;
  for (const TEntry& entry : list)
    if (entry.Stream && entry.Stream->GetObjNum() > 0) ++written;
  if (written == 0) return;
  // One entry without a state becomes a plain reference. The count above guarantees that its
  // stream exists and is numbered.
  if (list.size() == 1 && list[0].State.empty()) {
    PutF(out, "%s %R", key, list[0].Stream->GetObjNum(), 0);
    return;
  }
  PutF(out, "%s<<", key);
  for (const TEntry& entry : list) {
    if (!entry.Stream || entry.Stream->GetObjNum() <= 0) continue;
    PutName(out, entry.State.data(), static_cast<std::uint32_t>(entry.State.size()));
    PutF(out, " %R", entry.Stream->GetObjNum(), 0);
  }
  Put(out, ">>");
}

void CPDFAPDict::Write(DOCDRV::CStream& out) const {
  Put(out, "/AP<<");
  WriteList(out, "/N", m_Normal);
  WriteList(out, "/D", m_Down);
  WriteList(out, "/R", m_Rollover);
  Put(out, ">>");
}

void CPDFAPDict::WriteStreams(IObjectWriter& pdf, DOCDRV::CStream& out) const {
  for (const std::vector<TEntry>* list : {&m_Normal, &m_Down, &m_Rollover})
    for (const TEntry& entry : *list)
      if (entry.Stream) entry.Stream->WriteFormXObject(pdf, out);
}

std::int32_t CPDFAPDict::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) const {
  for (const std::vector<TEntry>* list : {&m_Normal, &m_Down, &m_Rollover}) {
    for (const TEntry& entry : *list) {
      if (!entry.Stream) continue;
      // Marked as used before numbering, since WriteList later drops a stream that has no object
      // number.
      entry.Stream->SetUsed();
      next = entry.Stream->AssignObjNumbers(next, mark, numberPass);
    }
  }
  return next;
}

// ---------------------------------------------------------------- annotation

CPDFBaseAnnot::CPDFBaseAnnot(std::int32_t type, std::int32_t handle, CPDFTemplate* page)
    : DOCDRV::CBaseObject(DOCDRV::otAnnotation), Page(page), Type(type), Handle(handle) {
  // The index continues from the annotations already on the page: with two present, the new one
  // gets 10002. Without a page the index keeps its initial value.
  if (page) Index = kFirstPageIndex + static_cast<std::int32_t>(page->Annots().size());
}

CPDFBaseAnnot::~CPDFBaseAnnot() = default;

void CPDFBaseAnnot::InitPageAndBorder(CPDFTemplate* page, std::int32_t flags, float borderWidth,
                                      const std::vector<float>& dash) {
  SetChanged();
  Flags = flags;
  Border.Width = borderWidth;
  Page = page;
  // The page's rotation is taken over only when the page works in turned coordinates; otherwise
  // the annotation counts as unturned.
  Rotate = page && (page->GetFlags() & kTplTurnedCoordinates) ? page->Rotation() : 0;
  // A width of zero or less leaves the style and dashes as they were.
  if (borderWidth > 0) {
    if (dash.empty()) {
      Border.Dash.clear();
    } else {
      Border.Style = bsDashed;
      Border.Dash = dash;
    }
  }
}

// Creates the dictionary on first use. One that stays empty does no harm, as WriteCommonKeys
// checks for that before writing /AP.
CPDFAPDict& CPDFBaseAnnot::GetAP() {
  if (!m_AP) m_AP = std::make_unique<CPDFAPDict>();
  return *m_AP;
}

CPDFTemplate* CPDFBaseAnnot::NormalAppearance() const {
  return m_AP ? m_AP->Find(CPDFAPDict::kNormal, AppearanceState()) : nullptr;
}

// Returns the name without its slash, or an empty string when there is no resource or no name.
// When the normal appearance lists the resource in an alias group, the name of the group's head
// replaces the current one, because that is the name the stream's resources carry.
std::string CPDFBaseAnnot::AppearanceResourceName(const DOCDRV::CBaseResource* resource) const {
  if (!resource) return std::string();
  // The resource writer lists a resource under its aliases, or under the
  // name it currently has.
  const char* name = CurrentName(resource);
  if (const CPDFTemplate* ap = NormalAppearance())
    if (const CPDFResGroup* group = ap->Resources().FindGroupOf(resource); group && group->AliasHead)
      name = group->AliasHead->Name;
  if (!name) return std::string();
  return std::string(name[0] == '/' ? name + 1 : name);
}

bool CPDFBaseAnnot::AppearanceBox(TAppearanceBox&) const { return false; }

void CPDFBaseAnnot::DrawAppearanceContent(DOCDRV::CStream&) const {}

void CPDFBaseAnnot::KeepUpright(std::int32_t pageRotation, double* m) const {
  if (!(Flags & afNoRotate)) return;
  // Brings any rotation, negative ones too, to 0 to 3 quarter turns: -90 gives -1, then 3. The
  // exact table below spares the rounding of computed sines.
  const std::int32_t turns = ((pageRotation / 90) % 4 + 4) % 4;
  if (turns == 0) return;
  // A page turned clockwise by k quarters shows what is turned back by as
  // much counter-clockwise upright.
  static const double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
  const double c = kCos[turns], s = kSin[turns];
  // The turn is about the upper left corner of the rectangle, which therefore stays in place. The
  // offsets in n follow from that: n maps (cx, cy) to itself.
  const double cx = std::min(Rect[0], Rect[2]), cy = std::max(Rect[1], Rect[3]);
  const double n[6] = {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
  // The product applies m first and the turn after it, so m must already place the appearance on
  // the page.
  const double r[6] = {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
                       m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
                       m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
  std::copy(r, r + 6, m);
}

// The result is applied after the appearance's own matrix and does not contain it. Corners may
// come in either order, and a box without extent is scaled by 1 to avoid dividing by zero.
void CPDFBaseAnnot::ComputeAppearanceMatrix(const float* bbox, const double* matrix, double* out) const {
  const float bxlo = std::min(bbox[0], bbox[2]), bxhi = std::max(bbox[0], bbox[2]);
  const float bylo = std::min(bbox[1], bbox[3]), byhi = std::max(bbox[1], bbox[3]);
  const float bw = bxhi - bxlo, bh = byhi - bylo;
  const float rxlo = std::min(Rect[0], Rect[2]), rylo = std::min(Rect[1], Rect[3]);
  // Without a matrix the box is stretched onto the rectangle, each axis by itself. Box 0 0 100 50
  // on rectangle 10 20 60 45 gives a scale of 0.5 both ways and the offset 10 20.
  if (!matrix) {
    const float tw = std::fabs(Rect[2] - Rect[0]), th = std::fabs(Rect[3] - Rect[1]);
    const float sx = bw != 0 ? tw / bw : 1.0f, sy = bh != 0 ? th / bh : 1.0f;
    const double m[6] = {sx, 0, 0, sy, rxlo - sx * bxlo, rylo - sy * bylo};
    std::copy(m, m + 6, out);
    return;
  }
  auto tx = [matrix](float x, float y) { return static_cast<float>(matrix[0] * x + matrix[2] * y + matrix[4]); };
  auto ty = [matrix](float x, float y) { return static_cast<float>(matrix[1] * x + matrix[3] * y + matrix[5]); };
  if (IsFormField()) {
    const float xs[4] = {tx(Rect[0], Rect[1]), tx(Rect[2], Rect[1]), tx(Rect[2], Rect[3]), tx(Rect[0], Rect[3])};
    // A field's appearance is only ever shrunk: the width is capped at the box width, so the scale
    // stays at or below 1. The same factor serves both axes, which keeps the text's proportions.
    const float tw = std::min(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4), bw);
    const float sx = bw != 0 ? tw / bw : 1.0f;
    const float txlo = std::min(tx(bbox[0], bbox[1]), tx(bbox[2], bbox[3]));
    const float tylo = std::min(ty(bbox[0], bbox[1]), ty(bbox[2], bbox[3]));
    // The scaled box corner lands on the rectangle's corner: an offset
    // taken before scaling moves a shrunk appearance out of its place.
    const double m[6] = {sx, 0, 0, sx, rxlo - sx * txlo, rylo - sx * tylo};
    std::copy(m, m + 6, out);
    return;
  }
  // The appearance box as /Matrix turns it is fitted into the rectangle.
  // (Scaling by the rectangle's extent under the matrix and placing the
  // unmoved origin at its corner put a turned appearance beside it.)
  const float bx[4] = {tx(bbox[0], bbox[1]), tx(bbox[2], bbox[1]), tx(bbox[2], bbox[3]), tx(bbox[0], bbox[3])};
  const float by[4] = {ty(bbox[0], bbox[1]), ty(bbox[2], bbox[1]), ty(bbox[2], bbox[3]), ty(bbox[0], bbox[3])};
  // Example: a quarter turn (0 1 -1 0 0 0) puts box 0 0 100 50 at x -50 to 0 and y 0 to 100. On
  // rectangle 10 20 60 120 both scales are 1 and the offset is 60 20, which moves the turned box
  // exactly onto it.
  const float txlo = *std::min_element(bx, bx + 4), tylo = *std::min_element(by, by + 4);
  const float turnedW = *std::max_element(bx, bx + 4) - txlo, turnedH = *std::max_element(by, by + 4) - tylo;
  const float rw = std::fabs(Rect[2] - Rect[0]), rh = std::fabs(Rect[3] - Rect[1]);
  const float fx = turnedW > 0 ? rw / turnedW : 1.0f, fy = turnedH > 0 ? rh / turnedH : 1.0f;
  const double m[6] = {fx, 0, 0, fy, rxlo - fx * txlo, rylo - fy * tylo};
  std::copy(m, m + 6, out);
}

bool CPDFBaseAnnot::IsHidden(std::int32_t mode) const {
  if (Flags & afHidden) return true;
  // In mode 2 an annotation shows only with its print flag set, so one without flags is hidden
  // there.
  if (mode == 2 && !(Flags & afPrint)) return true;
  // Optional content decides last, through a single group or a membership dictionary. Without
  // either, both casts give null and the annotation is visible.
  if (const auto* group = dynamic_cast<const CPDFOCGroup*>(OC)) return !group->IsOn();
  if (const auto* membership = dynamic_cast<const CPDFOCMD*>(OC)) return membership->IsVisible() == 0;
  return false;
}

std::int32_t CPDFBaseAnnot::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // An unused or already numbered annotation takes no number and hands next back unchanged, so a
  // second call is harmless. Each following step continues from the number the one before
  // returned.
  if (!IsUsed() || IsNumbered()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  next = AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
  if (m_AP) next = m_AP->AssignObjNumbers(next, mark, numberPass);
  if (OC) next = OC->AssignObjNumbers(next, mark, numberPass);
  return NumberOwnObjects(next, mark, numberPass);
}

// Opens the object and leaves its dictionary open, so that the markup and own keys can follow;
// WriteObject closes it. References are written only to objects that have a number by now, so
// numbering must come before writing.
void CPDFBaseAnnot::WriteCommonKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  pdf.WriteObjHeader(out, number, 0);
  if (pdf.HasStructureTree()) Put(out, "/Type/Annot");
  PutText(out, SubtypeKeys());
  PutF(out, "/Rect[%f %f %f %f]", static_cast<double>(Rect[0]), static_cast<double>(Rect[1]),
       static_cast<double>(Rect[2]), static_cast<double>(Rect[3]));
  pdf.WriteExtraKeys(this, out, number);
  AssociatedFiles.WriteKey(out);
  if (m_AP && !m_AP->IsEmpty()) m_AP->Write(out);
  if (!AS.empty()) {
    Put(out, "/AS");
    PutName(out, AS.data(), static_cast<std::uint32_t>(AS.size()));
  }
  // The border is written when a stroke is visible, and also for any width other than 1, since a
  // reader would otherwise assume a border of width 1.
  if ((HasStrokeColor() && !IsBorderInvisible()) || Border.Width != 1.0f) Border.Write(out, HasBorderStyle());
  if (!Color.IsNone()) WriteAnnotColor(out, "/C", Color);
  if (!Contents.IsEmpty()) pdf.WriteStringKey(out, "/Contents", Contents, number);
  if (Flags != 0) PutF(out, "/F %d", Flags);
  // A markup annotation without a date of its own is dated with this output.
  if (!ModDate.IsEmpty()) pdf.WriteStringKey(out, "/M", ModDate, number);
  else if (IsMarkup()) pdf.WriteOutputDateKey(out, "/M", number);
  if (!Name.IsEmpty()) pdf.WriteStringKey(out, "/NM", Name, number);
  if (OC && OC->IsUsed() && OC->GetObjNum() > 0) PutF(out, "/OC %R", OC->GetObjNum(), 0);
  if (Page && Page->GetObjNum() > 0) PutF(out, "/P %R", Page->GetObjNum(), 0);
  if (StructParent >= 0 && pdf.HasStructureTree()) PutF(out, "/StructParent %d", StructParent);
}

void CPDFBaseAnnot::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Set before anything is written, so that a reference leading back here does not write the
  // annotation twice.
  SetWritten();
  // Must precede the common keys: a link adjusts its rectangle here, and /Rect is written right
  // after.
  PrepareWrite();
  const std::int32_t number = GetObjNum();
  WriteCommonKeys(pdf, out, number);
  WriteMarkupKeys(pdf, out, number);
  WriteOwnKeys(pdf, out, number);
  WriteDictEnd(out);
  // The dictionary is closed by now, so the objects it refers to can follow as objects of their
  // own.
  pdf.WriteReferencedObjects(out, this);
  AssociatedFiles.WriteObjects(pdf, out);
  if (m_AP) m_AP->WriteStreams(pdf, out);
  if (OC) pdf.WriteObjectIfNeeded(out, OC);
  WriteMarkupObjects(pdf, out);
  WriteOwnObjects(pdf, out);
}

} // namespace Tarvoni
