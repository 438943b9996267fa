/*
 * Implements the shared base of templates and pages: boxes, content streams, resources,
 * annotations and object numbering, plus the pixel size of a rendered page. Drawing goes to
 * m_CurrentStream, normally an entry of m_Content, and the methods that change the list keep the
 * two in step. Streams can be shared between owners through a use count, so a stream is emptied,
 * rewritten or deleted only when no one else uses it. Type code 108 marks a template and 73 a
 * page, and several methods branch on it. Numbering runs before output and drops empty content
 * streams.
 */
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/pdf_pres_steps.h"
#include "tarvoni/navigation/pdf_transition.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"
#include "tarvoni/annotations/pdf_base_annot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace Tarvoni {

namespace {
constexpr std::uint32_t kReuseLimit = 8192;       // small unfiltered streams are drawn into again
constexpr std::uint32_t kMergeSingleLimit = 65535;
constexpr std::uint32_t kMergeBufferLimit = 1048575;

// Sorts the corners in place and returns positive extents. With swap set only width and height
// change places, not the coordinates: a box 0,0 to 600,800 yields 800 x 600.
void NormaliseBox(TPDFRect& box, float& width, float& height, bool swap) {
  width = swap ? box.y2 - box.y1 : box.x2 - box.x1;
  height = swap ? box.x2 - box.x1 : box.y2 - box.y1;
  if (box.x2 < box.x1) std::swap(box.x1, box.x2);
  if (box.y2 < box.y1) std::swap(box.y1, box.y2);
  width = std::fabs(width);
  height = std::fabs(height);
}

// The sign is dropped because callers only ask whether the page lies on its side, that is, whether
// the result is neither 0 nor 180. Rotation 0 with angle 90 gives -90, hence 90; rotation 90 with
// angle 90 gives 0.
std::int32_t EffectiveRotation(std::int32_t rotation, std::int32_t angle) {
  std::int32_t r = (rotation - angle) % 360;
  if (r <= 0) r = -r;
  return r;
}

std::int32_t RoundHalfAway(double value) {
  return static_cast<std::int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}
} // namespace

// ------------------------------------------------------------------ template

CPDFTemplate::CPDFTemplate(std::int32_t handle) : DOCDRV::CBaseResource(108), m_Handle(handle) {
  // A template is not in use until its name is used.
  ClearUsed();
}

// Only the last-modified string and the optional boxes are owned here. The content streams stay
// with the document and have to be released through the methods that take the writer.
CPDFTemplate::~CPDFTemplate() {
  delete m_LastModified;
  delete m_ArtBox;
  delete m_BleedBox;
  delete m_CropBox;
  delete m_TrimBox;
}

// Null means the optional box is not set, or the type is unknown. The media box is a plain member
// and so is always present.
TPDFRect* CPDFTemplate::BoxSlot(std::int32_t type) noexcept {
  switch (type) {
    case pbArtBox: return m_ArtBox;
    case pbBleedBox: return m_BleedBox;
    case pbCropBox: return m_CropBox;
    case pbTrimBox: return m_TrimBox;
    case pbMediaBox: return &m_MediaBox;
    default: return nullptr;
  }
}

const TPDFRect* CPDFTemplate::BoxSlot(std::int32_t type) const noexcept {
  return const_cast<CPDFTemplate*>(this)->BoxSlot(type);
}

