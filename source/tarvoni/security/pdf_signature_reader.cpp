/*
 * Lists the signature fields of a parsed PDF and checks the signature in each. ReadSignatures
 * sends every top-level form field through one CSignatureWalker, which descends the tree, passes
 * names and field types down, and adds one TSignatureInfo per signature field. For a field with a
 * value it copies the dictionary entries, collects the file bytes named by the byte range, takes
 * the signature message from the gap between them, and has the PKCS #7 code compare the two. Raw
 * file bytes and parsed objects are used side by side, so data must be the very file that the
 * parser read.
 */
#include "tarvoni/security/pdf_signature_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/sign/digest_algorithms.h"
#include "foundation/drv_exception.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

namespace {

// Field trees deeper or larger than this are not walked further.
constexpr int kMaxFieldDepth = 32;
constexpr std::size_t kMaxFields = 100000;

// A missing string and an empty one both give an empty result. The stored length is used, so zero
// bytes inside the data survive.
std::string Bytes(const CPDFParsedString* s) {
  if (!s || !s->Data) return std::string();
  return std::string(reinterpret_cast<const char*>(s->Data), s->Length);
}

// A text string as UTF-8: UTF-16BE with its mark, else the bytes as they
// are (PDFDocEncoding agrees with ASCII, which field names use).
std::string Text(const CPDFParsedString* s) {
  const std::string raw = Bytes(s);
  if (raw.size() < 2 || static_cast<std::uint8_t>(raw[0]) != 0xFE || static_cast<std::uint8_t>(raw[1]) != 0xFF)
    return raw;
  std::string out;
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
    std::uint32_t c = static_cast<std::uint8_t>(raw[i]) << 8 | static_cast<std::uint8_t>(raw[i + 1]);
    // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The extra step of i skips the low half, which the loop would otherwise read as a
    // character of its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < raw.size()) {
      const std::uint32_t low = static_cast<std::uint8_t>(raw[i + 2]) << 8 | static_cast<std::uint8_t>(raw[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes hold 5 and 6 bits: U+00E9 becomes C3 A9. The longer forms below add 6 bits per
      // byte in the same way.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const char* HashName(std::int32_t id) {
  switch (DOCDRV::SigDigestAlgorithm(id)) {
    case DOCDRV::kOidSha1:
      return "SHA1";
    case DOCDRV::kOidSha256:
      return "SHA-256";
    case DOCDRV::kOidSha384:
      return "SHA-384";
    case DOCDRV::kOidSha512:
      return "SHA-512";
    case DOCDRV::kOidMd5:
      return "MD5";
    default:
      return "unknown";
  }
}

class CSignatureWalker {
 public:
  // Keeps references to the parser and the result list and does not copy the file data, so all of
  // them must outlive the walker.
  CSignatureWalker(CPDFFileParser& file, const std::uint8_t* data, std::size_t size,
                   std::vector<TSignatureInfo>& out)
      : m_File(file), m_Data(data), m_Size(size), m_Out(out) {}

  // Visits a field before its kids and hands its full name and type down, since a kid may leave
  // out either. A field "form" with a kid "sig1" is reported as "form.sig1".
  void Walk(CPDFParsedObj* node, const std::string& parentName, bool parentIsSig, int depth) {
    // The top level has depth 0. The size limit counts the fields seen in the whole form, as one
    // walker serves all top-level fields.
    if (depth > kMaxFieldDepth || m_Seen.size() >= kMaxFields) return;
    CPDFParsedDict* field = m_File.GetDictionary(node, false, true);
    if (!field || !m_Seen.insert(field).second) return;  // missing, or a loop back
    std::string name = parentName;
    if (CPDFParsedString* t = m_File.GetString(CPDFFileParser::FindKey(field->First, "/T", 2), false)) {
      if (!name.empty()) name += '.';
      name += Text(t);
    }
    CPDFParsedObj* type = CPDFFileParser::FindKey(field->First, "/FT", 3);
    // A field's own type wins, even when it is not a signature; only a field without one inherits
    // from its parent.
    const bool isSig = type ? m_File.IsName(type, "/Sig") : parentIsSig;
    CPDFParsedArray* kids = m_File.GetArray(CPDFFileParser::FindKey(field->First, "/Kids", 5), false);
    bool kidFields = false;
    if (kids) {
      for (CPDFParsedObj* kid = kids->First; kid; kid = kid->Next) {
        CPDFParsedDict* k = m_File.GetDictionary(kid, false, true);
        // Kids with a name are fields; without, they are the widgets of this one.
        if (k && CPDFFileParser::FindKey(k->First, "/T", 2)) {
          kidFields = true;
          Walk(kid, name, isSig, depth + 1);
        }
      }
    }
    // Only the lowest field of a branch is reported. One whose kids are all nameless widgets
    // counts as lowest, so a signature shown in several places is still listed once.
    if (isSig && !kidFields) Read(*field, name);
  }

 private:
  void Read(CPDFParsedDict& field, const std::string& name) {
    TSignatureInfo info;
    info.FieldName = name;
    CPDFParsedDict* v = m_File.GetDictionary(CPDFFileParser::FindKey(field.First, "/V", 2), false, true);
    // A field without a value has not been signed. It is listed all the same, with the verdict
    // that TSignatureInfo starts with.
    if (v) ReadDictionary(*v, info);
    m_Out.push_back(std::move(info));
  }

  std::string Name(CPDFParsedDict& dict, const char* key) {
    CPDFParsedObj* n = m_File.GetName(CPDFFileParser::FindKeyStr(dict.First, key), false);
    // The type is tested before the cast, so an entry of another kind gives an empty string. The
    // leading slash is dropped: "/ETSI.CAdES.detached" becomes "ETSI.CAdES.detached", the form
    // Verify compares with.
    if (!n || n->Type() != potName) return std::string();
    const auto* name = static_cast<CPDFParsedName*>(n);
    return name->Length > 1 ? std::string(name->Text + 1, name->Length - 1) : std::string();
  }

  void ReadDictionary(CPDFParsedDict& v, TSignatureInfo& info) {
    info.Filter = Name(v, "/Filter");
    info.SubFilter = Name(v, "/SubFilter");
    info.Reason = Text(m_File.GetString(CPDFFileParser::FindKey(v.First, "/Reason", 7), false));
    info.Location = Text(m_File.GetString(CPDFFileParser::FindKey(v.First, "/Location", 9), false));
    info.SigningTime = Bytes(m_File.GetString(CPDFFileParser::FindKey(v.First, "/M", 2), false));
    const std::int32_t* range = nullptr;
    const std::int32_t count = m_File.GetIntArray(CPDFFileParser::FindKey(v.First, "/ByteRange", 10), range);
    // The numbers are copied out of the parser's array; a missing entry leaves the list empty,
    // which SignedBytes refuses.
    for (std::int32_t i = 0; range && i < count; ++i) info.ByteRange.push_back(range[i]);
    if (CPDFParsedString* c = m_File.GetString(CPDFFileParser::FindKey(v.First, "/Contents", 9), false))
      if (c->Data) info.Contents.assign(c->Data, c->Data + c->Length);
    // Set before the first early return, so that a signature whose ranges are unusable does not
    // look like an unsigned field.
    info.Verdict = TSigVerdict::UnknownFailure;
    std::vector<std::uint8_t> signedBytes;
    if (!SignedBytes(info.ByteRange, signedBytes)) return;
    // /Contents is never encrypted, even in an encrypted file: the hex
    // string in the gap between the ranges is read as written.
    RawContents(info);
    const auto& r = info.ByteRange;
    // True if the first range starts the file and the second ends it: 0 840 960 240 in a file of
    // 1200 bytes, as 960 + 240 = 1200. Bytes appended after signing make it false. SignedBytes has
    // already ruled out negative numbers, so the casts keep the values.
    info.TotalDocumentSigned = r.size() == 4 && r[0] == 0 &&
                               static_cast<std::uint64_t>(r[2]) + static_cast<std::uint64_t>(r[3]) == m_Size;
    Verify(info, signedBytes);
  }

  // The bytes of the ranges, which must be pairs of offset and length
  // within the file, in order and without overlap.
  bool SignedBytes(const std::vector<std::int64_t>& r, std::vector<std::uint8_t>& out) const {
    if (r.empty() || r.size() % 2 || !m_Data) return false;
    std::uint64_t previousEnd = 0;
    for (std::size_t i = 0; i < r.size(); i += 2) {
      if (r[i] < 0 || r[i + 1] < 0) return false;
      const auto start = static_cast<std::uint64_t>(r[i]);
      const auto length = static_cast<std::uint64_t>(r[i + 1]);
      // The length is compared with what is left after start, not added to it, so huge numbers
      // cannot wrap around. Since ranges may not overlap, the collected bytes never exceed the
      // file size.
      if (start < previousEnd || start > m_Size || length > m_Size - start) return false;
      out.insert(out.end(), m_Data + start, m_Data + start + length);
      previousEnd = start + length;
    }
    return true;
  }

  // The hex string <...> that fills the gap after the first range, when
  // the gap holds exactly one.
  void RawContents(TSignatureInfo& info) const {
    // Relies on SignedBytes having accepted the ranges, which makes the offsets non-negative and
    // ordered. Whenever the gap does not fit the expected form, the method returns and Contents
    // keeps what the parser read.
    const auto& r = info.ByteRange;
    if (r.size() < 4) return;
    const auto start = static_cast<std::uint64_t>(r[0]) + static_cast<std::uint64_t>(r[1]);
    const auto end = static_cast<std::uint64_t>(r[2]);
    if (end < start + 2 || end > m_Size || m_Data[start] != '<' || m_Data[end - 1] != '>') return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve((end - start) / 2);
    int high = -1;
    // Runs over the text between the brackets only. Two digits make a byte and white space is
    // skipped, even between the two digits of one byte.
    for (std::uint64_t i = start + 1; i + 1 < end; ++i) {
      const std::uint8_t c = m_Data[i];
      int v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) continue;
      else return;  // not a hex string: keep what the parser read
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
        high = -1;
      }
    }
    // A single digit left over counts as if a 0 followed, as PDF prescribes: <4A 7> gives 4A 70.
    if (high >= 0) bytes.push_back(static_cast<std::uint8_t>(high << 4));
    info.Contents = std::move(bytes);
  }

  // Fills in the signer and the hash name as far as the message can be decoded, then sets the
  // verdict. The names are therefore present even when the signature is not valid or its format is
  // not checked here.
  static void Verify(TSignatureInfo& info, const std::vector<std::uint8_t>& signedBytes) {
    const bool detached = info.SubFilter == "adbe.pkcs7.detached" || info.SubFilter == "ETSI.CAdES.detached";
    const bool sha1 = info.SubFilter == "adbe.pkcs7.sha1";
    DOCDRV::P7SignedDataPtr message = DOCDRV::P7DecodeSignedData(info.Contents.data(), info.Contents.size());
    if (message && !message->certificates.empty()) {
      // The first certificate stands in until one is found whose issuer and serial number match
      // the first signer, because a message may carry its chain in any order.
      const DOCDRV::Cert* signer = message->certificates.front().get();
      if (!message->signers.empty())
        for (const auto& c : message->certificates) {
          DOCDRV::Bytes id;
          if (DOCDRV::P7IssuerAndSerial(*c, id) == 0 && id == message->signers.front().signerId) signer = c.get();
        }
      info.SignerName = signer->subjectText;
      for (const auto& e : signer->subject.entries)
        if (e.attributeType == DOCDRV::kOidCommonName) info.SignerCommonName = DOCDRV::DNValueText(e);
    }
    if (message) info.HashAlgorithm = HashName(message->digestAlgorithm);
    // Other formats are reported as not verified rather than as failed, since nothing was
    // compared.
    if (!detached && !sha1) {
      info.Verdict = TSigVerdict::NotVerified;
      return;
    }
    if (!message || message->signers.empty()) {
      info.Verdict = TSigVerdict::UnknownFailure;
      return;
    }
    const std::uint8_t* content = signedBytes.data();
    std::size_t length = signedBytes.size();
    DOCDRV::Bytes digest;
    if (sha1) {
      // The message signs the SHA-1 digest of the ranges, which it carries.
      if (DOCDRV::DigestBuffer(DOCDRV::kOidSha1, content, length, &digest) != 0) return;
      // This format signs a digest instead of the file bytes. The carried digest must first equal
      // the one just computed, which ties the message to this file; the check below then runs on
      // the message's own content, so the pointer is cleared.
      if (!message->hasContent || message->content != digest) {
        info.Verdict = TSigVerdict::DigestMismatch;
        return;
      }
      content = nullptr;
      length = 0;
    }
    // The error code is read after the check to tell the failures apart, so an older error must
    // not be left standing.
    DOCDRV::CryptoClearError();
    const int result = DOCDRV::P7VerifySignedData(*message, content, length);
    if (result == 0) {
      info.Verdict = TSigVerdict::Valid;
    } else if (result == 1) {
      // The stated digest differs from the ranges' (or from the one the
      // message's digest list asks for), or the signature value is wrong.
      DOCDRV::Bytes stated;
      const auto& signer = message->signers.front();
      const bool statedOk = DOCDRV::P7FindMessageDigest(signer.authAttributes, &stated) == 0;
      DOCDRV::Bytes actual;
      // Only the low 16 bits are compared with the reason code. An unmatched digest reported there
      // is enough for a mismatch verdict.
      const bool unmatched = (DOCDRV::CryptoGetError() & 0xFFFFu) == DOCDRV::kErrUnmatched;
      // Otherwise the ranges are hashed again with the signer's algorithm and compared with the
      // digest in the signed attributes. A difference means the document bytes do not match; equal
      // digests leave the signature value as the cause. In the SHA-1 format content is null and
      // this comparison is skipped.
      if (unmatched || (statedOk && content &&
                        DOCDRV::DigestBuffer(DOCDRV::SigDigestAlgorithm(signer.digestAlgorithm), content, length,
                                             &actual) == 0 &&
                        actual != stated))
        info.Verdict = TSigVerdict::DigestMismatch;
      else
        info.Verdict = TSigVerdict::InvalidSignature;
    } else {
      info.Verdict = TSigVerdict::UnknownFailure;
    }
  }

  CPDFFileParser& m_File;
  const std::uint8_t* m_Data;
  std::size_t m_Size;
  std::vector<TSignatureInfo>& m_Out;
  // Identifies fields by their address in the parser, which ends loops in the tree and also keeps
  // a field reached by two paths from being listed twice.
  std::unordered_set<const CPDFParsedDict*> m_Seen;
};

}  // namespace

