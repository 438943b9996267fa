// The full form-field record and the form actions: made from engine records
// of every version, their kids, fonts, barcode and signature read through
// the handles they hold, and bad sizes, counts and nesting refused.
#include <cstdint>
#include <cstring>
#include <string>

#include "classes/class_records.h"
#include "classes/records/fields/field_ex_records.h"
#include "record_fixture.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_font_records.h"

namespace field_ex_records_test {

namespace {

using simhost::Object;
using Tarvoni::TPDFFieldEx;

// Engine records stand behind handles: a handle is the address of the
// record the reader copies, in the size the caller asks for.
int gFieldReads = 0, gBarcodeReads = 0, gSigReads = 0;
// This address is only ever compared, never followed. Being other than null, it stands for a
// handle that was given but cannot be read, a different case from having no handle.
const void* gUnreadable = reinterpret_cast<const void*>(std::uintptr_t(0x10));

// The caller's StructSize chooses the version, and only that many bytes are copied. The copy
// overwrites StructSize with the size of the source record, so the caller's value is saved before
// and put back after. Failed reads are counted too, which lets the tests see an attempt that gave
// nothing.
std::int32_t ReadField(const void* field, TPDFFieldEx* record) {
  ++gFieldReads;
  const std::int32_t version = Tarvoni::FieldExVersion(record);
  if (field == gUnreadable || version < 1) return 0;
  const std::int32_t size = record->StructSize;
  std::memcpy(record, field, Tarvoni::FieldExVersionSize(version));
  record->StructSize = size;
  return 1;
}
// There is a single layout here, so any other size is refused. The attempt is counted before the
// checks, as in ReadField.
std::int32_t ReadBarcode(const void* barcode, Tarvoni::TPDFBarcode* record) {
  ++gBarcodeReads;
  if (barcode == gUnreadable || record->StructSize != sizeof(*record)) return 0;
  *record = *static_cast<const Tarvoni::TPDFBarcode*>(barcode);
  return 1;
}
std::int32_t ReadSigDict(const void* signature, Tarvoni::TPDFSigDict* record) {
  ++gSigReads;
  if (signature == gUnreadable || record->StructSize != sizeof(*record)) return 0;
  *record = *static_cast<const Tarvoni::TPDFSigDict*>(signature);
  return 1;
}
// Fonts are the engine's own: the flat fillers on a font object.
const FieldExReaders kReaders = {&ReadField, &ReadBarcode, &ReadSigDict, &Tarvoni::GetFontObj,
                                 &Tarvoni::GetFontInfo};

const std::uint16_t kWideValue[] = {u'W', u'e', u'r', u't', 0};

// The record is returned by value, which is sound because its pointers lead only to string
// literals and a static array. Tests that add kids or handles must keep those alive themselves
// until the object has been made.
TPDFFieldEx FullRecord() {
  TPDFFieldEx r{};
  r.StructSize = sizeof(r);
  r.Deleted = 1;
  r.BBox[0] = 10; r.BBox[1] = 20; r.BBox[2] = 110; r.BBox[3] = 40;
  r.FieldType = 3; r.GroupType = 4; r.Handle = 17;
  r.BackColor = 0xFF; r.BackColorSP = 1; r.BorderColor = 0xFF00; r.BorderColorSP = 2; r.BorderStyle = 5;
  r.BorderWidth = 1.5f; r.CharSpacing = 0.25f;
  r.Checked = 1; r.CheckBoxChar = 6; r.DefState = 1;
  r.DefValueA = "default";
  r.EditFont = "Helvetica";
  r.ExpValCount = 2; r.ExpValueA = "On";
  r.FieldFlags = 0x1000;
  r.FieldFont = "Courier";
  r.FontSize = 11.5;
  r.FieldNameA = "Street";
  r.HighlightMode = 2; r.IsCalcField = 1;
  // Only the UTF-16 form is set for this text, while the names around it have only the other form.
  // Both ways of reading a text are covered by one record.
  r.MapNameW = kWideValue;
  r.MaxLen = 40;
  r.PageNum = 3; r.Rotate = 90; r.TextAlign = 1; r.TextColor = 0xFF0000; r.TextColorSP = 0;
  r.TextScaling = 100.0f;
  r.ToolTipA = "tip"; r.UniqueNameA = "Address.Street";
  r.ValueA = "ignored"; r.ValueW = kWideValue;  // the UTF-16 form wins
  r.WordSpacing = 0.5f; r.PageIndex = 2;
  r.ModDate = "D:20260101";
  r.CaptionPos = 3;
  r.DownCaptionA = "down"; r.DownImage = 7;
  r.RollCaptionA = "roll"; r.RollImage = 8;
  r.UpCaptionA = "up"; r.UpImage = 9;
  r.OC = 0x40000003;
  return r;
}

class FieldExRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniRectZVKClass, &TarvoniFieldExZVKClass, &TarvoniResetFormActionZVKClass,
              &TarvoniSubmitFormActionZVKClass, &TarvoniBarcodeZVKClass, &TarvoniSigDictZVKClass,
              &TarvoniFontZVKClass, &TarvoniFontInfoZVKClass});
    // The counters are globals and outlive a single test, so they start from zero each time.
    gFieldReads = gBarcodeReads = gSigReads = 0;
  }
  // Calls an object method; the exception class it raised, or "" for none.
  std::string CallObject(Object* o, const char* method, std::int32_t index, Object** result) {
    *result = rt.Call<Object*>(o, method, index);
    if (*result) rt.Unlock(*result);
    auto raised = rt.TakeException();
    return raised ? raised->className : "";
  }
};

