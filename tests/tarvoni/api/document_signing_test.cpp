// Documents signed on close with RSA, EC and DSA keys from PKCS #12 files made by
// openssl, and signed by the caller through CloseAndSignFileExt and
// FinishSignature: qpdf accepts them, pdfsig validates them and names the
// signer, the byte range covers all but /Contents, openssl verifies the
// extracted signature, and a changed byte is reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvoni/security/signing_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace document_signing_test {

using namespace signing_test;

namespace {

// Builds a one-page document, signs it while closing and lets outside tools judge the result. With
// a key container one call does everything; otherwise CloseAndSignFileExt fills a TPDFSigParms
// record with byte ranges or a digest, the test has openssl sign those, and FinishSignature puts
// the result into the space reserved in /Contents. The record must be used between these two
// calls, and a document in memory has to be read through GetBuffer before DeletePDF. Tests that
// need a key call MakeIdentity first, which leaves the key, certificates and container in the
// test's directory.
const char kPassword[] = "s3cret p\xc3\xa4ss";
constexpr std::int32_t cp1252 = 2;

// One page of text; the output is path, or memory when path is empty.
Tarvoni::IPDF* NewDocument(const std::string& path) {
  // The caller owns the document and must pass it to DeletePDF. It is returned with its page ended
  // but the file still open, ready for one of the closing calls.
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  // These free functions report success as 1, unlike the member functions of IPDF used below,
  // where 0 means success.
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.empty() ? nullptr : path.c_str()), 1);
  EXPECT_EQ(Tarvoni::Append(pdf), 1);
  EXPECT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 18, false, cp1252), 0);
  EXPECT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "Signed hello"), 1);
  EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  return pdf;
}

} // namespace

TEST(DocumentSigning, KeysFromOpenSslContainersSignFilesThatOthersValidate) {
  for (const char* key : {"rsa:2048", "rsa:3072", "ec", "dsa"}) {
    SCOPED_TRACE(key);
    // Each key gets a directory of its own, so the identities do not overwrite each other. For the
    // RSA keys the pointer skips four characters, turning "rsa:2048" into "2048", which also keeps
    // the colon out of the path.
    const std::string dir = TestDir() + "/" + (key[0] == 'r' ? key + 4 : key);
    Shell("mkdir -p " + dir);
    MakeIdentity(dir, key, kPassword);
    const std::string path = dir + "/signed.pdf";
    Tarvoni::IPDF* pdf = NewDocument(path);
    EXPECT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, "Approved", "Berlin"), 0);
    // The document is released before the tools open the file, so they see what is finally on
    // disk.
    Tarvoni::DeletePDF(pdf);
    ExpectValidSignature(dir, path);
    const std::string info = Shell("pdfsig '" + path + "'");
    EXPECT_NE(info.find("Signer full Distinguished Name: CN=Hanna Signer,O=Tarvoni Test,C=DE"), std::string::npos)
        << info;
    // The hash is expected to be SHA-256 for all four keys, whatever their type or length.
    EXPECT_NE(info.find("Signing Hash Algorithm: SHA-256"), std::string::npos) << info;
  }
}

TEST(DocumentSigning, ChangedByteAfterSigningIsReported) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/signed.pdf";
  Tarvoni::IPDF* pdf = NewDocument(path);
  // Reason and location are optional: null for both still signs.
  ASSERT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, nullptr, nullptr), 0);
  Tarvoni::DeletePDF(pdf);
  std::string file = ReadAll(path);
  // The page box lies outside the /Contents gap, so the signed digest covers it.
  const std::size_t at = file.find("/MediaBox");
  ASSERT_NE(at, std::string::npos);
  // Swapping one letter keeps the file length and every offset, so the byte range still fits and
  // the digest is what fails.
  file[at + 1] = 'm';  // still a well-formed file, but not the signed one
  WriteAll(path, file);
  const std::string out = RunTool("pdfsig '" + path + "'");
  EXPECT_EQ(out.find("Signature is Valid"), std::string::npos) << out;
  EXPECT_NE(out.find("Digest Mismatch"), std::string::npos) << out;
}