// Returns the number of signature fields, 0 for a document without a form or field list, or a
// negative error code. After an error, out may still hold the fields read before it.
std::int32_t ReadSignatures(CPDFFileParser& file, const std::uint8_t* data, std::size_t size,
                            std::vector<TSignatureInfo>& out) {
  out.clear();
  if (!file.m_AcroForm) return 0;
  try {
    CPDFParsedDict* form = file.GetDictionary(file.m_AcroForm, false, true);
    CPDFParsedArray* fields = form ? file.GetArray(CPDFFileParser::FindKey(form->First, "/Fields", 7), false) : nullptr;
    if (!fields) return 0;
    CSignatureWalker walker(file, data, size, out);
    for (CPDFParsedObj* f = fields->First; f; f = f->Next) walker.Walk(f, std::string(), false, 0);
  } catch (const DOCDRV::CDrvException& e) {
    // A code that is not negative is replaced by -1, as the caller would otherwise take it for a
    // count.
    return e.Code() < 0 ? e.Code() : -1;
  }
  return static_cast<std::int32_t>(out.size());
}

// The texts are constants that the caller must not free. A value outside the enumeration gets the
// text for an unknown failure.
const char* SigVerdictText(TSigVerdict verdict) {
  switch (verdict) {
    case TSigVerdict::NotSigned:
      return "The signature form field is not signed.";
    case TSigVerdict::Valid:
      return "Signature is Valid.";
    case TSigVerdict::DigestMismatch:
      return "Digest Mismatch.";
    case TSigVerdict::InvalidSignature:
      return "Signature is Invalid.";
    case TSigVerdict::NotVerified:
      return "Signature has not yet been verified.";
    case TSigVerdict::UnknownFailure:
    default:
      return "Unknown Validation Failure.";
  }
}

}  // namespace Tarvoni
