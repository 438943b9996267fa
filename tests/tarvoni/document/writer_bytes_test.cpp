// The exact bytes of object framing, key trees and the small dictionaries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_xref.h"
#include "writer_test_util.h"

namespace writer_bytes_test {

using namespace Tarvoni;
using writer_test::Bytes;

namespace {

// Pins the output of the low-level writers to literal bytes, so a changed separator, line end or
// key order fails a test. Most tests set up a CPDF or a single object, write into a memory stream
// and compare the whole stream. Tests that write numbered objects first size the cross-reference
// table with PrepareTable, because writing an object header records its offset there. The key tree
// tests share a fixture that hangs keys on an object and serializes them, and a few tests check
// plain helpers for dates, offset widths and table growth.
TEST(WriterHeader, VersionCodesGiveTheirHeaderText) {
  struct Case {
    std::int32_t code;
    const char* text;
  };
  // The codes are an enumeration and do not rise with the version: 9 gives 1.4 while 10, 11 and 13
  // give 1.3.
  const Case cases[] = {{0, "1.0"}, {4, "1.4"}, {5, "1.5"}, {8, "2.0"}, {9, "1.4"},  {10, "1.3"},
                        {11, "1.3"}, {13, "1.3"}, {14, "1.4"}, {15, "1.6"}, {17, "1.7"}, {22, "1.7"}};
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.code;
    DOCDRV::CStream out(256);
    pdf.WriteHeader(out);
    pdf.WriteHeader(out);  // written once per document
    const std::string expected = std::string("%PDF-") + c.text + "\r%\xE2\xE3\xCF\xD3\r\n";
    EXPECT_EQ(Bytes(out), expected) << "code " << c.code;
  }
  // This is a separate mapping from the header text: codes 11 and 13 count as 140 here although
  // their header says 1.3, so one cannot be derived from the other.
  EXPECT_EQ(PDFVersionNumber(11), 140);
  EXPECT_EQ(PDFVersionNumber(13), 140);
  EXPECT_EQ(PDFVersionNumber(12), 130);
}

TEST(WriterFraming, ObjectHeaderRecordsItsOffset) {
  CPDF pdf;
  writer_test::PrepareTable(pdf, 20);
  DOCDRV::CStream out(256);
  // Three bytes in front make the first offset 3 instead of 0, which an entry never set could also
  // show.
  PutText(out, "abc");
  pdf.WriteObjHeader(out, 12, 0);
  WriteDictEnd(out);
  pdf.WriteObjNumber(out, 13, 0);
  WriteObjEnd(out);
  EXPECT_EQ(Bytes(out), "abc12 0 obj\r<<>>\rendobj\r13 0 obj\r\rendobj\r");
  EXPECT_EQ(pdf.Doc().XRef->Offset(12), 3u);
  // The first object takes 21 bytes: 9 for its number line, 2 for the opening marks and 10 for the
  // closing marks with endobj, so the next starts at 3 + 21 = 24. WriteObjHeader opens a
  // dictionary, WriteObjNumber does not.
  EXPECT_EQ(pdf.Doc().XRef->Offset(13), 24u);
}

TEST(WriterFraming, ImportedStreamsEndLikeEveryOtherStream) {
  CPDF pdf;
  writer_test::PrepareTable(pdf, 20);
  CPDFImportedObject stream(DOCDRV::otUnknownObj, CPDFImportedObject::kStream);
  stream.Data() = {'d', 'a', 't', 'a'};
  stream.SetObjNum(7);
  stream.SetUsed();
  DOCDRV::CStream out(256);
  stream.WriteObject(pdf, out);
  // Length counts the four data bytes only; the line feed before endstream belongs to the framing.
  EXPECT_EQ(Bytes(out), "7 0 obj\r<</Length 4>>stream\r\ndata\nendstream\r\nendobj\r");
}

TEST(WriterFraming, NumberOutsideTheTableIsRefused) {
  CPDF pdf;
  writer_test::PrepareTable(pdf, 5);
  DOCDRV::CStream out(256);
  try {
    // Numbers start at 0, so in a table prepared for 5 the number 5 is the first one refused.
    pdf.WriteObjHeader(out, 5, 0);
    FAIL() << "no exception";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFF3Cu);
  }
}

// ---------------------------------------------------------------- key trees