std::int32_t CPDFTemplate::SetBox(std::int32_t type, const TPDFRect& rect) {
  if (type < pbArtBox || type > pbMediaBox) return kErrEnumUndefined;
  // Indexed by the type value, so the order must match the enum from pbArtBox on. The media box
  // has no slot and has to be handled before each use of this array.
  TPDFRect** slots[] = {&m_ArtBox, &m_BleedBox, &m_CropBox, &m_TrimBox};
  // A width below 1 is the way to remove an optional box, for instance with an all-zero rectangle.
  // The media box cannot be removed, so there it is an error.
  if (rect.x2 - rect.x1 < 1.0f) {
    if (type == pbMediaBox) return kErrInvalidValue;
    delete *slots[type];
    *slots[type] = nullptr;
    return 0;
  }
  if (type == pbMediaBox) {
    m_MediaBox = rect;
    return 0;
  }
  if (!*slots[type]) {
    *slots[type] = new (std::nothrow) TPDFRect();
    if (!*slots[type]) return DOCDRV::E_OUT_OF_MEMORY;
  }
  **slots[type] = rect;
  return 0;
}

// Returns 1 when the box exists. Otherwise it returns 0 and zeroes the rectangle, with no fallback
// to another box.
std::int32_t CPDFTemplate::GetBox(std::int32_t type, TPDFRect& rect) const {
  const TPDFRect* box = BoxSlot(type);
  if (!box) {
    rect = TPDFRect{};
    return 0;
  }
  rect = *box;
  return 1;
}

void CPDFTemplate::ClipBoxToMediaBox(TPDFRect& rect) const noexcept {
  rect.x1 = std::max(rect.x1, m_MediaBox.x1);
  rect.y1 = std::max(rect.y1, m_MediaBox.y1);
  rect.x2 = std::min(rect.x2, m_MediaBox.x2);
  rect.y2 = std::min(rect.y2, m_MediaBox.y2);
}

void CPDFTemplate::ClipBoxesToMediaBox() noexcept {
  for (TPDFRect* box : {m_ArtBox, m_BleedBox, m_CropBox, m_TrimBox})
    if (box) ClipBoxToMediaBox(*box);
}

// Chooses the box a page is rendered from and returns a pointer to the stored box, not to a copy.
// Clipping and corner sorting therefore change the page itself. A template simply uses its media
// box.
TPDFRect* CPDFTemplate::GetRenderBox(std::uint32_t flags, float& width, float& height, std::int32_t angle) {
  if (GetTypeCode() == 108) {
    width = m_MediaBox.x2 - m_MediaBox.x1;
    height = m_MediaBox.y2 - m_MediaBox.y1;
    return &m_MediaBox;
  }
  const std::int32_t r = EffectiveRotation(m_Rotation, angle);
  TPDFRect* box = nullptr;
  // If several clip flags are set, the art box goes before the bleed box and that before the trim
  // box. When none of the requested boxes exists, the crop box is used unless it is to be ignored.
  if ((flags & rfScaleToBBox) && (flags & (rfClipToArtBox | rfClipToBleedBox | rfClipToTrimBox))) {
    if (m_ArtBox && (flags & rfClipToArtBox)) box = m_ArtBox;
    else if (m_BleedBox && (flags & rfClipToBleedBox)) box = m_BleedBox;
    else if (m_TrimBox && (flags & rfClipToTrimBox)) box = m_TrimBox;
    else if (m_CropBox && !(flags & rfIgnoreCropBox)) box = m_CropBox;
  } else if (m_CropBox && !(flags & (rfScaleToMediaBox | rfIgnoreCropBox))) {
    box = m_CropBox;
  }
  if (box) ClipBoxToMediaBox(*box);
  else box = &m_MediaBox;
  // Any turn other than 0 or 180 degrees exchanges the reported width and height.
  NormaliseBox(*box, width, height, r != 0 && r != 180);
  return box;
}

std::int32_t CPDFTemplate::CheckBoxLimits() const {
  const TPDFRect& b = m_MediaBox;
  if (b.x1 < -32767 || b.x1 > 32767 || std::fabs(b.x2 - b.x1) > 14400) return 390;
  return 0;
}

