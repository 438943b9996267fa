// The order of keys in written field and signature dictionaries: the
// associated files of a field come before its appearance, and a signature
// being made ends with its placeholders, which the signature covers around.
#include <gtest/gtest.h>

#include <string>

#include "form_test_util.h"
#include "tarvoni/security/signing_test_util.h"

namespace field_dictionaries_test {

using namespace form_test;

namespace {

// The dictionary of the object that holds `marker`, from "obj" to "endobj".
std::string ObjectHolding(const std::string& file, const std::string& marker) {
  const std::size_t at = file.find(marker);
  if (at == std::string::npos) return std::string();
  const std::size_t begin = file.rfind(" obj", at);
  const std::size_t end = file.find("endobj", at);
  if (begin == std::string::npos || end == std::string::npos) return std::string();
  return file.substr(begin, end - begin);
}

} // namespace

class FieldDictionaries : public FormDocument {};

TEST_F(FieldDictionaries, AssociatedFilesComeBeforeTheAppearance) {
  Begin("field_af_order.pdf");
  const char data[] = "<data/>";
  ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, "data.xml", nullptr, false), 0);
  const std::int32_t field = pdf.CreateTextField("withfile", -1, false, 0, 50, 700, 200, 24);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "value", nullptr, 0), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.AssociateEmbFile(2, field, 1, 0), 0);  // field, Data
  Close();
  const std::string dict = ObjectHolding(engineobj_test::ReadFile(path), "/T(withfile)");
  const std::size_t af = dict.find("/AF"), ap = dict.find("/AP");
  ASSERT_NE(af, std::string::npos) << dict;
  ASSERT_NE(ap, std::string::npos) << dict;
  EXPECT_LT(af, ap) << dict;
}

// A field's objects are numbered in the order they are written after its
// dictionary: its action and additional actions before its appearance.
TEST_F(FieldDictionaries, ActionsAreNumberedBeforeTheAppearance) {
  Begin("field_object_numbers.pdf");
  const std::int32_t field = pdf.CreateTextField("order", -1, false, 0, 50, 700, 200, 24);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "value", nullptr, 0), 0);
  const std::int32_t click = pdf.CreateURIAction("https://example.org/a");
  const std::int32_t enter = pdf.CreateURIAction("https://example.org/b");
  ASSERT_GE(click, 0);
  ASSERT_GE(enter, 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseUp, click, field), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otFieldObj, Tarvoni::oeOnMouseEnter, enter, field), 0)
      << pdf.GetErrorMessage();
  Close();
  EXPECT_EQ(PythonFacts("import sys, pikepdf\n"
                        "f = pikepdf.open(sys.argv[1]).Root.AcroForm.Fields[0]\n"
                        "a, e, n = f.A.objgen[0], f.AA.E.objgen[0], f.AP.N.objgen[0]\n"
                        "print(a < e < n)\n",
                        path),
            "True\n");
}

TEST_F(FieldDictionaries, SignatureBeingMadeEndsWithItsPlaceholders) {
  const std::string dir = signing_test::TestDir();
  const char password[] = "pw";
  signing_test::MakeIdentity(dir, "rsa:2048", password);
  Begin("field_sig_order.pdf");
  ASSERT_GE(pdf.CreateSigField("sig", -1, 300, 100, 200, 50), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.CloseAndSignFile((dir + "/signer.p12").c_str(), password, "Approved", "Berlin"), 0)
      << pdf.GetErrorMessage();
  std::string checked;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &checked)) << checked;
  signing_test::ExpectValidSignature(dir, path);
  const std::string dict = ObjectHolding(engineobj_test::ReadFile(path), "/Type/Sig");
  const std::size_t contents = dict.find("/Contents<"), range = dict.find(">/ByteRange[0 ");
  ASSERT_NE(contents, std::string::npos) << dict;
  ASSERT_NE(range, std::string::npos) << dict;
  // Every other key before the signature's hexadecimal string.
  for (const char* key : {"/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached", "/Location", "/M(", "/Reason"}) {
    const std::size_t at = dict.find(key);
    EXPECT_NE(at, std::string::npos) << key << "\n" << dict.substr(0, contents);
    EXPECT_LT(at, contents) << key;
  }
  // After the byte range only its room of spaces and the end of the dictionary.
  const std::size_t close = dict.find(']', range);
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(dict.find_first_not_of(' ', close + 1), dict.find(">>", close)) << dict.substr(range);
}

// A signature field of an input file whose value holds no signature keeps
// its values: the stored dictionary keeps the signing time it was read
// with (/M) when the field has no date of its own, and the objects after
// the seed value come as they were numbered: the certificate seed value,
// then what the MDP part refers to.
TEST_F(FieldDictionaries, StoredSignatureValuesAndSeedValueObjectsComeInOrder) {
  const std::string source = engineobj_test::TmpPath("field_sig_values_in.pdf");
  engineobj_test::WriteFile(
      source,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig1) /Rect [10 10 110 60] /V 11 0 R /SV 12 0 R >>"},
          {11, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Signer) "
               "/M (D:20200101000000Z) /Cert [(CERTBYTES)] /R 65539 >>"},
          {12, "<< /Type /SV /Ff 3 /Cert 13 0 R /MDP << /P 2 /X 14 0 R >> >>"},
          {13, "<< /Type /SVCert /Ff 1 /Subject [(CN=x)] >>"},
          {14, "<< /MDPExtra 1 >>"},
      }));
  Begin("field_sig_values.pdf");
  ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_TRUE(ImportForm(pdf, source)) << pdf.GetErrorMessage();
  Close();
  const std::string file = engineobj_test::ReadFile(path);
  const std::string dict = ObjectHolding(file, "/Type/Sig");
  ASSERT_NE(dict.find("/Name(Signer)"), std::string::npos) << dict;
  EXPECT_NE(dict.find("/M(D:20200101000000Z)"), std::string::npos) << dict;
  const std::size_t seed = file.find("/MDP<<"), cert = file.find("/Type/SVCert"), extra = file.find("<</MDPExtra 1>>");
  ASSERT_NE(seed, std::string::npos);
  ASSERT_NE(cert, std::string::npos);
  ASSERT_NE(extra, std::string::npos);
  EXPECT_LT(seed, cert);
  EXPECT_LT(cert, extra);
}

} // namespace field_dictionaries_test
