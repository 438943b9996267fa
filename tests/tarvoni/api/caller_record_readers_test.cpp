// Readers of the engine objects records hand out as handles: fields,
// barcode and signature fields, layers, ink lists and colour spaces give
// the values the engine holds; null objects and wrong record sizes give 0
// and leave the record alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_field_types.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "test_requirements.h"

namespace caller_record_readers_test {

namespace {

using namespace Tarvoni;

// Every test on this fixture gets its own engine with a new document and its first page still
// open. Nothing is saved to a file: the handles under test point to objects this engine owns, so
// they must not be used after the test body ends.
class CallerRecordReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed read
  // therefore still returns a record, so callers assert the handle they need before following it.
  TPDFFieldEx FieldRecord(std::int32_t handle) {
    TPDFFieldEx record{};
    record.StructSize = sizeof(record);
    EXPECT_EQ(pdf.GetFieldEx(handle, &record), 0) << pdf.GetErrorMessage();
    return record;
  }
  CPDF pdf;
};

TEST_F(CallerRecordReaders, FieldFromItsHandleMatchesTheFieldRecord) {
  const std::int32_t parent = pdf.CreateSigField("Sign", -1, 0, 0, 0, 0);
  ASSERT_GE(parent, 0);
  TPDFBarcode barcode{};
  barcode.StructSize = sizeof(barcode);
  barcode.Symbology = "QRCode";
  barcode.ECC = 2;
  barcode.Resolution = 600;
  barcode.XSymWidth = 3;
  const std::int32_t code = pdf.CreateBarcodeField("Code", -1, 10, 10, 100, 100, &barcode);
  ASSERT_GE(code, 0) << pdf.GetErrorMessage();

  // The lookup by index supplies the handle that the second lookup starts from, so both must
  // describe one field. Success is coded differently: the engine's methods return 0, the free
  // readers return 1.
  const TPDFFieldEx byIndex = FieldRecord(code);
  ASSERT_NE(byIndex.IBarcode, nullptr);
  TPDFFieldEx byHandle{};
  byHandle.StructSize = sizeof(byHandle);
  ASSERT_EQ(GetFieldExFromHandle(byIndex.IBarcode, &byHandle), 1);
  EXPECT_EQ(byHandle.Handle, code);
  EXPECT_EQ(byHandle.FieldType, byIndex.FieldType);
  EXPECT_EQ(byHandle.PageNum, 1);
  EXPECT_EQ(std::memcmp(byHandle.BBox, byIndex.BBox, sizeof byHandle.BBox), 0);
  EXPECT_EQ(byHandle.IBarcode, byIndex.IBarcode);

  // A smaller version stops at its size; a size that is no version's is refused.
  TPDFFieldEx v1{};
  v1.StructSize = static_cast<std::int32_t>(FieldExVersionSize(1));
  // The record's own address serves as a mark that no reader would store here. If it is still
  // there after a successful call, writing stopped before IBarcode, which lies beyond the first
  // version's size.
  v1.IBarcode = &v1;
  ASSERT_EQ(GetFieldExFromHandle(byIndex.IBarcode, &v1), 1);
  EXPECT_EQ(v1.IBarcode, &v1);
  TPDFFieldEx wrong{};
  wrong.StructSize = static_cast<std::int32_t>(FieldExVersionSize(4) + 8);  // no version's size
  EXPECT_EQ(GetFieldExFromHandle(byIndex.IBarcode, &wrong), 0);
  EXPECT_EQ(wrong.Handle, 0);
  EXPECT_EQ(GetFieldExFromHandle(nullptr, &byHandle), 0);

  TPDFBarcode read{};
  read.StructSize = sizeof(read);
  ASSERT_EQ(GetBarcodeField(byIndex.IBarcode, &read), 1);
  EXPECT_STREQ(read.Symbology, "QRCode");
  EXPECT_EQ(read.ECC, 2.0f);
  EXPECT_EQ(read.Resolution, 600);
  EXPECT_EQ(read.XSymWidth, 3.0f);
  // Nothing but the size changes in a record that was just read successfully, so the refusal can
  // come from the size check alone.
  read.StructSize = sizeof(read) + 4;
  EXPECT_EQ(GetBarcodeField(byIndex.IBarcode, &read), 0);
}

// One field is read in two states. The signature values are put straight into the engine's field
// object, so no signing takes place and no certificate has to be valid.
TEST_F(CallerRecordReaders, SignatureDictionaryOfASignedOrUnsignedField) {
  const std::int32_t handle = pdf.CreateSigField("Sign", -1, 10, 10, 100, 50);
  ASSERT_GE(handle, 0) << pdf.GetErrorMessage();
  const TPDFFieldEx record = FieldRecord(handle);
  ASSERT_NE(record.ISignature, nullptr);
  // Not signed yet: the record is filled, with no signature values.
  TPDFSigDict dict;
  // Filling the record with a non-zero byte means that each null and 0 expected below must have
  // been written by the reader. The size has to be set after this fill, or it would be overwritten
  // and the call refused.
  std::memset(&dict, 0x5A, sizeof dict);
  dict.StructSize = sizeof(dict);
  ASSERT_EQ(GetSigDict(record.ISignature, &dict), 1);
  EXPECT_EQ(dict.StructSize, static_cast<std::int32_t>(sizeof(dict)));
  EXPECT_EQ(dict.ByteRange, nullptr);
  EXPECT_EQ(dict.ByteRangeCount, 0u);
  EXPECT_EQ(dict.Cert, nullptr);
  EXPECT_EQ(dict.Contents, nullptr);
  EXPECT_EQ(dict.Filter, nullptr);
  EXPECT_EQ(dict.ReasonA, nullptr);
  EXPECT_EQ(dict.ReasonW, nullptr);
  EXPECT_EQ(dict.SubFilter, nullptr);
  EXPECT_EQ(dict.Revision, 0);
  EXPECT_EQ(dict.Version, 0);

  // The handle is an untyped pointer, so it goes back to CBaseObject first and is then cast down
  // with a run-time check. A handle of another kind throws std::bad_cast here instead of letting
  // the lines below write into the wrong object.
  auto& field = const_cast<CPDFSigField&>(
      dynamic_cast<const CPDFSigField&>(*static_cast<const DOCDRV::CBaseObject*>(record.ISignature)));
  field.SigDict = std::make_unique<CPDFSigFieldCert>();
  field.SigDict->Filter = "Adobe.PPKLite";
  field.SigDict->SubFilter = "adbe.pkcs7.detached";
  // The reason is stored as narrow text of 8 characters, which is why ReasonA is expected to be
  // filled and ReasonW to stay null.
  field.SigDict->Reason.SetValue("Approved", 8, 0);
  field.SigDict->Revision = 3;
  auto cert = std::make_unique<DOCDRV::CString>();
  // Certificate bytes are binary, so the length is given explicitly, and the reader must report
  // the same 3 as CertLen.
  cert->SetValue("\x30\x82\x01", 3, 0);
  field.SigDict->Cert.push_back(std::move(cert));
  ASSERT_EQ(GetSigDict(record.ISignature, &dict), 1);
  EXPECT_STREQ(dict.Filter, "Adobe.PPKLite");
  EXPECT_STREQ(dict.SubFilter, "adbe.pkcs7.detached");
  EXPECT_STREQ(dict.ReasonA, "Approved");
  EXPECT_EQ(dict.ReasonW, nullptr);
  EXPECT_EQ(dict.Revision, 3);
  ASSERT_EQ(dict.CertLen, 3u);
  EXPECT_EQ(dict.Cert[0], 0x30);
  // The field has a Filter by now, so a Filter that is still null shows that the refused call
  // wrote nothing there.
  TPDFSigDict longer{};
  longer.StructSize = sizeof(longer) + 4;
  EXPECT_EQ(GetSigDict(record.ISignature, &longer), 0);
  EXPECT_EQ(longer.Filter, nullptr);
}

TEST_F(CallerRecordReaders, InkListsOfAnInkAnnotation) {
  const TFltPoint points[] = {{10, 20}, {30, 40}, {50, 25}};
  const std::int32_t ink = pdf.InkAnnotA(points, 3, 1, 0, 0, "me", "ink", "text");
  ASSERT_GE(ink, 0) << pdf.GetErrorMessage();
  TPDFAnnotationEx annot{};
  ASSERT_EQ(pdf.GetAnnotEx(ink, &annot), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(annot.InkListCount, 1u);
  const float* values = nullptr;
  std::uint32_t count = 0;
  ASSERT_EQ(GetInkList(annot.InkList[0], &values, &count), 1);
  // The count is of floats, not points: 3 points give 6 values in x, y order, so values[5] is the
  // y of the third point, 25.
  ASSERT_EQ(count, 6u);
  EXPECT_EQ(values[0], 10.0f);
  EXPECT_EQ(values[5], 25.0f);
  EXPECT_EQ(GetInkList(nullptr, &values, &count), 0);
}

// No engine is needed, since the reader takes the kind and index from the object itself.
TEST(CallerRecordReadersLayers, LayerHandlesByKind) {
  CPDFOCGroup group;
  group.Index = 5;
  CPDFOCMD membership;
  membership.Index = 3;
  CPDFOCContUsage usage;
  EXPECT_EQ(GetOCHandle(static_cast<const DOCDRV::CBaseObject*>(&group)), 5);
  // Groups and memberships are numbered separately, and the added bit keeps them apart: membership
  // 3 gives 0x40000003, while a group with index 3 would give plain 3.
  EXPECT_EQ(GetOCHandle(static_cast<const DOCDRV::CBaseObject*>(&membership)), 3 | 0x40000000);
  EXPECT_EQ(GetOCHandle(static_cast<const DOCDRV::CBaseObject*>(&usage)), EngineErr::kInvalidValue);
  EXPECT_EQ(GetOCHandle(nullptr), EngineErr::kNullPointer);
}

TEST_F(CallerRecordReaders, ColourSpaceByItsObjectAsByItsIndex) {
  const std::int32_t cs = pdf.CreateSeparationCS("Gold", 1, -1, 0x00204080);
  ASSERT_GE(cs, 0) << pdf.GetErrorMessage();
  TPDFColorSpaceObj byIndex{};
  ASSERT_EQ(pdf.GetColorSpaceObj(cs, &byIndex), 0) << pdf.GetErrorMessage();
  ASSERT_NE(byIndex.Handle, nullptr);
  TPDFColorSpaceObj byObject;
  // The fill makes the null expected in Colorants[1] meaningful: the reader has to write that end
  // mark after the single name.
  std::memset(&byObject, 0xAB, sizeof byObject);
  ASSERT_EQ(GetColorSpaceObjEx(byIndex.Handle, &byObject), 1);
  EXPECT_EQ(byObject.Type, byIndex.Type);
  EXPECT_EQ(byObject.Handle, byIndex.Handle);
  EXPECT_EQ(byObject.ColorantsCount, 1u);
  EXPECT_STREQ(byObject.Colorants[0], "Gold");
  EXPECT_EQ(byObject.Colorants[1], nullptr);
  EXPECT_EQ(GetColorSpaceObjEx(nullptr, &byObject), 0);
}

// Separation and DeviceN spaces name their tint transform, the function
// they are written with; other spaces have none.
TEST_F(CallerRecordReaders, ColourSpacesNameTheirTintTransform) {
  const char* inks[] = {"Leaf", "Sky"};
  const std::int32_t separation = pdf.CreateSeparationCS("Gold", 1, -1, 0x10203040);
  // The function finds two tints on its stack, one for each ink, drops both and leaves three
  // zeros, one for each DeviceRGB component. Tints 0.3 and 0.7 thus give 0 0 0. The number of pops
  // must follow the number of inks.
  const std::int32_t devicen = pdf.CreateDeviceNColorSpace(inks, 2, "{ pop pop 0 0 0 }", esDeviceRGB, -1);
  const std::int32_t icc = pdf.CreateICCBasedColorSpaceA("/usr/share/color/icc/sRGB.icc");
  ASSERT_GE(separation, 0) << pdf.GetErrorMessage();
  ASSERT_GE(devicen, 0) << pdf.GetErrorMessage();
  ASSERT_INSTALLED(icc >= 0, "icc-profiles-free");
  TPDFColorSpaceObj record{};
  ASSERT_EQ(pdf.GetColorSpaceObj(separation, &record), 0);
  // These static casts are not checked at run time; they hold because the handle belongs to the
  // space created as a Separation above. The step through IPDFColorSpace matters, as a derived
  // object's address may differ from that of its base.
  const auto* spot = static_cast<const CSeparationColorSpace*>(static_cast<IPDFColorSpace*>(record.Handle));
  ASSERT_NE(spot->TintTransform(), nullptr);
  EXPECT_EQ(record.TintTransform, spot->TintTransform());
  ASSERT_EQ(pdf.GetColorSpaceObj(devicen, &record), 0);
  const auto* inkSpace = static_cast<const CDeviceNColorSpace*>(static_cast<IPDFColorSpace*>(record.Handle));
  ASSERT_NE(inkSpace->TintTransform(), nullptr);
  EXPECT_EQ(record.TintTransform, inkSpace->TintTransform());
  // The record still holds the DeviceN transform from the previous read, so the null below shows
  // that the reader clears the member for a space without one.
  ASSERT_EQ(pdf.GetColorSpaceObj(icc, &record), 0);
  EXPECT_EQ(record.TintTransform, nullptr);
}

// An ICC-based space reports its range only when its first value is above
// -10000: one at or below it means none, as the written space shows.
TEST(CallerRecordReadersIcc, RangeOnlyAboveTheNoRangeMark) {
  const std::string profile = engineobj_test::ReadFile("/usr/share/color/icc/sRGB.icc");
  ASSERT_INSTALLED(!profile.empty(), "icc-profiles-free");
  const std::string source = engineobj_test::TmpPath("caller_records_icc_ranges.pdf");
  // Objects are numbered by their place in this list, starting at 1, so the two profile streams
  // are 5 and 6. Inserting an entry earlier would shift the references. The page content paints
  // with both spaces.
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R "
           "/Resources << /ColorSpace << /Wide [/ICCBased 5 0 R] /Half [/ICCBased 6 0 R] >> >> >>",
           impfont_test::Stream("", "/Wide cs 0.2 0.5 0.9 sc 10 10 30 30 re f /Half cs 0.9 0.4 0.2 sc 50 10 30 30 re f"),
           impfont_test::Stream("/N 3 /Range [-20000 20000 -20000 20000 -20000 20000]", profile),
           impfont_test::Stream("/N 3 /Range [0 1 0 0.5 0 1]", profile)}));
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  std::vector<std::string> ranges;
  for (std::int32_t i = 0; i < pdf.GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    // Other kinds of colour space in the document are passed over, so the result does not depend
    // on how many there are.
    if (pdf.GetColorSpaceObj(i, &record) != 0 || record.Type != esICCBased) continue;
    std::string text = record.Range ? "" : "none";
    // Three components have two limits each, hence 6 values. Multiplying by 10 before cutting to
    // an integer keeps the half visible: 0 1 0 0.5 0 1 becomes "0 10 0 5 0 10".
    for (std::uint32_t k = 0; record.Range && k < 6; ++k) text += (k ? " " : "") + std::to_string(int(record.Range[k] * 10));
    ranges.push_back(text);
  }
  // Sorting makes the comparison independent of the order in which the import stores the spaces.
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges, (std::vector<std::string>{"0 10 0 5 0 10", "none"}));
}