TEST_F(FieldExRecords, EveryPropertyComesFromTheNewestVersion) {
  const TPDFFieldEx r = FullRecord();
  Object* f = Keep(MakeHostFieldEx(&r, &kReaders));
  ASSERT_NE(f, nullptr);
  // The tables name each property next to the value FullRecord gave it, and each failure message
  // carries the property name, so one mismatch does not hide the others.
  const struct {
    const char* property;
    std::int64_t value;
  } ints[] = {{"Deleted", 1}, {"FieldType", 3}, {"GroupType", 4}, {"Handle", 17}, {"BackColor", 0xFF},
              {"BackColorSP", 1}, {"BorderColor", 0xFF00}, {"BorderColorSP", 2}, {"BorderStyle", 5},
              {"Checked", 1}, {"CheckBoxChar", 6}, {"DefState", 1}, {"ExpValCount", 2},
              {"FieldFlags", 0x1000}, {"HighlightMode", 2}, {"IsCalcField", 1}, {"MaxLen", 40},
              {"KidCount", 0}, {"PageNum", 3}, {"Rotate", 90}, {"TextAlign", 1}, {"TextColor", 0xFF0000},
              {"TextColorSP", 0}, {"PageIndex", 2}, {"CaptionPos", 3}, {"DownImage", 7}, {"RollImage", 8},
              {"UpImage", 9}, {"OC", 0x40000003}};
  for (const auto& i : ints) EXPECT_EQ(Int(f, i.property), i.value) << i.property;
  const struct {
    const char* property;
    double value;
  } reals[] = {{"FontSize", 11.5}, {"BorderWidth", 1.5}, {"CharSpacing", 0.25}, {"TextScaling", 100},
               {"WordSpacing", 0.5}};
  for (const auto& v : reals) EXPECT_EQ(Real(f, v.property), v.value) << v.property;
  const struct {
    const char* property;
    const char* text;
  } texts[] = {{"DefValue", "default"}, {"EditFont", "Helvetica"}, {"ExpValue", "On"},
               {"FieldFont", "Courier"}, {"FieldName", "Street"}, {"MapName", "Wert"}, {"ToolTip", "tip"},
               {"UniqueName", "Address.Street"}, {"Value", "Wert"}, {"ModDate", "D:20260101"},
               {"DownCaption", "down"}, {"RollCaption", "roll"}, {"UpCaption", "up"}};
  for (const auto& t : texts) EXPECT_EQ(Text(f, t.property), t.text) << t.property;
  Object* box = ObjectOf(f, "BBox");
  ASSERT_NE(box, nullptr);
  // BBox was set to 10, 20, 110, 40: Left is the first value and Top the fourth.
  EXPECT_EQ(Real(box, "Left"), 10.0);
  EXPECT_EQ(Real(box, "Top"), 40.0);
  // Read-only: the host refuses a write.
  EXPECT_FALSE(rt.SetProperty(f, "Handle", std::int64_t(5)));
  EXPECT_EQ(Int(f, "Handle"), 17);
}