struct KeyTreeFixture {
  CPDF pdf;
  // Bound to the store inside pdf, so pdf has to stay declared before it: members are constructed
  // in the order of declaration.
  CPDFKeyStore& keys;
  DOCDRV::CBaseObject object{113};
  DOCDRV::CBaseObject used{113};
  DOCDRV::CBaseObject unused{113};
  KeyTreeFixture() : keys(pdf.Doc().Keys) {
    writer_test::PrepareTable(pdf);
    used.SetObjNum(5);
    unused.SetObjNum(6);
    // With the used mark cleared, a reference to this object is written as null instead of 6 0 R.
    unused.ClearUsed();
  }
  // Returns only the keys attached to object, without number or framing. An exception from the
  // writer passes through to the test, which the limit tests rely on.
  std::string Write() {
    DOCDRV::CStream out(256);
    pdf.WriteExtraKeys(&object, out, 1);
    return Bytes(out);
  }
};

TEST(WriterKeyTree, ValuesAreWrittenWithTheirSeparators) {
  KeyTreeFixture f;
  f.keys.AddInteger(&f.object, nullptr, "/A", 1);
  f.keys.AddReal(&f.object, nullptr, "B", 2.5f);
  f.keys.AddBool(&f.object, nullptr, "C", true);
  f.keys.AddName(&f.object, nullptr, "N", "Foo Bar");
  f.keys.AddString(&f.object, nullptr, "S", "a(b)\\", 5);
  f.keys.AddNull(&f.object, nullptr, "Z");
  f.keys.AddRef(&f.object, nullptr, "R", &f.used);
  f.keys.AddRef(&f.object, nullptr, "U", &f.unused);
  // A null target under a dictionary key drops the whole entry, so Gone is missing from the
  // output, while the unused object above keeps its key with the value null.
  f.keys.AddRef(&f.object, nullptr, "Gone", nullptr);
  // A packed run writes its numbers with blanks between them but no brackets; those come from an
  // array node around it.
  const float reals[] = {1, 2.5f, 3};
  f.keys.AddReals(&f.object, nullptr, "M", reals, 3);
  const std::int32_t ints[] = {4, 5};
  f.keys.AddInts(&f.object, nullptr, "I", ints, 2);
  EXPECT_EQ(f.Write(), "/A 1/B 2.5/C true/N/Foo#20Bar/S(a\\(b\\)\\\\)/Z null/R 5 0 R/U null/M 1 2.5 3/I 4 5");
}

// Keys are written whole, however long, with every byte outside the
// regular characters escaped.
TEST(WriterKeyTree, LongAndEscapedKeysAreWrittenWhole) {
  KeyTreeFixture f;
  const std::string longKey(400, 'k');
  f.keys.AddInteger(&f.object, nullptr, longKey.c_str(), 1);
  // The # is the escape mark itself and must become #23: left plain, it would form #bb with the
  // letters after it and be read as one encoded byte.
  const std::string spaced = std::string(200, 'a') + " (x)#" + std::string(200, 'b');
  f.keys.AddInteger(&f.object, nullptr, spaced.c_str(), 2);
  EXPECT_EQ(f.Write(), "/" + longKey + " 1/" + std::string(200, 'a') + "#20#28x#29#23" + std::string(200, 'b') + " 2");
}

TEST(WriterKeyTree, ContainersClearTheSeparator) {
  KeyTreeFixture f;
  CPDFParsedObj* array = f.keys.AddArray(&f.object, nullptr, "K");
  f.keys.AddInteger(nullptr, array, nullptr, 1);
  f.keys.AddInteger(nullptr, array, nullptr, 2);
  f.keys.AddName(nullptr, array, nullptr, "X");
  f.keys.AddString(nullptr, array, nullptr, "s", 1);
  f.keys.AddNull(nullptr, array, nullptr);
  f.keys.AddBool(nullptr, array, nullptr, true);
  // Inside an array a null target is written as null, unlike under a dictionary key, so the
  // elements after it keep their positions.
  f.keys.AddRef(nullptr, array, nullptr, nullptr);
  CPDFParsedObj* dict = f.keys.AddDict(&f.object, nullptr, "D");
  f.keys.AddInteger(nullptr, dict, "A", 1);
  CPDFParsedObj* inner = f.keys.AddArray(nullptr, dict, "E");
  f.keys.AddReal(nullptr, inner, nullptr, 0.5f);
  f.keys.AddReal(nullptr, inner, nullptr, -0.25f);
  // A blank stands only where two tokens would run together: 1 and 2 need one, /X and (s) start
  // with their own delimiter, and null follows the closing parenthesis directly. Reals below one
  // lose their leading zero.
  EXPECT_EQ(f.Write(), "/K[1 2/X(s)null true null]/D<</A 1/E[.5 -.25]>>");
}

