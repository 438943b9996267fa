// Encrypted files: the reader opens them with their passwords and reads the
// same page count and decoded streams as qpdf does with the same password;
// wrong passwords, certificate security and hostile dictionaries give the
// engine's errors.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reader_test_support.h"
#include "run_tool.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"
#include "test_build.h"

namespace pdf_encrypted_open_test {

using namespace Tarvoni;

namespace {

// The reference reading that the reader's result is compared with. Pages stays text, as the helper
// script printed it, and an empty Pages means that no usable reading came back; callers test for
// that before they compare.
struct TRead {
  std::string Pages;
  // Keyed by object number. The values have the exact form that Crc() builds, so the two sides are
  // compared as plain strings.
  std::map<std::uint32_t, std::string> Streams;  // "length crc32"
};

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// The corpus counts as present when its README.md can be opened; the tests that read corpus files
// ask this first.
bool HaveCorpus() {
  std::FILE* f = std::fopen(Corpus("README.md").c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Makes one shell word of the text. Single quotes keep spaces, question marks and bytes above 7F
// as they are; a quote inside closes the word, adds an escaped quote and opens it again, so it's
// becomes 'it'\''s'. An empty password becomes '' and so still takes its place as an argument.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What qpdf reads with the password.
TRead QpdfRead(const std::string& path, const std::string& password, int* status) {
  // Path and password go through Quote because RunTool gets one command line, and several
  // passwords here hold spaces or are empty.
  const std::string out = test_tools::RunTool("/usr/bin/python3 " TARVONI_QPDF_STREAMS " " + Quote(path) + " " + Quote(password), status);
  TRead read;
  // The output is read by white space: a leading word that is dropped, the page count, then one
  // triple of object number, length and CRC for each stream. With no output Pages and Streams stay
  // empty, which callers notice by Pages.
  std::istringstream in(out);
  std::string word;
  in >> word >> read.Pages;
  std::uint32_t num;
  std::string length, crc;
  while (in >> num >> length >> crc) read.Streams[num] = length + " " + crc;
  return read;
}

// The size in decimal, a space and the CRC in eight lower-case digits with leading zeros. The
// spelling must match the helper script's, as the strings are compared whole; empty data give "0
// 00000000".
std::string Crc(const std::vector<std::uint8_t>& data) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
  return std::to_string(data.size()) + " " + text;
}

// Opens a file with a password (UTF-8) and compares it with qpdf's reading.
void ExpectReadsLike(const TRead& expected, const std::string& path, const std::string& password,
                     std::uint32_t pwdType) {
  // The helpers run many times from loops, so the trace names the file and password in the message
  // of a failed check.
  SCOPED_TRACE(path + " with password \"" + password + "\"");
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  // The second argument is the exact-password option. It is off here, so the reader may fall back
  // on the empty user password; the refusal tests show the difference.
  p.SetPasswordOptions(true, false);
  // Negative results are the engine's errors, and anything from 0 up is an opened file. A failed
  // ASSERT leaves this helper only, so the caller's loop goes on with its next case.
  ASSERT_GE(p.OpenFile(path.c_str(), pwdType, password.c_str()), 0);
  EXPECT_TRUE(p.IsEncrypted());
  EXPECT_EQ(std::to_string(p.PageCount()), expected.Pages);
  std::vector<std::uint8_t> data;
  int compared = 0;
  for (const auto& s : expected.Streams) {
    CPDFParsedObj* obj = p.GetObject(s.first);
    // The type is checked before the cast to CPDFParsedDict below, which does no check of its own.
    ASSERT_TRUE(obj != nullptr && obj->Type() == potStream) << "object " << s.first;
    std::int64_t n = p.GetStreamData(TObjIdent{s.first, 0}, static_cast<CPDFParsedDict*>(obj), data);
    // The buffer is reused for all streams. Clearing it when nothing was read keeps the bytes of
    // the stream before out of the comparison, so a failed read counts as "0 00000000" and matches
    // only a stream that qpdf found empty too.
    if (n <= 0) data.clear();
    EXPECT_EQ(Crc(data), s.second) << "stream " << s.first;
    ++compared;
  }
  // With an empty stream list the loop would check nothing and the test would pass; at least one
  // stream must have been compared.
  EXPECT_GT(compared, 0);
}

void ExpectReadsLikeQpdf(const std::string& path, const std::string& password, std::uint32_t pwdType) {
  int status = 0;
  const TRead expected = QpdfRead(path, password, &status);
  // Both a failing exit status and a reading without a page count stop here, before an empty
  // reference could be held against the reader.
  ASSERT_INSTALLED(status == 0 && !expected.Pages.empty(), "qpdf");
  ExpectReadsLike(expected, path, password, pwdType);
}

// Gives back the engine's result code as it is, for tests that expect a certain error. The
// password may be null, which means that none was given and has an error of its own, apart from
// that of a wrong one.
std::int32_t OpenWith(const std::string& path, std::uint32_t pwdType, const char* password, bool exact = false) {
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  p.SetPasswordOptions(true, exact);
  return p.OpenFile(path.c_str(), pwdType, password);
}

// The password is UTF-8, and PwdType says whether it is tried as the open (user) or the owner
// password. Some files are listed twice, once for each kind.
struct TCase {
  const char* Path;
  const char* Password;
  std::uint32_t PwdType;
};

} // namespace

TEST(EncryptedOpen, CorpusFilesReadLikeQpdfWithTheirPasswords) {
  NEED_CORPUS(HaveCorpus());
  const TCase cases[] = {
      {"pdf/encrypted/pdfium-encrypted_hello_world_r3.pdf", "h\xC3\xB4tel", ptOpen},
      {"pdf/encrypted/pdfium-encrypted_hello_world_r3.pdf", "\xC3\xA2ge", ptOwner},
      {"pdf/encrypted/pdfium-encrypted_hello_world_r5.pdf", "h\xC3\xB4tel", ptOpen},
      {"pdf/encrypted/pdfium-encrypted_hello_world_r5.pdf", "\xC3\xA2ge", ptOwner},
      {"pdf/encrypted/pdfjs-bug1782186.pdf", "Hello", ptOwner},
      {"pdf/encrypted/pdfjs-issue6010_2.pdf", "\xC3\xA6\xC3\xB8\xC3\xA5", ptOpen},
      {"pdf/encrypted/pdfjs-issue7665.pdf", "", ptOpen},
      {"pdf/encrypted/pdfminer-aes-256-m.pdf", "baz", ptOpen},
      {"pdf/encrypted/pdfminer-aes-256-m.pdf", "foo", ptOwner},
      {"pdf/encrypted/pypdf-r4-aes-v2-no-key-length.pdf", "", ptOpen},
      {"pdf/encrypted/pypdf-r5-owner-password.pdf", "asdfzxcv", ptOwner},
      {"pdf/encrypted/qpdf-V4-clearmeta.pdf", "", ptOpen},
      {"pdf/encrypted/qpdf-enc-R2-V1-O_master.pdf", "master", ptOwner},
      {"pdf/encrypted/qpdf-enc-R3-V2-U_view-O_view.pdf", "view", ptOpen},
      {"pdf/encrypted/qpdf-enc-XI-R6-V5-O_master.pdf", "master", ptOwner},
      {"pdf/encrypted/qpdf-encrypted-positive-P.pdf", "", ptOpen},
      {"pdf/encrypted/qpdf-invalid-id-xref.pdf", "", ptOpen},
      {"pdf/encrypted/qpdf-metadata-crypt-filter.pdf", "", ptOpen},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-twice.pdf", "\xEA\xB0\x80\xCC\xA3\xCC\x80", ptOwner},
      {"pdf/encrypted/safedocs-unicode-test-U2F874-correct.pdf", "Password\xE5\xBC\xB3!", ptOwner},
      {"pdf/encrypted/samplefiles-libreoffice-writer-password.pdf", "openpassword", ptOpen},
      {"pdf/valid/pdfminer-rc4-40.pdf", "baz", ptOpen},
      {"pdf/valid/pdfminer-aes-128.pdf", "foo", ptOwner},
      {"pdf/valid/pdfminer-aes-256-r6.pdf", "usersecret", ptOpen},
      {"pdf/valid/qpdf-encrypted-40-bit-R3.pdf", "623", ptOpen},
      {"pdf/valid/qpdf-encrypted-with-images.pdf", "", ptOpen},
      {"pdf/valid/qpdf-enc-XI-long-password.pdf",
       "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnmqwe"
       "rtyuiopasdfghjklzxcvbnm",
       ptOpen},
      {"pdf/valid/qpdf-enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf qwer", ptOwner},
      {"pdf/valid/qpdf-nontrivial-crypt-filter.pdf", "asdfqwer", ptOpen},
      {"pdf/valid/pdfminer-encrypted_doc_no_id.pdf", "", ptOpen},
  };
  // In this table the same text goes to qpdf and to the reader, so each password must be one that
  // qpdf accepts without preparation. Passwords that the two sides need in different forms have
  // their own test below.
  for (const TCase& c : cases) ExpectReadsLikeQpdf(Corpus(c.Path), c.Password, c.PwdType);
}

TEST(EncryptedOpen, RefusalsCarryTheEngineErrors) {
  NEED_CORPUS(HaveCorpus());
  // The same file appears with a null and with a wrong password, because the engine tells these
  // apart: ERR_NEED_PASSWORD for the first and ERR_BAD_OPEN_PASSWORD for the second. A wrong owner
  // password has a third code.
  struct TRefusal {
    const char* Path;
    std::uint32_t PwdType;
    const char* Password;
    std::int32_t Code;
  } cases[] = {
      // Certificate security needs a private key: a clear refusal.
      {"pdf/encrypted/pdfbox-AES128ExposedMeta.pdf", ptOpen, "", ERR_UNSUPPORTED_ENCRYPTION},
      {"pdf/encrypted/samplefiles-libreoffice-writer-password.pdf", ptOpen, nullptr, ERR_NEED_PASSWORD},
      {"pdf/encrypted/samplefiles-libreoffice-writer-password.pdf", ptOpen, "wrong", ERR_BAD_OPEN_PASSWORD},
      {"pdf/encrypted/pdfminer-aes-256-m.pdf", ptOwner, "bar", ERR_BAD_OWNER_PASSWORD},
      {"pdf/encrypted/pdfjs-issue6010_2.pdf", ptOpen, "aeoa", ERR_BAD_OPEN_PASSWORD},
      // Normalised with a newer Unicode: the plain password must not open it.
      {"pdf/encrypted/safedocs-unicode-test-U2F874-wrong.pdf", ptOwner, "Password\xE5\xBC\xB3!", ERR_BAD_OWNER_PASSWORD},
      {"pdf/damaged/qpdf-short-O-U.pdf", ptOwner, "19723102477", ERR_UNSUPPORTED_ENCRYPTION},
  };
  // The exact-password option is off here, so a wrong password is refused only when the file's
  // user password is not empty; keep that in mind when adding rows.
  for (const auto& c : cases) EXPECT_EQ(OpenWith(Corpus(c.Path), c.PwdType, c.Password), c.Code) << c.Path;
  // With the exact-password option the empty user password is not tried.
  EXPECT_EQ(OpenWith(Corpus("pdf/encrypted/qpdf-enc-R2-V1-O_master.pdf"), ptOwner, "wrong", true),
            ERR_BAD_OWNER_PASSWORD);
  // The control for the check above: same file and same wrong password, with only the option
  // changed. The file opens, through its empty user password.
  EXPECT_GE(OpenWith(Corpus("pdf/encrypted/qpdf-enc-R2-V1-O_master.pdf"), ptOwner, "wrong", false), 0);
}

// Files encrypted by qpdf with every method and each kind of password.
TEST(EncryptedOpen, QpdfEncryptedFilesReadLikeQpdf) {
  NEED_CORPUS(HaveCorpus());
  const std::string source = Corpus("pdf/valid/qpdf-20-pages.pdf");
  const std::string plain = std::string(test_build::OutputRoot()) + "/enc_source.pdf";
  int status = 0;
  test_tools::RunTool("qpdf --password=owner --decrypt " + Quote(source) + " " + Quote(plain), &status);
  // qpdf exits with 3 when it wrote its output but had warnings, which is good enough for the
  // source file.
  ASSERT_INSTALLED(status == 0 || status == 3, "qpdf");
  struct TMethod {
    const char* Name;
    const char* Args;  // after the two passwords
  } methods[] = {
      {"rc4-40", "40"}, {"rc4-128", "128 --use-aes=n"}, {"aes-128", "128 --use-aes=y"}, {"aes-256", "256"}};
  // User and Owner are what qpdf encrypts with, Given is what the reader is opened with. The three
  // rows cover a user password outside ASCII, an owner password and an empty user password.
  struct TPasswords {
    const char* User;
    const char* Owner;
    const char* Given;
    std::uint32_t PwdType;
  } passwords[] = {{"us\xC3\xA9r", "own", "us\xC3\xA9r", ptOpen}, {"usr", "own", "own", ptOwner}, {"", "own", "", ptOpen}};
  for (const auto& m : methods) {
    // qpdf numbers the objects alike whatever the passwords: one reading
    // of each method serves all three files.
    TRead expected;
    for (const auto& pw : passwords) {
      // The name depends on the method only, so the three password rounds use the same path one
      // after the other; the file is removed at the end of each round.
      const std::string out = std::string(test_build::OutputRoot()) + "/enc_" + m.Name + ".pdf";
      test_tools::RunTool("qpdf --allow-weak-crypto --encrypt " + Quote(pw.User) + " " + Quote(pw.Owner) + " " + m.Args +
                              " -- " + Quote(plain) + " " + Quote(out),
                          &status);
      ASSERT_EQ(status, 0) << m.Name;
      // Only the first round of a method runs the slow qpdf reading; the later two find Pages
      // filled and use it again.
      if (expected.Pages.empty()) {
        expected = QpdfRead(out, pw.Given, &status);
        ASSERT_INSTALLED(status == 0 && !expected.Pages.empty(), "qpdf");
      }
      ExpectReadsLike(expected, out, pw.Given, pw.PwdType);
      // The wrong password is tried only when there is a user password. With an empty one,
      // OpenWith would fall back on it and the file would open instead of giving the error.
      if (*pw.User) {
        EXPECT_EQ(OpenWith(out, ptOpen, "nope"), ERR_BAD_OPEN_PASSWORD) << m.Name;
      }
      std::remove(out.c_str());
    }
  }
  std::remove(plain.c_str());
}

// Passwords qpdf stored as they were typed open with the same text: an
// AES-256 password with a no-break space or a tab (not changed or refused
// on the way), and an AES-128 password of question marks, which is what a
// text without PDFDocEncoding bytes becomes.
TEST(EncryptedOpen, PasswordsOpenFilesWithTheTextQpdfStored) {
  NEED_CORPUS(HaveCorpus());
  const std::string source = Corpus("pdf/valid/qpdf-20-pages.pdf");
  const std::string plain = std::string(test_build::OutputRoot()) + "/typed_source.pdf";
  const std::string out = std::string(test_build::OutputRoot()) + "/typed.pdf";
  int status = 0;
  test_tools::RunTool("qpdf --password=owner --decrypt " + Quote(source) + " " + Quote(plain), &status);
  ASSERT_INSTALLED(status == 0 || status == 3, "qpdf");
  // Stored is what qpdf encrypts with, Given is what the reader gets. The first literal is split
  // before its b because a hex escape takes in all hex digits that follow: \xA0b would be read as
  // one escape and not as a byte and a letter.
  struct TTyped {
    const char* Stored;
    const char* Args;
    const char* Given;
  } cases[] = {{"a\xC2\xA0" "b", "256", "a\xC2\xA0" "b"},
               {"a\tb", "256", "a\tb"},
               {"??", "128 --use-aes=y", "\xE6\x97\xA5\xE6\x9C\xAC"}};
  for (const TTyped& c : cases) {
    // Both methods in the table are AES, so the switch that allows weak encryption is not needed
    // here.
    test_tools::RunTool("qpdf --encrypt " + Quote(c.Stored) + " own " + c.Args + " -- " + Quote(plain) + " " + Quote(out),
                        &status);
    ASSERT_EQ(status, 0) << c.Stored;
    ExpectReadsLikeQpdf(out, c.Stored, ptOpen);
    // qpdf reads with the stored text and the reader with the given one. In the third case they
    // differ: the given text is two characters of three bytes each, and the file's password is two
    // question marks, so the reader must put one question mark for a character, not one for a
    // byte.
    const TRead expected = QpdfRead(out, c.Stored, &status);
    ExpectReadsLike(expected, out, c.Given, ptOpen);
    std::remove(out.c_str());
  }
  std::remove(plain.c_str());
}

// A signed file encrypted by qpdf: the signature bytes stay as they were
// signed (a signature dictionary's /Contents is never encrypted), whether
// /Type names the dictionary before or after /Contents; the /Contents of
// any other dictionary is decrypted as every string is. (qpdf encrypts
// the /Contents of time-stamp dictionaries and of signature dictionaries
// without /Type, which the reader keeps as well.)
TEST(EncryptedOpen, SignatureContentsAreNotDecrypted) {
  using namespace ReaderTest;
  // The length is given because the bytes include zeros; without it the string would end before
  // the fourth byte.
  const std::string signature("\x30\x82\x01\x00\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02\x00\xFF\x7F", 18);
  std::string hex;
  // The unsigned type matters: as a signed char, 82 would be widened to FFFFFF82 and the
  // three-byte buffer would keep only "FF" of it.
  for (unsigned char c : signature) {
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02X", c);
    hex += pair;
  }
  const std::string sigKeys = "/Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30]";
  // Fields 5, 6 and 7 lead to the values 8, 9 and 10. In object 9 /Type comes last, so the reader
  // has passed /Contents before it learns that the dictionary is a signature. Object 10 is the
  // counterpart whose /Contents must be decrypted. The trailer makes object 4 the catalog, as it
  // carries the form.
  const std::string source = MakePdf(MinimalObjects({
      {4, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /SigFlags 3 >> >>"},
      {5, "<< /FT /Sig /T (first) /V 8 0 R /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
      {6, "<< /FT /Sig /T (second) /V 9 0 R /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
      {7, "<< /FT /Tx /T (note) /V 10 0 R /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
      {8, "<< /Type /Sig /Contents <" + hex + "> " + sigKeys + " >>"},
      {9, "<< /Contents <" + hex + "> " + sigKeys + " /Type /Sig >>"},
      {10, "<< /Type /Annot /Contents (A note, not a signature) /Subtype /Text /Rect [0 0 1 1] >>"},
  }), "/Root 4 0 R");
  const std::string plain = std::string(test_build::OutputRoot()) + "/enc_signed_source.pdf";
  {
    // Binary mode, since a PDF file refers to its objects by byte offset and a changed line end
    // would move them.
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    ASSERT_TRUE(f != nullptr);
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
  }
  for (const char* method : {"128 --use-aes=n", "256"}) {
    SCOPED_TRACE(method);
    const std::string out = std::string(test_build::OutputRoot()) + "/enc_signed.pdf";
    int status = 0;
    // Object streams are disabled because strings inside one are not encrypted singly, only the
    // stream as a whole. The test needs each /Contents to be a string of its own in the file.
    test_tools::RunTool(std::string("qpdf --allow-weak-crypto --object-streams=disable --encrypt usr own ") + method +
                            " -- " + Quote(plain) + " " + Quote(out),
                        &status);
    ASSERT_INSTALLED(status == 0 || status == 3, "qpdf");
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    ASSERT_GE(p.OpenFile(out.c_str(), ptOpen, "usr"), 0);
    ASSERT_TRUE(p.IsEncrypted());
    // The way to the strings is catalog, /AcroForm, /Fields, each field's /V and then /Contents.
    // FindKey takes the key's length with its slash, so "/AcroForm" is 9 and "/V" is 2.
    CPDFParsedDict* form = p.GetDictionary(CPDFFileParser::FindKey(p.Catalog()->First, "/AcroForm", 9), true, false);
    ASSERT_TRUE(form != nullptr);
    CPDFParsedArray* fields = p.GetArray(CPDFFileParser::FindKey(form->First, "/Fields", 7), true);
    ASSERT_TRUE(fields != nullptr);
    std::vector<std::string> contents;
    for (CPDFParsedObj* field = fields->First; field; field = field->Next) {
      CPDFParsedDict* dict = p.GetDictionary(field, true, false);
      ASSERT_TRUE(dict != nullptr);
      CPDFParsedDict* value = p.GetDictionary(CPDFFileParser::FindKey(dict->First, "/V", 2), true, false);
      ASSERT_TRUE(value != nullptr);
      CPDFParsedString* text = p.GetString(CPDFFileParser::FindKey(value->First, "/Contents", 9), true);
      ASSERT_TRUE(text != nullptr);
      // Built with the length, as the signature holds zero bytes that would cut a C string short.
      contents.emplace_back(reinterpret_cast<const char*>(text->Data), text->Length);
    }
    // The contents stand in the order of /Fields: the signature with /Type first, the one with
    // /Type last, then the note. The count is checked before the indexing below.
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0], signature);
    EXPECT_EQ(contents[1], signature);
    EXPECT_EQ(contents[2], "A note, not a signature");
    std::remove(out.c_str());
  }
  std::remove(plain.c_str());
}

// AES-256 passwords are checked as typed and, failing that, prepared with
// SASLprep over Unicode 3.2: the expectations of the PDF Association's
// Unicode password files (corpus README), except that a file whose password
// is the typed text opens with it. qpdf applies no SASLprep and needs the
// stored form; read with it, the file's streams must be the same.
TEST(EncryptedOpen, UnicodePasswordsArePreparedWithSaslprep) {
  NEED_CORPUS(HaveCorpus());
  const std::string jamo = "\xE1\x84\x80\xCC\x80\xE1\x85\xA1\xCC\xA3";  // U+1100 U+0300 U+1161 U+0323
  const std::string syllable = "\xEA\xB0\x80\xCC\x80\xCC\xA3";              // U+AC00 U+0300 U+0323
  // Canonical ordering puts U+0323 (combining class 220) before U+0300 (class 230), so normalising
  // the syllable text gives this one. The table uses that: the syllable text typed must open the
  // file whose stored password is the reordered text.
  const std::string reordered = "\xEA\xB0\x80\xCC\xA3\xCC\x80";             // U+AC00 U+0323 U+0300
  // In the first row the typed text holds U+00AA and U+00AD. SASLprep maps the first to a plain
  // "a" and drops the second, which gives "SaSLprep", the form that qpdf needs. Where Typed and
  // Prepared are equal, the typed text itself is the file's password.
  struct TUnicodeCase {
    const char* Path;
    std::string Typed;     // the password given to the engine
    std::string Prepared;  // what qpdf needs; "" when the file must not open
    std::uint32_t PwdType;
  } cases[] = {
      {"pdf/valid/pdfjs-saslprep-r6.pdf", "S\xC2\xAASL\xC2\xADprep", "SaSLprep", ptOpen},
      {"pdf/encrypted/safedocs-unicode-test-U2F874-correct.pdf", "Password\xF0\xAF\xA1\xB4!", "Password\xE5\xBC\xB3!",
       ptOwner},
      {"pdf/encrypted/safedocs-unicode-test-U2F874-wrong.pdf", "Password\xF0\xAF\xA1\xB4!", "", ptOwner},
      {"pdf/encrypted/safedocs-unicode-test-U2F874-wrong.pdf", "Password\xE5\xBD\x93!", "Password\xE5\xBD\x93!", ptOwner},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-twice.pdf", jamo, "", ptOwner},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-twice.pdf", syllable, reordered, ptOwner},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-twice.pdf", reordered, reordered, ptOwner},
      // The single-pass result of Unicode 3.2's letter is not a SASLprep
      // result: no prepared password opens this file, only its own text.
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-once.pdf", syllable, syllable, ptOwner},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-unicode32-once.pdf", jamo, "", ptOwner},
      {"pdf/encrypted/safedocs-unicode-corrigendum5-fixed.pdf", jamo, jamo, ptOwner},
  };
  for (const TUnicodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + " " + c.Typed);
    const std::string path = Corpus(c.Path);
    if (c.Prepared.empty()) {
      // The exact-password option is on, so an empty user password cannot open the file and hide a
      // wrong acceptance. Only the sign is checked: any error will do.
      EXPECT_LT(OpenWith(path, c.PwdType, c.Typed.c_str(), true), 0);
      continue;
    }
    int status = 0;
    // The two sides get different texts on purpose: qpdf the prepared one, the reader the typed
    // one. Equal streams then show that the reader reached the same key.
    const TRead expected = QpdfRead(path, c.Prepared, &status);
    ASSERT_INSTALLED(status == 0 && !expected.Pages.empty(), "qpdf");
    ExpectReadsLike(expected, path, c.Typed, c.PwdType);
  }
}

// The strings of a cross-reference stream's dictionary are never
// encrypted: its /ID reads as qpdf shows it, with RC4 and with AES.
TEST(EncryptedOpen, CrossReferenceStreamIdsStayAsStored) {
  using namespace ReaderTest;
  const std::string plain = std::string(test_build::OutputRoot()) + "/xref_id_source.pdf";
  {
    const std::string source = MakePdf(MinimalObjects({{4, "<< /Title (plain) >>"}}),
                                       "/Root 1 0 R /Info 4 0 R /ID [<00112233445566778899AABBCCDDEEFF><0123456789ABCDEF0123456789ABCDEF>]");
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    ASSERT_TRUE(f != nullptr);
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
  }
  for (const char* method : {"128 --use-aes=n", "128 --use-aes=y", "256"}) {
    SCOPED_TRACE(method);
    const std::string out = std::string(test_build::OutputRoot()) + "/xref_id.pdf";
    int status = 0;
    // Generating object streams makes qpdf write a cross-reference stream in place of a classic
    // table, and its dictionary is where the /ID under test stands.
    test_tools::RunTool(std::string("qpdf --allow-weak-crypto --object-streams=generate --encrypt usr own ") + method +
                            " -- " + Quote(plain) + " " + Quote(out),
                        &status);
    ASSERT_INSTALLED(status == 0, "qpdf");
    // The last cross-reference stream: its number is at its startxref offset.
    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_TRUE(f != nullptr);
    std::string file;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof(block), f)) > 0;) file.append(block, n);
    std::fclose(f);
    // Searched from the end, so that the last startxref counts if the file has more than one.
    const std::size_t startxref = file.rfind("startxref");
    ASSERT_NE(startxref, std::string::npos);
    // Two numbers are read in turn. Nine characters past "startxref" stands the offset, with the
    // line break skipped by stoull; at that offset stands the object header, where stoul stops at
    // the first space. "12 0 obj" gives 12.
    const std::uint32_t number = static_cast<std::uint32_t>(
        std::stoul(file.substr(static_cast<std::size_t>(std::stoull(file.substr(startxref + 9))))));
    const std::string shown = test_tools::RunTool("qpdf --password=usr --show-object=" + std::to_string(number) + " " +
                                                  Quote(out), &status);
    ASSERT_EQ(status, 0) << shown;
    const std::size_t id = shown.find("/ID [ <");
    ASSERT_NE(id, std::string::npos) << shown;
    // "/ID [ <" is 7 characters long, and the 32 hex digits after it are the 16 bytes of the first
    // identifier.
    const std::string expected = shown.substr(id + 7, 32);

    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    ASSERT_GE(p.OpenFile(out.c_str(), ptOpen, "usr"), 0);
    CPDFParsedObj* xref = p.GetObject(number);
    ASSERT_TRUE(xref != nullptr && xref->Type() == potStream);
    CPDFParsedArray* ids = p.GetArray(CPDFFileParser::FindKey(static_cast<CPDFParsedDict*>(xref)->First, "/ID", 3), true);
    ASSERT_TRUE(ids != nullptr && ids->First != nullptr);
    CPDFParsedString* first = p.GetString(ids->First, true);
    ASSERT_TRUE(first != nullptr);
    std::string hex;
    // Written in lower case, since the result is compared as text with the digits that qpdf
    // printed.
    for (std::uint32_t i = 0; i < first->Length; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof(pair), "%02x", first->Data[i]);
      hex += pair;
    }
    EXPECT_EQ(hex, expected);
    // Strings of other objects are still decrypted.
    CPDFParsedDict* info = p.DocInfo();
    // The title is read after the cross-reference stream, so an exemption from decryption that
    // outlasted that object would show here as a garbled title.
    ASSERT_TRUE(info != nullptr);
    CPDFParsedString* title = p.GetString(CPDFFileParser::FindKey(info->First, "/Title", 6), true);
    ASSERT_TRUE(title != nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title->Data), title->Length), "plain");
    std::remove(out.c_str());
  }
  std::remove(plain.c_str());
}