TEST_F(FieldExRecords, OlderVersionsEndBeforeTheLaterFieldsAndUnknownSizesAreRefused) {
  // Each flag tells whether a version reaches the fields in question. Version 2 adds the barcode
  // handle, 3 the modification date and the caption position, and 4 the captions and OC.
  const struct {
    std::int32_t version;
    bool barcodeHandle, modDate, captions;
  } cases[] = {{1, false, false, false}, {2, true, false, false}, {3, true, true, false}, {4, true, true, true}};
  Tarvoni::TPDFBarcode barcode{};
  barcode.StructSize = sizeof(barcode);
  barcode.Symbology = "QRCode";
  for (const auto& c : cases) {
    TPDFFieldEx r = FullRecord();
    r.IBarcode = &barcode;
    // The memory still holds all fields with values; only the size claims an older version. A
    // reader that went past that version's end would therefore show real values where nil or 0 is
    // expected.
    r.StructSize = static_cast<std::int32_t>(Tarvoni::FieldExVersionSize(c.version));
    Object* f = Keep(MakeHostFieldEx(&r, &kReaders));
    ASSERT_NE(f, nullptr) << c.version;
    EXPECT_EQ(Text(f, "FieldName"), "Street") << c.version;
    EXPECT_EQ(Int(f, "PageIndex"), 2) << c.version;  // the last field of version 1
    EXPECT_EQ(ObjectOf(f, "Barcode") != nullptr, c.barcodeHandle) << c.version;
    EXPECT_EQ(Text(f, "ModDate"), c.modDate ? "D:20260101" : "<nil>") << c.version;
    // The caption position belongs to version 3 together with the date, not to the captions of
    // version 4, hence the modDate flag.
    EXPECT_EQ(Int(f, "CaptionPos"), c.modDate ? 3 : 0) << c.version;
    EXPECT_EQ(Text(f, "UpCaption"), c.captions ? "up" : "<nil>") << c.version;
    EXPECT_EQ(Int(f, "OC"), c.captions ? 0x40000003 : 0) << c.version;
  }
  // A size has to match a version exactly. Sizes that are zero, negative, just below the first
  // version, between two versions or past the newest one all give no object.
  for (std::int64_t size : {std::int64_t(0), std::int64_t(-1), std::int64_t(sizeof(TPDFFieldEx)) + 8,
                            std::int64_t(Tarvoni::FieldExVersionSize(1)) - 4,
                            std::int64_t(Tarvoni::FieldExVersionSize(2)) + 4, std::int64_t(240)}) {
    TPDFFieldEx r = FullRecord();
    r.StructSize = static_cast<std::int32_t>(size);
    EXPECT_EQ(Keep(MakeHostFieldEx(&r, &kReaders)), nullptr) << size;
  }
  EXPECT_EQ(MakeHostFieldEx(nullptr, &kReaders), nullptr);
}