TEST(DocumentSigning, MemoryOutputStaysForGetBufferAndEncryptedOutputSigns) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "ec", kPassword);
  Tarvoni::IPDF* pdf = NewDocument("");
  ASSERT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, "Memory", "Here"), 0);
  std::uint32_t size = 0;
  // The signed bytes are copied to a file while the document still exists, because the pointer
  // comes from it.
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  WriteAll(dir + "/memory.pdf", std::string(reinterpret_cast<const char*>(bytes), size));
  Tarvoni::DeletePDF(pdf);
  ExpectValidSignature(dir, dir + "/memory.pdf");
  const std::string info = Shell("pdfsig '" + dir + "/memory.pdf'");
  EXPECT_NE(info.find("Signer Certificate Common Name: Hanna Signer"), std::string::npos) << info;

  pdf = NewDocument(dir + "/encrypted.pdf");
  // Encrypts and signs in one call. PDF exempts the /Contents of a signature from encryption, so a
  // validator must be able to read it directly even here.
  ASSERT_EQ(pdf->CloseAndSignFileEx("", "owner", 4, 0, (dir + "/signer.p12").c_str(), kPassword, "Sealed",
                                     nullptr),
            0);
  Tarvoni::DeletePDF(pdf);
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + dir + "/encrypted.pdf'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string sig = RunTool("pdfsig '" + dir + "/encrypted.pdf'");
  EXPECT_NE(sig.find("Signature is Valid"), std::string::npos) << sig;
}

TEST(DocumentSigning, CallerSignsTheRangesHandedOut) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/external.pdf";
  Tarvoni::IPDF* pdf = NewDocument(path);
  Tarvoni::TPDFSigParms parms{};
  // The record carries its own size and is refused when that is wrong, so it is set right after
  // the zero initialisation.
  parms.StructSize = sizeof(parms);
  // This is the space reserved for the finished signature in bytes. It must be chosen before the
  // signature exists and be large enough for the certificates openssl adds.
  parms.PKCS7ObjLen = 8192;
  parms.HashType = Tarvoni::htDetached;
  parms.ReasonA = "External";
  parms.SignerA = "Hanna Signer";
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  ASSERT_NE(parms.Range1, nullptr);
  ASSERT_NE(parms.Range2, nullptr);
  // Nothing reaches the file before the signature is there.
  EXPECT_EQ(ReadAll(path).size(), 0u);
  // The signed content is the first range followed directly by the second, without the gap between
  // them. Another order would give a different digest.
  WriteAll(dir + "/ranges.bin", std::string(reinterpret_cast<const char*>(parms.Range1), parms.Range1Len) +
                                    std::string(reinterpret_cast<const char*>(parms.Range2), parms.Range2Len));
  // Without -nodetach openssl leaves the content out of the signature, as a detached one requires,
  // and -binary stops it from converting line ends, which would change the digest.
  Shell("openssl cms -sign -binary -md sha256 -in " + dir + "/ranges.bin -signer " + dir + "/signer.pem -inkey " +
      dir + "/signer.key -certfile " + dir + "/ca.pem -outform DER -out " + dir + "/caller.der");
  const std::string pkcs7 = ReadAll(dir + "/caller.der");
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(pkcs7.data()),
                                 static_cast<std::uint32_t>(pkcs7.size())),
            0);
  // Error codes have their top bit set and are negative as signed numbers, hence the cast before
  // comparing them with unsigned constants.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>("x"), 1)),
            0xDFFFFF9Au);  // the file is complete: nothing is left to sign
  Tarvoni::DeletePDF(pdf);
  ExpectValidSignature(dir, path);
}

TEST(DocumentSigning, CallerGetsTheSha1DigestOfTheRanges) {
  const std::string dir = TestDir();
  Tarvoni::IPDF* pdf = NewDocument("");
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 4096;
  parms.HashType = Tarvoni::htSHA1;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  // For htSHA1 the record's meaning changes: Range1 points to the 20 bytes of the digest and not
  // to file content, and Range2 stays null.
  EXPECT_EQ(parms.Range1Len, 20u);
  EXPECT_EQ(parms.Range2, nullptr);
  EXPECT_EQ(parms.Range2Len, 0u);
  const std::string digest(reinterpret_cast<const char*>(parms.Range1), 20);
  std::uint32_t size = 0;
  // The buffer can be read although FinishSignature was not called. The test needs just the bytes
  // around the gap, and these no longer depend on the signature.
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  const TByteRange r = ReadByteRange(file);
  ASSERT_TRUE(r.found);
  // Cuts out the gap to rebuild what was digested: b is the length of the first range and c the
  // offset at which the second begins.
  WriteAll(dir + "/signed.bin", file.substr(0, r.b) + file.substr(r.c));
  WriteAll(dir + "/digest.bin", digest);
  // Both digests go through od, so they are compared as hexadecimal text and not as raw bytes.
  EXPECT_EQ(Shell("openssl dgst -sha1 -binary " + dir + "/signed.bin | od -An -tx1"),
            Shell("od -An -tx1 " + dir + "/digest.bin"));
  EXPECT_NE(file.find("/SubFilter/adbe.pkcs7.sha1"), std::string::npos);
  Tarvoni::DeletePDF(pdf);
}