// An /ID value whose parse fails (a name longer than the reader takes)
// costs its object only: strings read afterwards are still decrypted.
TEST(EncryptedOpen, FailedIdValueLeavesLaterStringsDecrypted) {
  using namespace ReaderTest;
  const std::string plain = std::string(test_build::OutputRoot()) + "/long_id_source.pdf";
  {
    // Object 4 has the /ID array with a name of 500 letters, object 5 a plain string. They are
    // separate objects so that the failure of the first can be told from the reading of the
    // second.
    auto objs = MinimalObjects({{4, "<< /ID [/" + std::string(500, 'A') + "] >>"}, {5, "(secret)"}});
    // The catalog is replaced so that both objects can be reached from it, by /X and /S.
    objs[0].Body = "<< /Type /Catalog /Pages 2 0 R /X 4 0 R /S 5 0 R >>";
    const std::string source = MakePdf(objs);
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    ASSERT_TRUE(f != nullptr);
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
  }
  const std::string out = std::string(test_build::OutputRoot()) + "/long_id.pdf";
  int status = 0;
  test_tools::RunTool("qpdf --allow-weak-crypto --object-streams=disable --encrypt usr own 128 --use-aes=n -- " +
                          Quote(plain) + " " + Quote(out),
                      &status);
  ASSERT_INSTALLED(status == 0, "qpdf");
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_GE(p.OpenFile(out.c_str(), ptOpen, "usr"), 0);
  ASSERT_TRUE(p.IsEncrypted());
  CPDFParsedObj* first = p.Catalog()->First;
  // This lookup must come before that of /S: it makes the reader run into the failing /ID value,
  // and only then does the next read say anything about the state left behind.
  EXPECT_EQ(p.GetDictionary(CPDFFileParser::FindKey(first, "/X", 2), false, false), nullptr);
  CPDFParsedString* text = p.GetString(CPDFFileParser::FindKey(first, "/S", 2), true);
  ASSERT_TRUE(text != nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Data), text->Length), "secret");
  std::remove(out.c_str());
  std::remove(plain.c_str());
}

