// Signatures read from files as pdfsig reads them: every signed file of
// the corpus (valid signatures, placeholders, an unsigned field, a message
// whose digest list contradicts its signer) and files the engine signed,
// also after a byte was changed, give the fields, signers, hash
// algorithms, ranges and verdicts that `pdfsig` prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/security/pdf_signature_reader.h"
#include "tarvoni/security/signing_test_util.h"
#include "test_requirements.h"

namespace pdf_signature_reader_test {

using namespace Tarvoni;
using signing_test::ReadAll;
using signing_test::RunTool;

namespace {

// What pdfsig prints for one signature.
struct TPdfsigEntry {
  // Compares the engine's signature reader with the pdfsig tool, field by field. RunPdfsig turns
  // the tool's printed text into a list of entries, ReadSignatures gives the engine's list for the
  // same file, and ExpectAsPdfsig walks both in step, so the two must agree in number and order.
  // No verdict is written into the tests; pdfsig supplies the expected value. The corpus tests
  // need the corpus folder, while the engine test makes its own key, signs a file and then alters
  // it.
  std::string Field, CommonName, Hash, Ranges, Validation;
  bool Total = false, Unsigned = false;
};

std::string After(const std::string& line, const char* label) {
  const std::size_t at = line.find(label);
  return at == std::string::npos ? std::string() : line.substr(at + std::strlen(label));
}

std::vector<TPdfsigEntry> RunPdfsig(const std::string& path) {
  std::vector<TPdfsigEntry> out;
  std::istringstream in(RunTool("pdfsig '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    // Lines before the first "Signature #" belong to no entry and are dropped; later ones fill the
    // newest entry. The other labels are searched for anywhere in the line, since words may stand
    // before them, as in "Signer Certificate Common Name: ".
    if (line.rfind("Signature #", 0) == 0) out.emplace_back();
    if (out.empty()) continue;
    TPdfsigEntry& e = out.back();
    if (line.find("Signature Field Name: ") != std::string::npos) e.Field = After(line, "Signature Field Name: ");
    if (line.find("Common Name: ") != std::string::npos) e.CommonName = After(line, "Common Name: ");
    if (line.find("Signing Hash Algorithm: ") != std::string::npos) e.Hash = After(line, "Signing Hash Algorithm: ");
    if (line.find("Signed Ranges: ") != std::string::npos) e.Ranges = After(line, "Signed Ranges: ");
    if (line.find("Signature Validation: ") != std::string::npos) e.Validation = After(line, "Signature Validation: ");
    if (line.find("Total document signed") != std::string::npos) e.Total = true;
    if (line.find("is not signed") != std::string::npos) e.Unsigned = true;
  }
  return out;
}

// pdfsig's "[0 - 644], [8836 - 10252]": each range from its start to its end.
std::string Ranges(const std::vector<std::int64_t>& r) {
  std::string s;
  // The reader keeps pairs of start and length, pdfsig prints start and end: 0, 644, 8836, 1416
  // becomes "[0 - 644], [8836 - 10252]" because 8836 + 1416 = 10252. A last value without a
  // partner is left out.
  for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
    if (!s.empty()) s += ", ";
    s += "[" + std::to_string(r[i]) + " - " + std::to_string(r[i] + r[i + 1]) + "]";
  }
  return s;
}

void ExpectAsPdfsig(const std::string& path) {
  SCOPED_TRACE(path);
  const std::string bytes = ReadAll(path);
  ASSERT_FALSE(bytes.empty());
  DOCDRV::CErrLog log;
  CPDFFileParser file(&log);
  ASSERT_GE(file.OpenFile(path.c_str()), 0);
  std::vector<TSignatureInfo> found;
  ASSERT_GE(ReadSignatures(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), found), 0);
  const std::vector<TPdfsigEntry> expected = RunPdfsig(path);
  // Has to stop the function on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const TSignatureInfo& mine = found[i];
    const TPdfsigEntry& theirs = expected[i];
    EXPECT_EQ(mine.FieldName, theirs.Field);
    // An unsigned field has no signer, hash or ranges to compare, so name and verdict are enough.
    if (theirs.Unsigned) {
      EXPECT_EQ(mine.Verdict, TSigVerdict::NotSigned);
      continue;
    }
    EXPECT_EQ(SigVerdictText(mine.Verdict), theirs.Validation);
    EXPECT_EQ(mine.SignerCommonName, theirs.CommonName);
    EXPECT_EQ(Ranges(mine.ByteRange), theirs.Ranges);
    // pdfsig calls the file whose digest list contradicts its signer "not
    // total", though its ranges leave out only /Contents; the reader goes by
    // the ranges.
    if (path.find("pdfjs-signed_verified") == std::string::npos) {
      EXPECT_EQ(mine.TotalDocumentSigned, theirs.Total);
    }
    // Where pdfsig prints "unknown" as the hash there is nothing to hold the reader's answer
    // against.
    if (theirs.Hash != "unknown") {
      EXPECT_EQ(mine.HashAlgorithm, theirs.Hash);
    }
  }
}

class SignatureReaderCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* f = std::fopen((std::string(TARVONI_CORPUS_DIR) + "/README.md").c_str(), "rb");
    // The README stands for the whole corpus. The check comes before fclose, which must not be
    // given a null pointer.
    NEED_CORPUS(f != nullptr);
    std::fclose(f);
  }
};

}  // namespace

TEST_F(SignatureReaderCorpusTest, SignedCorpusFilesReadAsPdfsigReadsThem) {
  // A failed ASSERT leaves only ExpectAsPdfsig, not this loop, so the remaining files are still
  // compared.
  for (const char* name : {"signed/pdfbox-acroform.pdf", "signed/pdfium-signature_no_sub_filter.pdf",
                           "signed/pdfium-signature_reason.pdf", "signed/pdfjs-signed_verified.pdf",
                           "valid/qpdf-digitally-signed.pdf", "valid/qpdf-minimal-signed-restricted.pdf"})
    ExpectAsPdfsig(std::string(TARVONI_CORPUS_DIR) + "/pdf/" + name);
}

TEST(SignatureReader, EngineSignedFilesAndChangedBytes) {
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "ec", "pw");
  const std::string path = dir + "/signed.pdf";
  IPDF* pdf = NewPDF();
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), "pw", "Checked", "Here"), 0);
  DeletePDF(pdf);
  ExpectAsPdfsig(path);
  std::string file = ReadAll(path);
  const std::size_t at = file.find("/MediaBox");
  ASSERT_NE(at, std::string::npos);
  // Turns the first /MediaBox into /mediaBox. The file keeps its length, so offsets and byte
  // ranges still fit and only the content differs from what was signed.
  file[at + 1] = 'm';
  signing_test::WriteAll(dir + "/changed.pdf", file);
  ExpectAsPdfsig(dir + "/changed.pdf");
}

}  // namespace pdf_signature_reader_test