// The signature dictionary of a signed field of an import file reports the
// byte range, the signature bytes, the changes and the signing time the file
// holds, as pikepdf reads them; the copy of a corpus file gives the changes.
TEST(SignedFieldRecord, ByteRangeContentsChangesAndTimeAsPikepdfReadsThem) {
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/pdf/signed/";
  const std::string changed = engineobj_test::TmpPath("caller_records_signed_changes.pdf");
  // The second file does not exist yet: the script below writes it, so the tool has to run before
  // the loop opens the files.
  const std::string files[] = {corpus + "pdfium-signature_reason.pdf", changed};
  NEED_CORPUS(engineobj_test::FileExists(files[0]));
  // The walk hands /FT down to the kids, since a field may inherit its type from its parent. The
  // script first saves a copy with Changes set to 2 1 0, then prints one line per signed field of
  // both files, with "-" for a missing entry. The engine's lines below must use the same layout.
  const std::string script =
      "import sys, pikepdf\n"
      "def signed(fields, ft=None):\n"
      "    for f in fields:\n"
      "        t = f.get('/FT', ft)\n"
      "        if t == '/Sig' and '/V' in f: yield f\n"
      "        yield from signed(f.get('/Kids', []), t)\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      "    for f in signed(p.Root.AcroForm.Fields): f.V.Changes = pikepdf.Array([2, 1, 0])\n"
      "    p.save(sys.argv[2])\n"
      "for name in sys.argv[1:3]:\n"
      "    with pikepdf.open(name) as p:\n"
      "        for f in signed(p.Root.AcroForm.Fields):\n"
      "            v = f.V\n"
      "            print(' '.join(str(int(x)) for x in v.ByteRange), bytes(v.Contents).hex(),\n"
      "                  ' '.join(str(int(x)) for x in v.get('/Changes', [])) or '-', str(v.get('/M', '-')))\n";
  // The quoted here-document mark keeps the shell from expanding anything in the script, which
  // reaches Python as one argument. The two paths follow as sys.argv[1] and sys.argv[2].
  const std::string want = engineobj_test::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" +
                                                   files[0] + "' '" + changed + "'");
  std::string got;
  for (const std::string& file : files) {
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_GE(pdf.OpenImportFileA(file.c_str(), 0, ""), 0) << file;
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << file << ": " << pdf.GetErrorMessage();
    pdf.CloseImportFile();
    for (std::int32_t i = 0; i < pdf.GetFieldCount(); ++i) {
      TPDFFieldEx field{};
      field.StructSize = sizeof(field);
      if (pdf.GetFieldEx(i, &field) != 0 || !field.ISignature) continue;
      TPDFSigDict sig{};
      sig.StructSize = sizeof(sig);
      // An unsigned signature field is read successfully too, but without byte ranges. It is
      // skipped here as the script skips fields without /V.
      if (GetSigDict(field.ISignature, &sig) != 1 || sig.ByteRangeCount == 0) continue;
      std::string line;
      // ByteRangeCount counts pairs of offset and length, so a /ByteRange of four numbers has a
      // count of 2 and the loop runs to 4.
      for (std::uint32_t k = 0; k < sig.ByteRangeCount * 2; ++k) line += (k ? " " : "") + std::to_string(sig.ByteRange[k]);
      line += " ";
      static const char kHex[] = "0123456789abcdef";
      for (std::uint32_t k = 0; k < sig.ContentsLen; ++k) {
        // High half first, in lower case, to match Python's hex(): the byte 0x3A becomes "3a".
        line += kHex[sig.Contents[k] >> 4];
        line += kHex[sig.Contents[k] & 15];
      }
      line += " ";
      if (sig.Changes)
        line += std::to_string(sig.Changes[0]) + " " + std::to_string(sig.Changes[1]) + " " + std::to_string(sig.Changes[2]);
      else
        line += "-";
      line += " " + std::string(sig.SignTime ? sig.SignTime : "-");
      got += line + "\n";
    }
  }
  // If the tool printed nothing and the engine found no signature, two empty texts would compare
  // equal, so an empty expectation has to fail first.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
}

} // namespace

}  // namespace caller_record_readers_test