TEST(EncryptedOpen, HostileEncryptionDictionariesAreRefused) {
  using namespace ReaderTest;
  // 64 hex digits are 32 bytes, the length that /O and /U have up to revision 4. The value is
  // filler: these dictionaries must be refused before a password matters.
  const std::string o32 = "<" + std::string(64, '1') + ">";
  const std::string trailer = "/Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899AABBCCDDEEFF><00>]";
  // Each row is meant to be wrong in one respect, with the other entries in order. In the last one
  // /O and /U have 96 digits, or 48 bytes, as revision 6 wants, so what is missing is /OE, /UE and
  // /Perms.
  struct THostile {
    const char* What;
    std::string Dict;
  } cases[] = {
      {"unknown handler", "<< /Filter /FooSecurity /V 1 /R 2 /O " + o32 + " /U " + o32 + " /P -4 >>"},
      {"version 3", "<< /Filter /Standard /V 3 /R 3 /O " + o32 + " /U " + o32 + " /P -4 >>"},
      {"revision 7", "<< /Filter /Standard /V 2 /R 7 /O " + o32 + " /U " + o32 + " /P -4 >>"},
      {"absurd length", "<< /Filter /Standard /V 2 /R 3 /Length 4096 /O " + o32 + " /U " + o32 + " /P -4 >>"},
      {"negative length", "<< /Filter /Standard /V 2 /R 3 /Length -8 /O " + o32 + " /U " + o32 + " /P -4 >>"},
      {"short O", "<< /Filter /Standard /V 2 /R 3 /O <0102> /U " + o32 + " /P -4 >>"},
      {"no U", "<< /Filter /Standard /V 2 /R 3 /O " + o32 + " /P -4 >>"},
      {"unknown method", "<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /None >> >> /StmF /StdCF /StrF /StdCF /O " +
                             o32 + " /U " + o32 + " /P -4 >>"},
      {"revision 6 without OE UE Perms",
       "<< /Filter /Standard /V 5 /R 6 /O <" + std::string(96, '1') + "> /U <" + std::string(96, '2') + "> /P -4 >>"},
  };
  for (const auto& c : cases) {
    // Object 4 is the encryption dictionary that the trailer names.
    const std::string pdf = MakePdf(MinimalObjects({{4, c.Dict}}), trailer);
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    EXPECT_EQ(p.OpenBuffer(Bytes(pdf), pdf.size(), ptOpen, "", 0, 0), ERR_UNSUPPORTED_ENCRYPTION) << c.What;
  }
  // A wrong /Perms refuses every password of a revision 6 file (whose
  // strings and streams are encrypted: without them it would open).
  const std::string r6 = "<< /Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> "
                         "/StmF /StdCF /StrF /StdCF /O <" + std::string(96, '1') + "> /U <" + std::string(96, '2') +
                         "> /OE <" + std::string(64, '3') + "> /UE <" + std::string(64, '4') + "> /Perms <" +
                         std::string(32, '5') + "> /P -4 >>";
  const std::string pdf = MakePdf(MinimalObjects({{4, r6}}), trailer);
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  // This dictionary is complete and its lengths fit, so the answer is not
  // ERR_UNSUPPORTED_ENCRYPTION. With an empty open password the engine reports that a password is
  // needed rather than that a wrong one was given.
  EXPECT_EQ(p.OpenBuffer(Bytes(pdf), pdf.size(), ptOpen, "", 0, 0), ERR_NEED_PASSWORD);
}