TEST(DocumentSigning, AnyOtherHashTypeHandsOutTheRangesForTheCallersSha1Digest) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  Tarvoni::IPDF* pdf = NewDocument("");
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 8192;
  // A value that is neither of the two named types used here hands out ranges as htDetached does,
  // yet the file is marked adbe.pkcs7.sha1. The caller must therefore compute the digest itself.
  parms.HashType = 2;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  ASSERT_NE(parms.Range1, nullptr);
  ASSERT_NE(parms.Range2, nullptr);
  // Copied before FinishSignature, so that the final file can be compared with exactly what was
  // handed out.
  const std::string ranges = std::string(reinterpret_cast<const char*>(parms.Range1), parms.Range1Len) +
                             std::string(reinterpret_cast<const char*>(parms.Range2), parms.Range2Len);
  // The caller digests the ranges itself and signs the digest as content.
  WriteAll(dir + "/ranges.bin", ranges);
  Shell("openssl dgst -sha1 -binary -out " + dir + "/digest.bin " + dir + "/ranges.bin");
  // Here -nodetach is needed: this signature type carries the SHA-1 digest as its embedded
  // content, and a detached signature would leave the validator without it.
  Shell("openssl cms -sign -nodetach -binary -md sha1 -in " + dir + "/digest.bin -signer " + dir +
        "/signer.pem -inkey " + dir + "/signer.key -certfile " + dir + "/ca.pem -outform DER -out " + dir +
        "/caller.der");
  const std::string pkcs7 = ReadAll(dir + "/caller.der");
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(pkcs7.data()),
                                 static_cast<std::uint32_t>(pkcs7.size())),
            0);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  Tarvoni::DeletePDF(pdf);
  const TByteRange r = ReadByteRange(file);
  ASSERT_TRUE(r.found);
  // Finishing may change nothing but the gap. Any other changed byte would make the digest the
  // caller signed wrong.
  EXPECT_EQ(ranges, file.substr(0, r.b) + file.substr(r.c));
  WriteAll(dir + "/signed.pdf", file);
  int status = 0;
  std::string out = RunTool("qpdf --check '" + dir + "/signed.pdf'", &status);
  EXPECT_EQ(status, 0) << out;
  out = RunTool("pdfsig '" + dir + "/signed.pdf'");
  EXPECT_NE(out.find("Signature Type: adbe.pkcs7.sha1"), std::string::npos) << out;
  EXPECT_NE(out.find("Signature Validation: Signature is Valid."), std::string::npos) << out;
}

// Signing a digest, the caller finds the file written with its placeholder
// of zeros; FinishSignature writes the signature into it.
TEST(DocumentSigning, CallerSigningADigestFindsTheFileWrittenWithItsPlaceholder) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/digest.pdf";
  Tarvoni::IPDF* pdf = NewDocument(path);
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 8192;
  parms.HashType = Tarvoni::htSHA1;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  ASSERT_EQ(parms.Range1Len, 20u);
  // In contrast to the detached case, the file is already complete at this point, because the
  // caller needs no ranges from memory.
  const std::string placeholder = ReadAll(path);
  const TByteRange r = ReadByteRange(placeholder);
  ASSERT_TRUE(r.found);
  // The second range must reach the end of the file, or bytes after it could change unnoticed.
  EXPECT_EQ(r.c + r.d, placeholder.size());
  // The gap includes the angle brackets around the hex string, so the digits start at b + 1 and
  // number c - b - 2. With 8192 bytes reserved, that is 2 * 8192 = 16384 digits in a gap of 16386.
  EXPECT_EQ(placeholder.substr(r.b + 1, r.c - r.b - 2), std::string(2 * 8192, '0'));
  int status = 0;
  std::string out = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  WriteAll(dir + "/digest.bin", std::string(reinterpret_cast<const char*>(parms.Range1), 20));
  Shell("openssl cms -sign -nodetach -binary -md sha1 -in " + dir + "/digest.bin -signer " + dir +
        "/signer.pem -inkey " + dir + "/signer.key -certfile " + dir + "/ca.pem -outform DER -out " + dir +
        "/caller.der");
  const std::string pkcs7 = ReadAll(dir + "/caller.der");
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(pkcs7.data()),
                                 static_cast<std::uint32_t>(pkcs7.size())),
            0);
  Tarvoni::DeletePDF(pdf);
  const std::string signedFile = ReadAll(path);
  // The signature overwrites the zeros in place. A change in length would move the second range
  // away from the offsets already written in /ByteRange.
  EXPECT_EQ(signedFile.size(), placeholder.size());
  const TByteRange r2 = ReadByteRange(signedFile);
  // Just the start is compared with the signature, since the rest of the reserved space remains
  // padding.
  EXPECT_TRUE(ContentsBytes(signedFile, {r2.b, r2.c, 0, 0, true}).substr(0, pkcs7.size()) == pkcs7);
  out = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  out = RunTool("pdfsig '" + path + "'");
  EXPECT_NE(out.find("Signature Type: adbe.pkcs7.sha1"), std::string::npos) << out;
  EXPECT_NE(out.find("Signature Validation: Signature is Valid."), std::string::npos) << out;
}