TEST_F(FieldExRecords, KidsAreReadThroughTheirHandles) {
  TPDFFieldEx kid = FullRecord();
  kid.FieldNameA = "Kid";
  // The three entries are a readable kid, one the reader refuses, and an empty slot.
  const void* kids[] = {&kid, gUnreadable, nullptr};
  TPDFFieldEx parent = FullRecord();
  parent.Kids = kids;
  parent.KidCount = 3;
  Object* f = Keep(MakeHostFieldEx(&parent, &kReaders));
  ASSERT_NE(f, nullptr);
  // The count is that of the handles in the record and not of the kids that could be read, so
  // indexes keep their meaning: kid 1 is nil, not missing.
  EXPECT_EQ(Int(f, "KidCount"), 3);
  // Inside the count an unreadable kid gives nil quietly; only an index outside 0 to 2 raises.
  const struct {
    std::int32_t index;
    const char* name;  // nullptr: nil
    const char* exception;
  } cases[] = {{0, "Kid", ""}, {1, nullptr, ""}, {2, nullptr, ""},
               {3, nullptr, "OutOfBoundsException"}, {-1, nullptr, "OutOfBoundsException"}};
  for (const auto& c : cases) {
    Object* k = nullptr;
    EXPECT_EQ(CallObject(f, "Kids", c.index, &k), c.exception) << c.index;
    if (c.name) {
      ASSERT_NE(k, nullptr) << c.index;
      EXPECT_EQ(Text(k, "FieldName"), c.name);
    } else {
      EXPECT_EQ(k, nullptr) << c.index;
    }
  }
  // Close gives the kids back; the count stays and reads give nil.
  rt.Call<void>(f, "Close");
  EXPECT_EQ(Int(f, "KidCount"), 3);
  Object* k = nullptr;
  // Index 0 is still within the count that stayed at 3, so the result is nil without an exception.
  EXPECT_EQ(CallObject(f, "Kids", 0, &k), "");
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(Text(f, "FieldName"), "<nil>");
}

TEST_F(FieldExRecords, AbsurdCountsAndCyclesHoldNoKids) {
  TPDFFieldEx one = FullRecord();
  const void* single[] = {&one};
  // The list holds one entry, so following any of these counts would read memory that is not part
  // of it. The second case is the smallest count above the limit.
  const struct {
    const char* name;
    const void* const* kids;
    std::int32_t count;
  } cases[] = {{"negative count", single, -5},
               {"count far beyond the list", single, kMaxFieldHandles + 1},
               {"count without list", nullptr, 4}};
  for (const auto& c : cases) {
    TPDFFieldEx r = FullRecord();
    r.Kids = c.kids;
    r.KidCount = c.count;
    gFieldReads = 0;
    Object* f = Keep(MakeHostFieldEx(&r, &kReaders));
    ASSERT_NE(f, nullptr) << c.name;
    // No reader call at all shows that the count was turned down before the list was touched.
    EXPECT_EQ(gFieldReads, 0) << c.name;
    Object* k = nullptr;
    // Only the nil result matters here; whether the call also raises is left open.
    CallObject(f, "Kids", 0, &k);
    EXPECT_EQ(k, nullptr) << c.name;
  }
  // A field that is its own kid: the nesting ends, every level answers.
  TPDFFieldEx loop = FullRecord();
  const void* self[] = {&loop};
  loop.Kids = self;
  loop.KidCount = 1;
  gFieldReads = 0;
  Object* f = Keep(MakeHostFieldEx(&loop, &kReaders));
  ASSERT_NE(f, nullptr);
  // The outermost object is made from the record itself and costs no read. Each nested level costs
  // one, so the reads equal the depth limit.
  EXPECT_EQ(gFieldReads, kMaxFieldDepth);
  std::int32_t depth = 0;
  // The walk counts the outermost object as well, which makes one level more than there were
  // reads. With a limit of 2 it would meet 3 objects.
  for (Object* level = f; level; ++depth) {
    Object* next = nullptr;
    CallObject(level, "Kids", 0, &next);
    level = next;
  }
  EXPECT_EQ(depth, kMaxFieldDepth + 1);
}