TEST(WriterKeyTree, LongArraysFailOnlyUnderThePDFALimits) {
  for (std::int32_t version : {pvPDF_1_7, pvPDFA_2b}) {
    KeyTreeFixture f;
    f.pdf.Doc().Version = version;
    CPDFParsedObj* array = f.keys.AddArray(&f.object, nullptr, "Big");
    for (int i = 0; i < 8192; ++i) f.keys.AddInteger(nullptr, array, nullptr, 0);
    if (version == pvPDFA_2b) {
      try {
        f.Write();
        FAIL() << "no exception";
      } catch (const DOCDRV::CDrvException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFE29u);
      }
    } else {
      // The key /Big takes 4 bytes, the brackets 2, and 8192 digits with 8191 blanks between them
      // 16383, which makes 16389.
      EXPECT_EQ(f.Write().size(), 4u + 1 + 8192 * 2 - 1 + 1);
    }
  }
}

// A run of numbers packed into one node is as many array elements as it
// holds: an array of runs is measured by its numbers against the limit.
TEST(WriterKeyTree, PackedNumberRunsCountByTheirNumbers) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> runs;  // lengths of integer runs; 0 stands for a single real
    bool fails;
  };
  // Counted by nodes, these arrays would have one or two elements and all would pass. Counted by
  // numbers, 8191 is the largest that passes: 8191 and a single real make 8192 and fail, as do
  // 4096 + 4096.
  const Case cases[] = {
      {"one run of 8191 integers", {8191}, false},
      {"one run of 8192 integers", {8192}, true},
      {"a run of 8191 and one more value", {8191, 0}, true},
      {"two runs of 4096", {4096, 4096}, true},
      {"9000 numbers as two runs", {4500, 4500}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTreeFixture f;
    f.pdf.Doc().Version = pvPDFA_2b;
    CPDFParsedObj* array = f.keys.AddArray(&f.object, nullptr, "Big");
    for (const std::uint32_t length : c.runs) {
      if (length == 0) {
        f.keys.AddReal(nullptr, array, nullptr, 0.5f);
        continue;
      }
      const std::vector<std::int32_t> ints(length, 7);
      f.keys.AddInts(nullptr, array, nullptr, ints.data(), length);
    }
    try {
      f.Write();
      // Reached only when nothing was thrown, so it reports a case that should have failed; the
      // handler below reports the opposite.
      EXPECT_FALSE(c.fails) << "no exception";
    } catch (const DOCDRV::CDrvException& e) {
      EXPECT_TRUE(c.fails);
      EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFE29u);
    }
  }
  // Real runs count the same way.
  KeyTreeFixture f;
  f.pdf.Doc().Version = pvPDFA_2005;
  const std::vector<float> reals(8192, 0.25f);
  CPDFParsedObj* array = f.keys.AddArray(&f.object, nullptr, "Big");
  f.keys.AddReals(nullptr, array, nullptr, reals.data(), 8192);
  EXPECT_THROW(f.Write(), DOCDRV::CDrvException);
}

TEST(WriterDispatcher, GenericObjectIsFramedWithoutDictionaryMarks) {
  KeyTreeFixture f;
  DOCDRV::CBaseObject generic(113);
  generic.SetObjNum(7);
  // Without a key the dictionary is the object's whole value and brings its own marks, so the
  // frame must not add a second pair.
  CPDFParsedObj* dict = f.keys.AddDict(&generic, nullptr, nullptr);
  f.keys.AddInteger(nullptr, dict, "A", 1);
  f.keys.AddRef(nullptr, dict, "Next", &f.used);
  DOCDRV::CStream out(256);
  f.pdf.WriteObject(out, &generic);
  // The referenced object follows after the first one is closed, never nested in it. Object 5 has
  // no keys, so its body is null.
  EXPECT_EQ(Bytes(out), "7 0 obj\r<</A 1/Next 5 0 R>>\rendobj\r5 0 obj\rnull\rendobj\r");
  // Written once, also when reached again.
  f.pdf.WriteObject(out, &generic);
  f.pdf.WriteObject(out, &f.used);
  EXPECT_EQ(Bytes(out), "7 0 obj\r<</A 1/Next 5 0 R>>\rendobj\r5 0 obj\rnull\rendobj\r");
}