// A document kept in memory keeps its signature record: FinishSignature may
// write the signature again, over a placeholder set back to zeros.
TEST(DocumentSigning, FinishSignatureOnAMemoryDocumentMayBeRepeated) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  Tarvoni::IPDF* pdf = NewDocument("");
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 8192;
  parms.HashType = Tarvoni::htDetached;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  // The ranges are saved before the first FinishSignature, and the real signature is made from
  // this copy later. That works because finishing leaves the signed bytes alone.
  WriteAll(dir + "/ranges.bin", std::string(reinterpret_cast<const char*>(parms.Range1), parms.Range1Len) +
                                    std::string(reinterpret_cast<const char*>(parms.Range2), parms.Range2Len));
  // Filler that fits into the 8192 reserved bytes but is longer than the real signature, so any of
  // it left over would show behind the second one. It is accepted because the length counts here
  // and not the content.
  const std::string wrong(8000, '\x5A');
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(wrong.data()), 8000), 0);
  Shell("openssl cms -sign -binary -md sha256 -in " + dir + "/ranges.bin -signer " + dir + "/signer.pem -inkey " +
        dir + "/signer.key -certfile " + dir + "/ca.pem -outform DER -out " + dir + "/caller.der");
  const std::string pkcs7 = ReadAll(dir + "/caller.der");
  // Guards the test itself: if the real signature were as long as the filler, nothing could be
  // left over and the check for zeros would prove little.
  ASSERT_LT(pkcs7.size(), 8000u);
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(pkcs7.data()),
                                 static_cast<std::uint32_t>(pkcs7.size())),
            0);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  WriteAll(dir + "/again.pdf", file);
  Tarvoni::DeletePDF(pdf);
  const TByteRange r = ReadByteRange(file);
  // The earlier, longer bytes are gone: zeros follow the signature.
  EXPECT_TRUE(ContentsBytes(file, {r.b, r.c, 0, 0, true}) == pkcs7 + std::string(8192 - pkcs7.size(), '\0'));
  ExpectValidSignature(dir, dir + "/again.pdf", "Hanna Signer");
}

TEST(DocumentSigning, EmptyEightBitTextsLeaveTheUtf16OnesInCharge) {
  Tarvoni::IPDF* pdf = NewDocument("");
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 64;
  parms.HashType = Tarvoni::htSHA1;
  // The UTF-16 texts carry no length and end with a zero unit. 0x4E2D has no place in an 8-bit
  // text, so finding it in the output shows that this text was used.
  const std::uint16_t reason[] = {'R', 0xE9, 's', 0x4E2D, 0};
  const std::uint16_t place[] = {'K', 0xF6, 'l', 'n', 0};
  const std::uint16_t signer[] = {'S', 'i', 'g', 0};
  parms.ReasonA = "";
  parms.ReasonW = reason;
  parms.LocationA = "Bonn";  // a non-empty 8-bit text wins
  parms.LocationW = place;
  parms.ContactInfoA = "";
  parms.ContactInfoW = signer;
  // SignerA is still null from the initialisation, which covers the second way of having no 8-bit
  // text; ReasonA and ContactInfoA cover the empty string.
  parms.SignerW = signer;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  // One byte is enough, as this test looks at the texts and does not validate the signature.
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>("\x30"), 1), 0);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  const std::string dir = TestDir();
  WriteAll(dir + "/texts.pdf", std::string(reinterpret_cast<const char*>(bytes), size));
  Tarvoni::DeletePDF(pdf);
  Shell("qpdf --check '" + dir + "/texts.pdf'");
  // qpdf shows every text string of the signature dictionary as UTF-8.
  const std::string json = Shell("qpdf --json --json-key=qpdf '" + dir + "/texts.pdf'");
  // The units 0xE9 and 0x4E2D appear as the UTF-8 bytes C3 A9 and E4 B8 AD.
  EXPECT_NE(json.find("\"/Reason\": \"u:R\xc3\xa9s\xe4\xb8\xad\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/ContactInfo\": \"u:Sig\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/Name\": \"u:Sig\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/Location\": \"u:Bonn\""), std::string::npos) << json;
}