TEST_F(FieldExRecords, BarcodeAndSignatureAreReadOnceWhenTheObjectIsMade) {
  Tarvoni::TPDFBarcode barcode{};
  barcode.StructSize = sizeof(barcode);
  barcode.CaptionA = "caption";
  barcode.Symbology = "PDF417";
  barcode.Resolution = 300;
  Tarvoni::TPDFSigDict sig{};
  sig.StructSize = sizeof(sig);
  sig.NameA = "Signer";
  sig.Revision = 2;
  TPDFFieldEx r = FullRecord();
  r.IBarcode = &barcode;
  r.ISignature = &sig;
  Object* f = Keep(MakeHostFieldEx(&r, &kReaders));
  Object* b = ObjectOf(f, "Barcode");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(b, "Symbology"), "PDF417");
  EXPECT_EQ(Int(b, "Resolution"), 300);
  // Asking again gives the very same object, and the counter shows that no second read took place.
  EXPECT_EQ(ObjectOf(f, "Barcode"), b);
  EXPECT_EQ(gBarcodeReads, 1);
  Object* s = ObjectOf(f, "Signature");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Text(s, "Name"), "Signer");
  EXPECT_EQ(ObjectOf(f, "Signature"), s);
  EXPECT_EQ(gSigReads, 1);

  // Handles the engine cannot read give nil. Each is read once, while the
  // engine's record is fresh, and never again: later the document may have
  // freed what it named.
  TPDFFieldEx failing = FullRecord();
  failing.IBarcode = gUnreadable;
  failing.ISignature = gUnreadable;
  // The counters still hold the reads of the first object, so they are cleared before the failing
  // one is made.
  gBarcodeReads = gSigReads = 0;
  Object* g = Keep(MakeHostFieldEx(&failing, &kReaders));
  // Asking three times shows that a failed read is remembered as nil and not tried again on each
  // access.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ObjectOf(g, "Barcode"), nullptr);
    EXPECT_EQ(ObjectOf(g, "Signature"), nullptr);
  }
  EXPECT_EQ(gBarcodeReads, 1);
  EXPECT_EQ(gSigReads, 1);
  // Without readers nothing is read.
  Object* h = Keep(MakeHostFieldEx(&r, nullptr));
  EXPECT_EQ(ObjectOf(h, "Barcode"), nullptr);
}

TEST_F(FieldExRecords, FontsComeFromTheEngineFontsTheRecordNames) {
  // This test uses a real document, because the font readers in the table are the engine's own
  // functions and need a real font object behind the handle.
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t handle = pdf.SetFontA("Helvetica", 0, 12, false, 2);
  ASSERT_GE(handle, 0);
  TPDFFieldEx r = FullRecord();
  // The handle from SetFontA is a number. The record wants the font object itself, which the font
  // manager looks up.
  r.IFieldFont = pdf.FontManager().FontAt(handle);
  Object* f = Keep(MakeHostFieldEx(&r, &kReaders));
  Object* info = ObjectOf(f, "IFieldFontInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info, "BaseFont"), "Helvetica");
  EXPECT_EQ(ObjectOf(f, "IFieldFontInfo"), info);  // kept
  Object* font = ObjectOf(f, "IFieldFont");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Text(font, "BaseFont"), "Helvetica");
  EXPECT_EQ(ObjectOf(f, "IEditFont"), nullptr);  // no edit font handle
  EXPECT_EQ(ObjectOf(f, "IEditFontInfo"), nullptr);
  // The objects hold copies: they outlive the engine's font.
  rt.Call<void>(f, "Close");
  ASSERT_EQ(pdf.EndPage(), 0);
}