TEST(WriterDispatcher, ObjectsWithoutWriterStillWriteWhatTheyReferTo) {
  KeyTreeFixture f;
  // This object gets no number and leaves no bytes of its own; the output holds only the target
  // reached through its key.
  DOCDRV::CBaseObject field(47);
  DOCDRV::CBaseObject target(113);
  target.SetObjNum(9);
  f.keys.AddRef(&field, nullptr, "P", &target);
  DOCDRV::CStream out(256);
  f.pdf.WriteObject(out, &field);
  EXPECT_EQ(Bytes(out), "9 0 obj\rnull\rendobj\r");
}

// ------------------------------------------------------- viewer preferences

TEST(WriterCatalog, ViewerPreferencesFollowTheirFlags) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t add;
    const char* expected;
  };
  // Keys come out in a fixed order whatever flags are combined, and the second value selects what
  // a flag writes: the direction is R2L unless avDirectionL2R is given. A view area without a box
  // still leaves an empty dictionary, and with crop and trim box both set the crop box is written.
  const Case cases[] = {
      {vpHideToolBar | vpHideMenuBar, 0, "/ViewerPreferences<</HideToolbar true/HideMenubar true>>"},
      {vpDisplayDocTitle | vpFitWindow, 0, "/ViewerPreferences<</FitWindow true/DisplayDocTitle true>>"},
      {vpNonFullScrPageMode, avNonFullScrUseThumbs, "/ViewerPreferences<</NonFullScreenPageMode/UseThumbs>>"},
      {vpDirection, 0, "/ViewerPreferences<</Direction/R2L>>"},
      {vpDirection, avDirectionL2R, "/ViewerPreferences<</Direction/L2R>>"},
      {vpViewArea, 0, "/ViewerPreferences<<>>"},
      {vpViewArea | vpPrintClip, avViewPrintCropBox | avViewPrintTrimBox,
       "/ViewerPreferences<</ViewArea/CropBox/PrintClip/CropBox>>"},
  };
  for (const Case& c : cases) {
    CPDFCatalog catalog;
    catalog.SetViewerPreferences(c.flags, c.add);
    DOCDRV::CStream out(256);
    catalog.PrintSettings()->Write(out);
    EXPECT_EQ(Bytes(out), c.expected) << c.flags;
  }
}

TEST(WriterCatalog, PrintSettingsAndAccumulatedFlags) {
  CPDFCatalog catalog;
  catalog.SetViewerPreferences(vpHideToolBar, 0);
  // Adds to the flags of the call before, so both entries appear in the output.
  catalog.SetViewerPreferences(vpHideMenuBar, 0);
  const std::int32_t ranges[] = {1, 3, 5, 5};
  // The last argument counts pairs, not numbers: 2 covers the four values 1 3 and 5 5.
  catalog.SetPrintSettings(dpmFlipLongEdge, 1, 2, 1, ranges, 2);
  DOCDRV::CStream out(256);
  catalog.PrintSettings()->Write(out);
  EXPECT_EQ(Bytes(out),
            "/ViewerPreferences<</HideToolbar true/HideMenubar true/Duplex/DuplexFlipLongEdge/NumCopies 2"
            "/PickTrayByPDFSize true/PrintPageRange[1 3 5 5]/PrintScaling/None>>");
  // Six copies and nothing else set: no dictionary at all.
  catalog.SetViewerPreferences(0, 0);
  catalog.SetPrintSettings(dpmNone, -1, 6, 0, nullptr, 0);
  DOCDRV::CStream empty(256);
  catalog.PrintSettings()->Write(empty);
  EXPECT_EQ(Bytes(empty), "");
}

// --------------------------------------------------------------- ExtGStates