namespace {

void WriteFile(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f != nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// A file that cannot be opened gives an empty string; the caller notices when its search in the
// data fails.
std::string ReadFile(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof(block), f)) > 0;) data.append(block, n);
    std::fclose(f);
  }
  return data;
}

std::string Text(const CPDFParsedString* s) {
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s->Data), s->Length) : std::string("<none>");
}

// An array and not a pointer, because /Length below is taken from its sizeof less the closing
// zero.
const char kPageContent[] = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";

// Catalog, page tree, a page with its content in object 5, document
// information in object 4 and the encryption dictionary in object 6 (none
// when it is empty).
std::string ClearDocument(const std::string& encrypt, const std::string& ids) {
  using namespace ReaderTest;
  // Without encryption object 6 is still there as null, so the object numbers are the same in both
  // forms; the trailer then has no /Encrypt.
  auto objs = MinimalObjects({{4, "<< /Title (SecretTitle) >>"},
                              {5, "<< /Length " + std::to_string(sizeof(kPageContent) - 1) + " >>\nstream\n" +
                                      kPageContent + "\nendstream"},
                              {6, encrypt.empty() ? "null" : encrypt}});
  // The list counts from 0, so index 2 is object 3, the page. Its new body ties it to the content
  // in object 5.
  objs[2].Body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>";
  return MakePdf(objs, "/Root 1 0 R /Info 4 0 R " + (encrypt.empty() ? std::string() : "/Encrypt 6 0 R ") + "/ID " + ids);
}

