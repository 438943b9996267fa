// The page handle class.
#include <cstddef>
#include <cstdint>

#include "classes/constant_rows.h"
#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "classes/main/main_frame.h"
#include "classes/records/page_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/pdf_template.h"

namespace {

// Gives the host a handle on one page of a document and resolves it afresh each time the page is
// used. PageToHost stores the engine page, its number and the document, and locks the document;
// ReleasePage clears the pointer and releases the document field. The page methods go through
// PageOfHostPage, which looks for the stored pointer among the document's present pages, so a page
// that is gone reaches them as null.
struct PageData {
  std::int32_t Page;
  HostObject PDF;
  Tarvoni::CPDFPage* Handle;
};

// Page boundary boxes.
const ConstantRow kPageConstantRows[] = {
    TARVONI_CONSTANT(Tarvoni::pbArtBox),
    TARVONI_CONSTANT(Tarvoni::pbBleedBox),
    TARVONI_CONSTANT(Tarvoni::pbCropBox),
    TARVONI_CONSTANT(Tarvoni::pbTrimBox),
    TARVONI_CONSTANT(Tarvoni::pbMediaBox),
};
auto gPageConstants = MakeConstantTable(std::array<const char*, 0>{}, kPageConstantRows);

// Declared ahead of its body because the body names TarvoniPageZVKClass, whose definition needs
// the method table and ReleasePage, which itself calls Data.
PageData* Data(HostObject object);

void DoNothing(HostObject) {}

void ReleasePage(HostObject object) {
  PageData* d = Data(object);
  if (!d) return;
  d->Handle = nullptr;
  ReleaseField(d->PDF);
}

HostObject BBoxMethod(HostObject object, std::int32_t type) {
  const Tarvoni::CPDFPage* page = PageOfHostPage(object);
  Tarvoni::TPDFRect box{};
  // A page that no longer resolves and a box the engine does not deliver both end as nil.
  if (!page || !Tarvoni::GetPageBBox(page, type, &box)) return nullptr;
  const float values[4] = {box.x1, box.y1, box.x2, box.y2};
  return RectToHost(values);
}

std::int32_t OrientationMethod(HostObject object) { return Tarvoni::GetPageOrientation(PageOfHostPage(object)); }

void CalcPagePixelSizeMethod(HostObject object, std::uint32_t defScale, float scale, std::uint32_t frameWidth,
                             std::uint32_t frameHeight, std::uint32_t flags, std::uint32_t* width,
                             std::uint32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  // These start at zero so that a caller reads 0 by 0 if the engine writes no size.
  std::int32_t w = 0, h = 0;
  Tarvoni::CalcPagePixelSize(PageOfHostPage(object), static_cast<std::int32_t>(defScale), scale,
                             static_cast<std::int32_t>(frameWidth), static_cast<std::int32_t>(frameHeight), flags, &w,
                             &h);
  if (width) *width = static_cast<std::uint32_t>(w);
  if (height) *height = static_cast<std::uint32_t>(h);
}

OMBRpropertyDefinition gProperties[] = {
    FieldProperty("Page", "Integer", offsetof(PageData, Page), false),
    FieldProperty("PDF", "TarvoniZVK", offsetof(PageData, PDF), false),
    FieldProperty("Handle", "Integer", offsetof(PageData, Handle), false),
};

OMBRmethodDefinition Method(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

OMBRmethodDefinition gMethods[] = {
    RecordConstructorRow(EntryFunction(&DoNothing)),
    Method(EntryFunction(&BBoxMethod), "BBox(type as integer) as TarvoniRectZVK"),
    Method(EntryFunction(&OrientationMethod), "Orientation as integer"),
    Method(EntryFunction(&CalcPagePixelSizeMethod),
           "CalcPagePixelSize(DefScale as UInt32, Scale as single, FrameWidth as UInt32, FrameHeight as UInt32, Flags as UInt32, byref Width as UInt32, byref Height as UInt32)"),
};

}  // namespace

// The lambda runs during static initialisation, which goes top to bottom within a file, so
// gPageConstants has to stay above it.
OMBRclassDefinition TarvoniPageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniPageZVK", sizeof(PageData));
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  d.destructor = EntryFunction(&ReleasePage);
  d.constants = gPageConstants.data();
  d.constantCount = HostWord(gPageConstants.size());
  return d;
}();

namespace {
PageData* Data(HostObject object) { return RecordData<PageData>(object, TarvoniPageZVKClass); }
}  // namespace

HostObject PageToHost(HostObject document, Tarvoni::CPDFPage* page, std::int32_t pageNum) {
  if (!page) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniPageZVK");
  PageData* d = Data(object);
  if (!d) return object;
  d->Handle = page;
  d->PDF = document;
  // The object keeps the document in its PDF field, so it takes its own lock; ReleasePage is the
  // counterpart.
  if (document) host::OMBRLockObject(document);
  d->Page = pageNum;
  return object;
}

Tarvoni::CPDFPage* PageOfHostPage(HostObject object) {
  const PageData* d = Data(object);
  if (!d || !d->Handle || !d->PDF) return nullptr;
  // The page object is trusted only while its document still has it: a
  // page deleted or freed with its document is never followed. Pages
  // moved or renumbered stay the same page, wherever they now are.
  Tarvoni::IPDF* engine = DocumentEngine(d->PDF);
  if (!engine) return nullptr;
  // The stored number may lie beyond the end once pages are deleted, hence the range check before
  // the first lookup.
  const std::int32_t count = Tarvoni::GetPageCount(engine);
  if (d->Page >= 1 && d->Page <= count && Tarvoni::GetPageObject(engine, d->Page) == d->Handle) return d->Handle;
  // The page may have moved, so every other number is tried. A handle made for page 3 still
  // resolves after a page is inserted before it: number 3 now gives another pointer, and the scan
  // finds the handle at 4. The stored Page stays 3, so later calls scan again.
  for (std::int32_t i = 1; i <= count; ++i)
    if (i != d->Page && Tarvoni::GetPageObject(engine, i) == d->Handle) return d->Handle;
  return nullptr;
}

std::vector<ConstantGroup> PageConstantRows() { return {GroupOf(kPageConstantRows)}; }