TEST(DocumentSigning, PagesWrittenEarlyCannotBeSignedAndTheDocumentStillCloses) {
  const std::string dir = TestDir();
  const std::string path = dir + "/flushed.pdf";
  Tarvoni::IPDF* pdf = NewDocument(path);
  // Flushing writes the finished page out ahead of closing, which is the state in which signing
  // has to be refused.
  ASSERT_EQ(Tarvoni::FlushPages(pdf, 0), 1);
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 4096;
  // The same code is returned for a reserved length of 0, so it does not by itself tell a caller
  // which condition failed.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->CloseAndSignFileExt(&parms)), 0xF7FFFF8Du);
  // The refusal must come before anything is closed, since the ordinary close has to work on the
  // same document afterwards.
  EXPECT_EQ(pdf->CloseFile(), 0);
  Tarvoni::DeletePDF(pdf);
  int status = 0;
  const std::string out = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  // No signature dictionary may be left over from the refused attempt.
  EXPECT_EQ(ReadAll(path).find("/Type/Sig"), std::string::npos);
}

TEST(DocumentSigning, RefusesBadRecordsAndCallsOutOfOrder) {
  Tarvoni::IPDF* pdf = NewDocument("");
  Tarvoni::TPDFSigParms parms{};
  // A size below the record's own. All refusals up to the close run on one document, so each of
  // them also checks that the one before did no damage.
  parms.StructSize = 76;
  parms.PKCS7ObjLen = 4096;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->CloseAndSignFileExt(&parms)), 0xFBFFFE68u);
  // The 80 bytes of the 32-bit layout hold no pointers of a 64-bit build:
  // that size is refused wherever it is not the record's own.
  if (sizeof(parms) != 80) {
    parms.StructSize = 80;
    EXPECT_EQ(static_cast<std::uint32_t>(pdf->CloseAndSignFileExt(&parms)), 0xFBFFFE68u);
  }
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 0;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->CloseAndSignFileExt(&parms)), 0xF7FFFF8Du);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->CloseAndSignFileExt(nullptr)), 0xF7FFFF18u);
  // Nothing has been prepared for signing yet, and the code differs from the one given once a file
  // is already finished.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>("x"), 1)),
            0xFBFFFE5Fu);
  // The document is untouched by the refusals and still closes.
  EXPECT_EQ(pdf->CloseFile(), 0);
  Tarvoni::DeletePDF(pdf);

  // One byte more than reserved is refused and names both lengths.
  pdf = NewDocument("");
  // The record is used again with its correct size still set; 16 bytes are reserved and 17 are
  // offered, the smallest excess possible.
  parms.PKCS7ObjLen = 16;
  parms.HashType = Tarvoni::htDetached;
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  const std::string tooLong(17, '\x30');
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>(tooLong.data()), 17)),
            0xDFFFFE4Cu);
  // The message is read before the document is deleted, and a null pointer is replaced because
  // std::string cannot be built from one.
  const char* message = pdf->GetErrorMessage();
  EXPECT_NE(std::string(message ? message : "").find("PKCS#7 object is longer"), std::string::npos);
  Tarvoni::DeletePDF(pdf);

  // Fewer bytes leave the rest of the placeholder at "0".
  pdf = NewDocument("");
  // The length of 16 and the hash type still stand in the record from the round before, so a new
  // document gets the same small placeholder.
  ASSERT_EQ(pdf->CloseAndSignFileExt(&parms), 0);
  ASSERT_EQ(pdf->FinishSignature(reinterpret_cast<const std::uint8_t*>("\xAB\xCD"), 2), 0);
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf->GetBuffer(&size);
  ASSERT_NE(bytes, nullptr);
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  // Two bytes become the digits ABCD, and the other 14 reserved bytes stay as 28 zeros, 32 digits
  // in all. Without this padding the gap would shrink and the offsets after it would no longer
  // fit.
  EXPECT_NE(file.find("/Contents<ABCD0000000000000000000000000000>/ByteRange[0 "), std::string::npos);
  Tarvoni::DeletePDF(pdf);
}

} // namespace document_signing_test