void CPDFTemplate::SwapOrientation() noexcept {
  // The flag makes a second call harmless; swapping twice would bring the old orientation back
  // while the page still counted as swapped.
  if (GetUserFlags() & kTplSwappedOrientation) return;
  std::swap(m_MediaBox.x1, m_MediaBox.y1);
  std::swap(m_MediaBox.x2, m_MediaBox.y2);
  if (m_CropBox) {
    std::swap(m_CropBox->x1, m_CropBox->y1);
    std::swap(m_CropBox->x2, m_CropBox->y2);
  }
  SetFlags(kTplSwappedOrientation);
}

// Undoes SwapOrientation if it took effect. The flags are cleared in either case, so the call may
// be repeated.
void CPDFTemplate::RestoreOrientation() noexcept {
  if (GetUserFlags() & kTplSwappedOrientation) {
    std::swap(m_MediaBox.x1, m_MediaBox.y1);
    std::swap(m_MediaBox.x2, m_MediaBox.y2);
    if (m_CropBox) {
      std::swap(m_CropBox->x1, m_CropBox->y1);
      std::swap(m_CropBox->x2, m_CropBox->y2);
    }
  }
  ClearFlags(kTplSwappedOrientation | kTplTurnedCoordinates);
}

// Builds a rotation whose offset moves the turned page back into the positive quadrant. For 90
// degrees a point x,y goes to height - y, x; for 180 degrees to width - x, height - y; for 270
// degrees to y, width - x.
void CPDFTemplate::SetRotateMatrix(std::int32_t angle, double width, double height) {
  double s = std::sin(angle * 0.017453292519943295);
  double c = std::cos(angle * 0.017453292519943295);
  // Sine and cosine of right angles come out as tiny non-zero values, which would end up in the
  // matrix.
  if (std::fabs(s) < 0.0001) s = 0;
  if (std::fabs(c) < 0.0001) c = 0;
  double e = 0, f = 0;
  if (angle == 90 || angle == -270) {
    e = height;
  } else if (angle == 180 || angle == -180) {
    e = width;
    f = height;
  } else if (angle == 270 || angle == -90) {
    f = width;
  }
  const double matrix[6] = {c, s, -s, c, e, f};
  SetMatrix(matrix);
}

void CPDFTemplate::SetMatrix(const double* matrix) {
  if (!matrix) {
    // The old values stay in m_Matrix, so m_HasMatrix must be tested before they are used.
    m_HasMatrix = false;
    return;
  }
  std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
  m_HasMatrix = true;
}