TEST(WriterExtGState, DictionaryKeysInTheirOrder) {
  CPDF pdf;
  writer_test::PrepareTable(pdf);
  struct Case {
    void (*set)(CPDFExtGState&);
    const char* body;
  };
  // The bodies follow the writer's key order, not the order of assignment: LC comes before LW
  // although the width is set first. Fields left alone are not written. Zero does not mean the
  // same for each field: a line width of 0 is written, a miter limit of 0 is left out.
  const Case cases[] = {
      {[](CPDFExtGState& g) { g.FillAlpha = 0.5f; }, "/Type/ExtGState/ca .5"},
      {[](CPDFExtGState& g) { g.StrokeAlpha = 1; g.FillAlpha = 0.25f; g.BlendMode = bmMultiply; },
       "/Type/ExtGState/BM/Multiply/CA 1/ca .25"},
      {[](CPDFExtGState& g) { g.LineWidth = 0; g.MiterLimit = 0; g.LineCap = 1; },
       "/Type/ExtGState/LC 1/LW 0"},
      {[](CPDFExtGState& g) { g.HasDash = true; g.DashArray = {3, 2}; g.DashPhase = 1; },
       "/Type/ExtGState/D[[3 2 ]1]"},
      {[](CPDFExtGState& g) { g.OverPrintMode = 1; g.OverPrintStroke = 1; g.OverPrintFill = 0; g.RenderingIntent = 1; },
       "/Type/ExtGState/OPM 1/OP true/op false/RI/Perceptual"},
      {[](CPDFExtGState& g) { g.AlphaIsShape = 1; g.AutoStrokeAdjust = 0; g.SoftMaskNone = true; g.TextKnockout = 1; },
       "/Type/ExtGState/AIS true/SA false/SMask/None/TK true"},
      {[](CPDFExtGState& g) { g.Transfer = {TFuncOrName{"Identity", nullptr}}; g.BlackPointComp = 2; },
       "/Type/ExtGState/TR/Identity/UseBlackPTComp/Default"},
  };
  std::int32_t number = 10;
  for (const Case& c : cases) {
    CPDFExtGState gstate;
    gstate.SetObjNum(number);
    c.set(gstate);
    DOCDRV::CStream out(256);
    gstate.WriteObject(pdf, out);
    EXPECT_EQ(Bytes(out), std::to_string(number) + " 0 obj\r<<" + c.body + ">>\rendobj\r");
    ++number;
  }
}

TEST(WriterExtGState, TransparencyAndEmptiness) {
  TPDFExtGState params;
  CPDF::InitExtGState(params);
  CPDFExtGState empty;
  empty.SetFromParams(params);
  EXPECT_TRUE(empty.GetUserFlags() & kExtGStateEmpty);
  EXPECT_FALSE(empty.NeedsTransparency());

  // Full opacity and normal blending set explicitly are values like others, so the state is no
  // longer empty, yet it still needs no transparency.
  params.FillAlpha = 1.0f;
  params.BlendMode = bmNormal;
  CPDFExtGState opaque;
  opaque.SetFromParams(params);
  EXPECT_FALSE(opaque.GetUserFlags() & kExtGStateEmpty);
  EXPECT_FALSE(opaque.NeedsTransparency());

  // The fill alpha and blend mode set above stay in params, so the stroke alpha alone makes the
  // difference from opaque.
  params.StrokeAlpha = 0.5f;
  CPDFExtGState translucent;
  translucent.SetFromParams(params);
  EXPECT_TRUE(translucent.NeedsTransparency());
  EXPECT_TRUE(translucent.EqualsParams(params));
  EXPECT_FALSE(opaque.EqualsParams(params));
  EXPECT_FALSE(translucent.IsEqual(opaque));
  CPDFExtGState twin;
  twin.SetFromParams(params);
  EXPECT_TRUE(twin.IsEqual(translucent));
}

TEST(WriterExtGState, EqualParametersShareOneExtGState) {
  CPDF pdf;
  TPDFExtGState params;
  CPDF::InitExtGState(params);
  params.FillAlpha = 0.5f;
  CPDFExtGState* a = pdf.FindOrCreateExtGState(params);
  CPDFExtGState* b = pdf.FindOrCreateExtGState(params);
  params.FillAlpha = 0.25f;
  CPDFExtGState* c = pdf.FindOrCreateExtGState(params);
  // The same pointer is expected, not just equal content: the second call finds the first state
  // instead of making a twin.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  ASSERT_NE(a->GetOwnName(), nullptr);
  // The name includes its slash: /GS and eight more characters.
  EXPECT_EQ(std::strlen(a->GetOwnName()), 11u);
  EXPECT_EQ(std::strncmp(a->GetOwnName(), "/GS", 3), 0);
}