// The title and the page content as the reader gives them.
void ExpectClearValues(const std::string& pdf, const char* password) {
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  // The password may be null for a document that must open without one. Title and content are
  // stored in clear, so a reader that decrypted them anyway would give other bytes and fail the
  // checks below.
  ASSERT_EQ(p.OpenBuffer(ReaderTest::Bytes(pdf), pdf.size(), ptOpen, password, 0, 0), 0);
  ASSERT_TRUE(p.DocInfo() != nullptr);
  EXPECT_EQ(Text(p.GetString(CPDFFileParser::FindKey(p.DocInfo()->First, "/Title", 6), true)), "SecretTitle");
  CPDFParsedObj* content = p.GetObject(5);
  ASSERT_TRUE(content != nullptr && content->Type() == potStream);
  std::vector<std::uint8_t> data;
  ASSERT_GT(p.GetStreamData(TObjIdent{5, 0}, static_cast<CPDFParsedDict*>(content), data), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), kPageContent);
}

} // namespace

// A crypt filter without /CFM names no method: the data it stands for are
// stored in clear, as qpdf reads them too. The keys come from qpdf, for
// the empty user password, so the password check succeeds.
TEST(EncryptedOpen, CryptFilterWithoutMethodLeavesDataInClear) {
  using namespace ReaderTest;
  const std::string dir = test_build::OutputRoot();
  const std::string plain = dir + "/no_cfm_source.pdf", keyed = dir + "/no_cfm_keys.pdf", path = dir + "/no_cfm.pdf";
  WriteFile(plain, MakePdf(MinimalObjects(), "/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]"));
  int status = 0;
  // --force-V4 makes qpdf describe even RC4 by a crypt filter. That gives the dictionary a /CFM
  // entry to take out, along with key values that fit the empty user password.
  test_tools::RunTool("qpdf --allow-weak-crypto --encrypt '' own 128 --use-aes=n --force-V4 -- " + Quote(plain) + " " +
                          Quote(keyed),
                      &status);
  ASSERT_INSTALLED(status == 0, "qpdf");
  const std::string trailer = test_tools::RunTool("qpdf --show-object=trailer " + Quote(keyed), &status);
  const std::size_t enc = trailer.find("/Encrypt "), ids = trailer.find("/ID [");
  ASSERT_TRUE(enc != std::string::npos && ids != std::string::npos) << trailer;
  // "/Encrypt " has 9 characters; stoi reads the object number after them and stops at the space.
  std::string dict = test_tools::RunTool("qpdf --show-object=" + std::to_string(std::stoi(trailer.substr(enc + 9))) + " " +
                                         Quote(keyed), &status);
  const std::size_t cfm = dict.find("/CFM /V2 ");
  ASSERT_NE(cfm, std::string::npos) << dict;
  // Removes the nine characters of "/CFM /V2 " and leaves the rest of the filter, and the values
  // for the password check, as qpdf wrote them.
  dict.erase(cfm, 9);
  // The identifiers are taken over because the first one goes into the key: with another /ID the
  // password check would fail. The piece runs from "[" to "]" inclusive: with "/ID [" at 100 and
  // "]" at 150 it starts at 104 and is 47 long.
  const std::string pdf = ClearDocument(dict, trailer.substr(ids + 4, trailer.find(']', ids) - ids - 3));
  WriteFile(path, pdf);
  // Shows first that qpdf takes the document in the same way. Its messages are sent away, since
  // the output is compared whole.
  EXPECT_EQ(test_tools::RunTool("qpdf --show-object=4 " + Quote(path) + " 2>/dev/null"), "<< /Title (SecretTitle) >>\n");
  EXPECT_EQ(test_tools::RunTool("qpdf --show-object=5 --filtered-stream-data " + Quote(path) + " 2>/dev/null"),
            std::string(kPageContent));
  ExpectClearValues(pdf, "");
  for (const std::string& f : {plain, keyed, path}) std::remove(f.c_str());
}