// Null or empty text removes the date. The bytes are stored raw, and a failure to store them is
// thrown, not returned.
void CPDFTemplate::SetLastModified(const char* date) {
  if (!date || !*date) {
    delete m_LastModified;
    m_LastModified = nullptr;
    return;
  }
  if (!m_LastModified) m_LastModified = new DOCDRV::CString();
  const std::int32_t result =
      m_LastModified->SetValue(date, static_cast<std::uint32_t>(std::strlen(date)), DOCDRV::CString::kRawBytes);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

// ------------------------------------------------------------------ content

std::int32_t CPDFTemplate::NewContentStream(IObjectWriter& pdf, std::uint32_t growStep) {
  DOCDRV::CStreamObj* stream = pdf.NewStreamObject(growStep);
  if (!stream) {
    m_CurrentStream = nullptr;
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  m_Content.push_back(stream);
  m_CurrentStream = stream;
  return 0;
}

// Drawing may continue in the current stream only if nobody shares it, it has no source, it is not
// encoded and it holds at most 8192 bytes. Otherwise a new stream is added behind it and becomes
// current.
std::int32_t CPDFTemplate::BeginContent(IObjectWriter& pdf, std::uint32_t growStep) {
  DOCDRV::CStreamObj* current = m_CurrentStream;
  if (current && StreamUseCount(current) <= 1 && !StreamHasSource(current) && !StreamIsEncoded(current) &&
      current->GetSize() <= kReuseLimit)
    return 0;
  return NewContentStream(pdf, growStep);
}

// Stricter than BeginContent: only a current stream that is still empty is taken again, so the new
// content begins in a stream of its own.
std::int32_t CPDFTemplate::AppendContentStream(IObjectWriter& pdf, std::uint32_t growStep) {
  DOCDRV::CStreamObj* current = m_CurrentStream;
  if (current && StreamUseCount(current) < 2 && !StreamHasFilters(current) && current->GetSize() == 0) return 0;
  return NewContentStream(pdf, growStep);
}

// The stream may already belong to another owner, so its use count goes up; ReleaseStream takes it
// down again.
void CPDFTemplate::AddContentStream(DOCDRV::CStreamObj* stream) {
  m_Content.push_back(stream);
  m_CurrentStream = stream;
  SetStreamUseCount(stream, StreamUseCount(stream) + 1);
}

// Leaves the use counts of both streams alone; the caller accounts for them. If the current stream
// is not in the list, only the pointer changes.
void CPDFTemplate::ReplaceContentStream(DOCDRV::CStreamObj* stream) {
  for (auto& entry : m_Content) {
    if (entry == m_CurrentStream) {
      entry = stream;
      break;
    }
  }
  m_CurrentStream = stream;
}

// Copy on write: call this before changing a stream, and change the stream it returns. A shared
// one is decoded into a private copy that takes over its list position, while the other owners
// keep the original.
DOCDRV::CStreamObj* CPDFTemplate::OwnContentStream(IObjectWriter& pdf, DOCDRV::CStreamObj* stream) {
  const std::int32_t uses = StreamUseCount(stream);
  if (uses < 2) return stream;
  const auto entry = std::find(m_Content.begin(), m_Content.end(), stream);
  if (entry == m_Content.end()) return stream;
  DOCDRV::CStream buffer(4096);
  StreamDecodeInto(stream, buffer);
  DOCDRV::CStreamObj* own = pdf.NewStreamObject(4096);
  if (!own) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  StreamTakeData(own, buffer);
  // This owner gives up its use only after the copy has succeeded, so running out of memory leaves
  // list and count as they were.
  SetStreamUseCount(stream, uses - 1);
  *entry = own;
  if (m_CurrentStream == stream) m_CurrentStream = own;
  return own;
}

// Gives up one use and deletes the stream with the last one. The pointer can be dangling
// afterwards, so callers remove it from the list.
void CPDFTemplate::ReleaseStream(IObjectWriter& pdf, DOCDRV::CStreamObj* stream) {
  const std::int32_t count = StreamUseCount(stream);
  if (count > 1) {
    SetStreamUseCount(stream, count - 1);
    return;
  }
  SetStreamUseCount(stream, 0);
  pdf.DeleteStreamObject(stream);
}

// Empties the content. With keepOne there is an empty stream to draw into afterwards, unless
// memory runs out; without it, list and current stream are both empty.
std::int32_t CPDFTemplate::ClearContent(IObjectWriter& pdf, std::uint32_t growStep, bool keepOne) {
  std::int32_t result = 0;
  if (keepOne && !m_Content.empty()) {
    DOCDRV::CStreamObj* last = m_Content.back();
    for (std::size_t i = 0; i + 1 < m_Content.size(); ++i) ReleaseStream(pdf, m_Content[i]);
    m_Content.assign(1, last);
    if (StreamUseCount(last) < 2) {
      last->FreeBuffer();
      m_CurrentStream = last;
    } else {
      // Other owners still need the data of the last stream, so it is let go rather than emptied
      // and a fresh one takes its place.
      SetStreamUseCount(last, StreamUseCount(last) - 1);
      m_Content.clear();
      result = NewContentStream(pdf, growStep);
    }
  } else if (keepOne) {
    result = NewContentStream(pdf, growStep);
  } else {
    for (DOCDRV::CStreamObj* stream : m_Content) ReleaseStream(pdf, stream);
    m_Content.clear();
    m_CurrentStream = nullptr;
  }
  ClearFlags(kTplObjectFlags);
  ForgetRecordedContent();
  return result;
}

// Cuts the list back to its first entries and makes the given stream current. If that stream was
// cut off, the last remaining one is used; a null argument leaves no current stream.
void CPDFTemplate::DropContentFrom(IObjectWriter& pdf, std::size_t first, DOCDRV::CStreamObj* current) {
  if (first >= m_Content.size()) return;
  for (std::size_t i = first; i < m_Content.size(); ++i) ReleaseStream(pdf, m_Content[i]);
  m_Content.resize(first);
  // The pointer is only compared, never followed, since the loop above may have deleted its
  // stream.
  const bool stays = !current || std::find(m_Content.begin(), m_Content.end(), current) != m_Content.end();
  m_CurrentStream = stays ? current : m_Content.empty() ? nullptr : m_Content.back();
}

std::uint64_t CPDFTemplate::GetContentSize() const {
  std::uint64_t size = 0;
  for (const DOCDRV::CStreamObj* stream : m_Content) size += const_cast<DOCDRV::CStreamObj*>(stream)->GetSize();
  return size;
}

// Joins neighbouring streams into runs, keeping their order because the drawing operators depend
// on it. Each run collects decoded data in buffer and ends up compressed in the place of its first
// stream; kept becomes the new list.
void CPDFTemplate::MergeContentStreams(IObjectWriter& pdf, std::int32_t level) {
  if (m_Content.size() < 2) return;
  DOCDRV::CStream buffer(4096);
  std::vector<DOCDRV::CStreamObj*> kept;
  kept.reserve(m_Content.size());
  std::size_t runFirst = SIZE_MAX;  // index in kept of the run's first stream

  // Stores the collected data in the run's first stream and closes the run. Callers check that the
  // buffer holds data first.
  auto finishRun = [&]() {
    if (runFirst == SIZE_MAX) return;
    DOCDRV::CStreamObj* first = kept[runFirst];
    if (StreamUseCount(first) > 1) {
      // The first stream is shared: the joined data goes into a new one.
      SetStreamUseCount(first, StreamUseCount(first) - 1);
      DOCDRV::CStreamObj* fresh = pdf.NewStreamObject(4096);
      if (!fresh) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
      if (first == m_CurrentStream) m_CurrentStream = fresh;
      kept[runFirst] = first = fresh;
    }
    StreamTakeData(first, buffer);
    const std::int32_t result = first->Compress(level, true);
    if (result < 0) throw DOCDRV::CDrvException(result);
    runFirst = SIZE_MAX;
  };

  for (DOCDRV::CStreamObj* stream : m_Content) {
    // Data that cannot be decoded stays a stream of its own, in its place.
    if (StreamIsOpaque(stream)) {
      // The run must close before the opaque stream is appended, or later data would move in front
      // of it. A run without any data is just forgotten.
      if (buffer.GetSize() > 0) finishRun();
      else runFirst = SIZE_MAX;
      kept.push_back(stream);
      continue;
    }
    // The size limit applies only while no run is open: a stream of 70000 bytes stays alone at the
    // start, but is joined if it follows a stream of 40000 bytes.
    if (runFirst == SIZE_MAX && stream->GetSize() > kMergeSingleLimit) {
      kept.push_back(stream);
      continue;
    }
    if (runFirst == SIZE_MAX) {
      StreamDecodeInto(stream, buffer);
      kept.push_back(stream);
      runFirst = kept.size() - 1;
    } else {
      StreamDecodeJoined(stream, buffer);
      // The data now lives in the buffer, so an unshared stream is emptied, though not deleted
      // here.
      if (StreamUseCount(stream) <= 1) {
        stream->FreeBuffer();
        SetStreamUseCount(stream, 0);
      }
      // The joined stream leaves the list, so the current pointer has to move to the stream that
      // receives its data.
      if (stream == m_CurrentStream) m_CurrentStream = kept[runFirst];
    }
    // Bounds the memory a run needs: once past 1048575 bytes it is closed, and the next stream can
    // start another.
    if (buffer.GetSize() > kMergeBufferLimit) finishRun();
  }
  if (buffer.GetSize() > 0) finishRun();
  else runFirst = SIZE_MAX;
  m_Content.swap(kept);
}

// Also rebuilds the list without its empty streams, so it has to run before anything writes
// references to the content.
std::int32_t CPDFTemplate::NumberContentStreams(std::int32_t next, bool mark, bool numberPass) {
  std::vector<DOCDRV::CStreamObj*> kept;
  kept.reserve(m_Content.size());
  for (DOCDRV::CStreamObj* stream : m_Content) {
    if (stream->GetSize() == 0) continue;  // stays in the document's list
    next = stream->AssignObjNumbers(next, mark, numberPass);
    kept.push_back(stream);
  }
  m_Content.swap(kept);
  return next;
}

void CPDFTemplate::ReleaseContentList() noexcept {
  m_Content.clear();
  m_CurrentStream = nullptr;
}

// ---------------------------------------------------------------- resources

void CPDFTemplate::AddResource(DOCDRV::CBaseResource* resource) {
  const std::int32_t result = m_Resources.AddResource(resource);
  if (result < 0) throw DOCDRV::CDrvException(result);
  // Marked only after the list has accepted it; the numbering of resources covers those in use.
  resource->SetUsed();
}

void CPDFTemplate::ClearResources() {
  m_Resources.Clear();
  // Reset works on the base object's state, so the type code is saved and put back; numbering and
  // box selection depend on it.
  const std::int32_t type = GetTypeCode();
  Reset(true);
  SetTypeCode(type);
}

namespace {
// Searches the aliases as well as the resource's own name and does not require the resource to be
// in use. The name includes its leading slash.
DOCDRV::CBaseResource* FindColorSpaceNamed(const CPDFResources& resources, const char* name) {
  for (CPDFResGroup* group = resources.FindNextOfType(nullptr, 26); group;
       group = resources.FindNextOfType(group, 26))
    if (FindNameInList(group, name)) return group->Resource;
  return nullptr;
}
} // namespace

DOCDRV::CBaseResource* CPDFTemplate::FindDefaultRGB() const { return FindColorSpaceNamed(m_Resources, "/DefaultRGB"); }
DOCDRV::CBaseResource* CPDFTemplate::FindDefaultCMYK() const {
  return FindColorSpaceNamed(m_Resources, "/DefaultCMYK");
}

// ---------------------------------------------------------------- numbering

std::int32_t CPDFTemplate::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Unused templates get no number, and neither they nor what they refer to are reached from here.
  if (IsNumbered() || !IsUsed() || IsLoading()) return next;
  SetLoading();  // visiting mark: a template that contains itself is entered once
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The objects it depends on follow in the numbering pass only. Type 79 stops at its own number.
  if (numberPass && GetTypeCode() != 79) {
    next = m_Resources.NumberResources(next, mark, numberPass);
    if (m_Metadata) next = m_Metadata->AssignObjNumbers(next, mark, numberPass);
    if (m_OC) next = m_OC->AssignObjNumbers(next, mark, numberPass);
    if (m_Group) next = m_Group->AssignObjNumbers(next, mark, numberPass);
    if (m_Measure) next = m_Measure->AssignObjNumbers(next, mark, numberPass);
    for (DOCDRV::CBaseObject* file : m_AssociatedFiles) next = file->AssignObjNumbers(next, mark, numberPass);
  }
  ClearLoading();
  return next;
}

void CPDFTemplate::AddAssociatedFile(DOCDRV::CBaseObject* fileSpec) {
  if (std::find(m_AssociatedFiles.begin(), m_AssociatedFiles.end(), fileSpec) != m_AssociatedFiles.end()) return;
  m_AssociatedFiles.push_back(fileSpec);
}

// ---------------------------------------------------------------- annotations

std::int32_t CPDFTemplate::AddAnnot(CPDFBaseAnnot* annot) {
  // An annotation is listed once. Adding it again returns 0, otherwise the result is the new
  // count, which is the 1-based position.
  if (std::find(m_Annots.begin(), m_Annots.end(), annot) != m_Annots.end()) return 0;
  // A trap-network annotation marks the page.
  if (annot->Type == atTrapNet) SetFlags(0x4);
  m_Annots.push_back(annot);
  return static_cast<std::int32_t>(m_Annots.size());
}

void CPDFTemplate::RemoveAnnot(const CPDFBaseAnnot* annot) noexcept {
  // Takes the pointer out of the list without deleting the annotation; the others keep their
  // order.
  m_Annots.erase(std::remove(m_Annots.begin(), m_Annots.end(), annot), m_Annots.end());
}

void CPDFTemplate::SortAnnots() {
  if (m_Annots.size() < 2) return;
  // Equal keys keep the order this quicksort (middle pivot taken once,
  // swaps from both ends) gives them, not their old order: it decides the
  // tab order of widgets that share a key, the same on every run. The
  // ranges left to sort wait on a list rather than the call stack, so that
  // many annotations cannot exhaust it.
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending{{0, static_cast<std::ptrdiff_t>(m_Annots.size()) - 1}};
  while (!pending.empty()) {
    const auto [lo, hi] = pending.back();
    pending.pop_back();
    // The key is copied because the swaps below can move the pivot annotation. Keys 3, 1, 2 have
    // the middle key 1: 3 and 1 change places, giving 1, 3, 2, and the range of the last two is
    // left to sort.
    const std::int32_t pivot = m_Annots[static_cast<std::size_t>((lo + hi) / 2)]->Index;
    std::ptrdiff_t i = lo, j = hi;
    auto key = [this](std::ptrdiff_t at) { return m_Annots[static_cast<std::size_t>(at)]->Index; };
    for (;;) {
      while (i < hi && key(i) < pivot) ++i;
      while (lo < j && pivot < key(j)) --j;
      if (j < i) break;
      std::swap(m_Annots[static_cast<std::size_t>(i)], m_Annots[static_cast<std::size_t>(j)]);
      ++i;
      --j;
      if (j < i) break;
    }
    // The two parts do not overlap, so the order in which they are taken from the list does not
    // affect the result. Parts of one element are dropped.
    if (lo < j) pending.emplace_back(lo, j);
    if (i < hi) pending.emplace_back(i, hi);
  }
}

// ---------------------------------------------------------------- page

CPDFPage::CPDFPage(std::int32_t handle) : CPDFTemplate(handle) {
  // The base constructor has set up a template that is not in use. A page counts as used from the
  // start.
  SetTypeCode(73);
  SetUsed();
}

CPDFPage::~CPDFPage() {
  delete m_PageID;
  delete m_AA;
}

CPDFActionList& CPDFPage::GetAdditionalActions() {
  // Created on first request, so calling this just to look gives the page an empty action list.
  if (!m_AA) m_AA = new CPDFActionList();
  return *m_AA;
}

void CPDFPage::DropAdditionalActions() noexcept {
  delete m_AA;
  m_AA = nullptr;
}

std::int32_t CPDFPage::CheckBoxLimits() const {
  // Only a negative result stops the caller.
  return 0;
}

void CPDFPage::SetPageID(const char* bytes, std::uint32_t length) {
  if (!bytes || length == 0) {
    delete m_PageID;
    m_PageID = nullptr;
    return;
  }
  if (!m_PageID) m_PageID = new DOCDRV::CString();
  const std::int32_t result = m_PageID->SetValue(bytes, length, DOCDRV::CString::kRawBytes);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

std::int32_t CPDFPage::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Unlike a template, a page is numbered without a test for being in use.
  if (IsNumbered()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!numberPass) return next;
  if (m_Group) next = m_Group->AssignObjNumbers(next, mark, numberPass);
  if (m_Metadata) next = m_Metadata->AssignObjNumbers(next, mark, numberPass);
  if (m_OC) next = m_OC->AssignObjNumbers(next, mark, numberPass);
  next = m_Resources.NumberResources(next, mark, numberPass);
  if (m_SeparationInfo) next = m_SeparationInfo->AssignObjNumbers(next, mark, numberPass);
  if (m_Thumbnail) next = m_Thumbnail->AssignObjNumbers(next, mark, numberPass);
  if (m_Transition) next = m_Transition->AssignObjNumbers(next, mark, numberPass);
  if (m_PresSteps) next = m_PresSteps->AssignObjNumbers(next, mark, numberPass);
  if (m_AA) next = m_AA->AssignObjNumbers(next);
  for (DOCDRV::CBaseObject* file : m_AssociatedFiles) next = file->AssignObjNumbers(next, mark, numberPass);
  for (CPDFViewport* viewport : m_Viewports) next = viewport->AssignObjNumbers(next, mark, numberPass);
  for (CPDFBaseAnnot* annot : m_Annots) next = annot->AssignObjNumbers(next, mark, numberPass);
  // The content streams come last, after everything else the page refers to.
  return NumberContentStreams(next, mark, numberPass);
}

// ---------------------------------------------------------------- pixel size

void CalcPagePixelSize(const CPDFTemplate& page, std::int32_t defScale, float scale, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::uint32_t flags, std::int32_t& width,
                       std::int32_t& height) {
  std::int32_t flagRotation = 0;
  switch (flags & 0x700) {
    case rfRotate90: flagRotation = 90; break;
    case rfRotate180: flagRotation = 180; break;
    case rfRotate270: flagRotation = 270; break;
    default: break;
  }
  std::int32_t pageRotation = page.Rotation();
  if (pageRotation < -270) pageRotation = 0;
  const std::int32_t r = EffectiveRotation(pageRotation, flagRotation);
  // Works on copies, so sorting the corners leaves the page's own boxes unchanged.
  TPDFRect box = page.MediaBox();
  TPDFRect crop;
  if (!(flags & (rfScaleToMediaBox | rfIgnoreCropBox)) && page.GetTypeCode() == 73 &&
      page.GetBox(pbCropBox, crop))
    box = crop;
  float w = 0, h = 0;
  NormaliseBox(box, w, h, r != 0 && r != 180);
  // If either side is below 10, both become 10, so 5 x 800 is treated as 10 x 10. This also keeps
  // the divisions below away from zero.
  if (w < 10 || h < 10) w = h = 10;
  switch (defScale) {
    case psFitWidth:
      width = frameWidth;
      height = RoundHalfAway(static_cast<double>(h) * frameWidth / w);
      break;
    case psFitHeight:
      height = frameHeight;
      width = RoundHalfAway(static_cast<double>(w) * frameHeight / h);
      break;
    case psFitBest: {
      // Tries the full frame width first. A 600 x 800 page in a 300 x 300 frame would be 400 high,
      // which is too much, so the height becomes 300 and the width 600 * 300 / 800 = 225.
      const std::int32_t fitted = RoundHalfAway(static_cast<double>(h) * frameWidth / w);
      if (fitted <= frameHeight) {
        width = frameWidth;
        height = fitted;
      } else {
        height = frameHeight;
        width = RoundHalfAway(static_cast<double>(w) * frameHeight / h);
      }
      break;
    }
    default:
      width = RoundHalfAway(static_cast<double>(scale) * w);
      height = RoundHalfAway(static_cast<double>(scale) * h);
      break;
  }
}

} // namespace Tarvoni