TEST_F(FieldExRecords, FormActionsHoldTheirFields) {
  TPDFFieldEx a = FullRecord();
  a.FieldNameA = "A";
  // One field can be read and one cannot. Both actions below share this list, and both must answer
  // in the same way.
  const void* fields[] = {&a, gUnreadable};
  Tarvoni::TPDFSubmitFormAction submit{};
  submit.CharSet = "utf-8";
  submit.Fields = fields;
  submit.FieldsCount = 2;
  submit.Flags = 4;
  submit.URL = "https://example.org/form";
  Object* s = Keep(MakeHostSubmitFormAction(&submit, &kReaders));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Int(s, "FieldsCount"), 2);
  EXPECT_EQ(Int(s, "Flags"), 4);
  EXPECT_EQ(Text(s, "CharSet"), "utf-8");
  EXPECT_EQ(Text(s, "URL"), "https://example.org/form");

  Tarvoni::TPDFResetFormAction reset{};
  reset.Fields = fields;
  reset.FieldsCount = 2;
  reset.Include = 1;
  Object* r = Keep(MakeHostResetFormAction(&reset, &kReaders));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Int(r, "Include"), 1);

  // The same checks run on both actions, since each offers Fields and a writable FieldsCount.
  for (Object* action : {s, r}) {
    Object* field = nullptr;
    EXPECT_EQ(CallObject(action, "Fields", 0, &field), "");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Text(field, "FieldName"), "A");
    EXPECT_EQ(CallObject(action, "Fields", 1, &field), "");  // unreadable: nil, no exception
    EXPECT_EQ(field, nullptr);
    // Index 2 equals the count and is the first invalid one; the unreadable field at index 1 was
    // still inside it.
    EXPECT_EQ(CallObject(action, "Fields", 2, &field), "OutOfBoundsException");
    // A higher count reaches no further than the fields held.
    ASSERT_TRUE(rt.SetProperty(action, "FieldsCount", std::int64_t(1000)));
    // Raising the count moves the limit for the exception, so 999 no longer raises. Only two
    // entries are held, however, and the result is nil.
    EXPECT_EQ(CallObject(action, "Fields", 999, &field), "");
    EXPECT_EQ(field, nullptr);
  }
  ASSERT_TRUE(rt.SetProperty(r, "Include", false));
  EXPECT_EQ(Int(r, "Include"), 0);
  ASSERT_TRUE(rt.SetProperty(s, "Flags", std::int64_t(9)));
  EXPECT_EQ(Int(s, "Flags"), 9);
  EXPECT_EQ(StringRoundTrip(s, "URL", "mailto:x@example.org"), "mailto:x@example.org");
  // A character outside ASCII has to survive being written to the property and read back.
  EXPECT_EQ(StringRoundTrip(s, "CharSet", "\u00e9"), "\u00e9");

  // Absurd counts hold nothing and read nothing.
  Tarvoni::TPDFResetFormAction absurd{};
  absurd.Fields = fields;
  // A negative count acts like an empty list: nothing is read, and index 0 is already out of
  // bounds.
  absurd.FieldsCount = -3;
  gFieldReads = 0;
  Object* n = Keep(MakeHostResetFormAction(&absurd, &kReaders));
  EXPECT_EQ(gFieldReads, 0);
  Object* field = nullptr;
  EXPECT_EQ(CallObject(n, "Fields", 0, &field), "OutOfBoundsException");
  EXPECT_EQ(MakeHostSubmitFormAction(nullptr, &kReaders), nullptr);
  EXPECT_EQ(MakeHostResetFormAction(nullptr, &kReaders), nullptr);
}

TEST_F(FieldExRecords, NewObjectsAreEmptyAndConstructorsChangeNothing) {
  for (const char* name : {"TarvoniFieldExZVK", "TarvoniResetFormActionZVK", "TarvoniSubmitFormActionZVK"}) {
    Object* o = Keep(reinterpret_cast<HostObject>(rt.NewInstance(name)));
    ASSERT_NE(o, nullptr) << name;
    Object* element = nullptr;
    // The name is compared as a std::string, since comparing two char pointers would compare
    // addresses. The field object calls its list Kids, the actions call theirs Fields.
    const char* method = std::string(name) == "TarvoniFieldExZVK" ? "Kids" : "Fields";
    // A new object has a count of zero, so even index 0 raises instead of giving nil.
    EXPECT_EQ(CallObject(o, method, 0, &element), "OutOfBoundsException") << name;
  }
}

}  // namespace

}  // namespace field_ex_records_test