// With strings and streams both unencrypted the document opens without
// its password (flag bit 0), whether or not embedded files are encrypted.
TEST(EncryptedOpen, IdentityStringsAndStreamsOpenWithoutPassword) {
  // Filler values, not made from any password, so the opening below must come from the /Identity
  // filters and not from a password check.
  const std::string o32 = "<" + std::string(64, '1') + ">", u32 = "<" + std::string(64, '2') + ">";
  for (const char* eff : {"", "/EFF /StdCF "}) {
    SCOPED_TRACE(eff);
    const std::string pdf = ClearDocument(
        std::string("<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> ") +
            eff + "/StmF /Identity /StrF /Identity /O " + o32 + " /U " + u32 + " >>",
        "[<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]");
    ExpectClearValues(pdf, nullptr);
    // Opened a second time because ExpectClearValues keeps its parser to itself, and the flags are
    // wanted here.
    DOCDRV::CErrLog log;
    CPDFFileParser p(&log);
    ASSERT_EQ(p.OpenBuffer(ReaderTest::Bytes(pdf), pdf.size(), ptOpen, nullptr, 0, 0), 0);
    EXPECT_EQ(p.Flags() & CPDFFileParser::FLAG_NO_DECRYPT, CPDFFileParser::FLAG_NO_DECRYPT);
  }
}