// ----------------------------------------------------------------- dates

TEST(WriterDates, OffsetsAreWrittenAsHoursAndMinutes) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  // Months count from 0, so 11 is December and prints as 12.
  time.tm_mon = 11;
  time.tm_mday = 12;
  time.tm_hour = 8;
  time.tm_min = 5;
  time.tm_sec = 9;
  struct Case {
    std::int32_t offset;
    const char* text;
  };
  // Offsets are in seconds, and the clock time is printed as given, not shifted by them: 19800
  // gives +05'30' behind the same 080509. Zero gives Z, and an offset under an hour keeps 00 for
  // its hours.
  const Case cases[] = {{0, "D:20261212080509Z"},
                        {5 * 3600 + 30 * 60, "D:20261212080509+05'30'"},
                        {-8 * 3600, "D:20261212080509-08'00'"},
                        {30 * 60, "D:20261212080509+00'30'"}};
  for (const Case& c : cases) {
    char buffer[64];
    const std::uint32_t length = FormatPDFDate(buffer, time, c.offset);
    EXPECT_EQ(std::string(buffer, length), c.text);
  }
}

TEST(WriterXML, TextIsEscapedUTF8) {
  CPDF pdf;
  DOCDRV::CStream out(256);
  DOCDRV::CString ansi;
  ansi.SetValue("a<b>&\"c'\x01\xE9", 10, DOCDRV::CString::kWinAnsi);
  pdf.WriteXMLText(out, "<t>", 3, ansi);
  DOCDRV::CString wide;
  const std::uint16_t units[] = {0x20AC, '&', 0};
  wide.SetUnicode(units, 2);
  pdf.WriteXMLText(out, "|", 1, wide);
  // The leading tag and bar are written unescaped, only the values are escaped. The control byte 1
  // comes out as a blank, and the single byte E9 becomes the two bytes C3 A9.
  EXPECT_EQ(Bytes(out), "<t>a&lt;b&gt;&amp;&quot;c&apos; \xC3\xA9|\xE2\x82\xAC&amp;");
  EXPECT_EQ(std::string(ansi.Bytes(), ansi.Length()), "a<b>&\"c' \xE9");  // the blank is the value's own
}

// ------------------------------------------------------ cross-reference

TEST(WriterXRef, OffsetWidthFollowsTheLargestOffset) {
  EXPECT_EQ(CPDFXRef::OffsetWidth(255), 1u);
  EXPECT_EQ(CPDFXRef::OffsetWidth(256), 2u);
  EXPECT_EQ(CPDFXRef::OffsetWidth(65535), 2u);
  EXPECT_EQ(CPDFXRef::OffsetWidth(65536), 3u);
  EXPECT_EQ(CPDFXRef::OffsetWidth(0xFFFFFFu), 3u);
  EXPECT_EQ(CPDFXRef::OffsetWidth(0x1000000u), 4u);
  // This offset no longer fits 32 bits, so the width must be computed on a 64-bit value.
  EXPECT_EQ(CPDFXRef::OffsetWidth(0x100000000ull), 5u);
}

TEST(WriterXRef, ClassicEntriesAreTwentyBytes) {
  CPDFXRef xref;
  xref.Grow(3, 1);
  xref.SetOffset(1, 15);
  xref.SetOffset(2, 1234567);
  DOCDRV::CStream out(256);
  xref.WriteTable(out, 3, true);
  // Each entry is 10 digits, a blank, 5 digits, a blank, a letter and CR LF, 20 bytes in all,
  // which lets a reader jump to an entry by its number. Entry 0 is the free one with generation
  // 65535.
  EXPECT_EQ(Bytes(out), "xref\r0 3\r0000000000 65535 f\r\n0000000015 00000 n\r\n0001234567 00000 n\r\n");
}

TEST(WriterXRef, GrowRaisesToTheStep) {
  CPDFXRef xref;
  xref.Grow(5, 1);
  EXPECT_EQ(xref.Count(), 5u);
  // Seven entries are asked for, but the count goes up to the step of 100000, and the last new
  // entry reads as offset 0.
  xref.Grow(7, 100000);
  EXPECT_EQ(xref.Count(), 100000u);
  EXPECT_EQ(xref.Offset(99999), 0u);
}

} // namespace

}  // namespace writer_bytes_test