// An encryption dictionary without /Filter is read as the standard
// handler's: its password opens the file.
TEST(EncryptedOpen, DictionaryWithoutFilterOpensWithItsPassword) {
  using namespace ReaderTest;
  const std::string dir = test_build::OutputRoot();
  const std::string plain = dir + "/no_filter_source.pdf", path = dir + "/no_filter.pdf";
  WriteFile(plain, ClearDocument("", "[<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]"));
  int status = 0;
  test_tools::RunTool("qpdf --allow-weak-crypto --object-streams=disable --encrypt usr own 128 --use-aes=y -- " +
                          Quote(plain) + " " + Quote(path),
                      &status);
  ASSERT_INSTALLED(status == 0, "qpdf");
  std::string pdf = ReadFile(path);
  const std::size_t filter = pdf.find("/Filter /Standard");
  ASSERT_NE(filter, std::string::npos);
  // Overwritten with as many spaces as the text has characters (7, 1 and 9), so the bytes after it
  // keep their place and the file's cross-reference offsets stay right.
  pdf.replace(filter, 17, std::string(17, ' '));
  DOCDRV::CErrLog log;
  CPDFFileParser p(&log);
  ASSERT_EQ(p.OpenBuffer(Bytes(pdf), pdf.size(), ptOpen, "usr", 0, 0), 0);
  EXPECT_TRUE(p.IsEncrypted());
  ASSERT_TRUE(p.DocInfo() != nullptr);
  EXPECT_EQ(Text(p.GetString(CPDFFileParser::FindKey(p.DocInfo()->First, "/Title", 6), true)), "SecretTitle");
  // A parser of its own, so nothing from the successful opening can help. The refusal shows that
  // the password is still checked when /Filter is missing.
  CPDFFileParser q(&log);
  EXPECT_EQ(q.OpenBuffer(Bytes(pdf), pdf.size(), ptOpen, "wrong", 0, 0), ERR_BAD_OPEN_PASSWORD);
  std::remove(plain.c_str());
  std::remove(path.c_str());
}

}  // namespace pdf_encrypted_open_test
