// Closing a document with a digital signature: from a PKCS #12 container
// (CloseAndSignFile, CloseAndSignFileEx) or by the caller, who signs the
// byte ranges handed out by CloseAndSignFileExt and gives the PKCS #7 object
// back with FinishSignature.
//
// The document is written to memory first with a placeholder for the
// signature and patched there. A signature made here, and one the caller
// makes over the ranges themselves (htDetached), reach the output only
// once they are in place. When the caller signs a digest, a file the
// engine opened receives the document with its placeholder of zeros at
// once, and FinishSignature writes the signature into it; a caller's file
// handle (which may not seek back) receives the signed document whole.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "crypto/drv_sha.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/security/pdf_signer.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kErrStructSize;
constexpr std::int32_t kHiddenSigInPDFA = MakeErrCode(DOCDRV::E_FATAL_ERROR, 352);
constexpr std::int32_t kExtFirst = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 417);
constexpr std::int32_t kWriteOutput = MakeErrCode(DOCDRV::E_FATAL_ERROR, 425);
constexpr std::int32_t kPKCS7TooLong = MakeErrCode(DOCDRV::E_FATAL_ERROR, 436);
constexpr std::int32_t kPDFA1bVersion = 14;
constexpr std::uint32_t kMemoryGrowBy = 0x100000;

// "/Name" and friends from a certificate: ASCII stays 8-bit, anything else
// becomes UTF-16 so that viewers show it as the certificate spells it.
void StoreCertText(DOCDRV::CString& target, const std::string& utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) {
    target.SetValue(utf8.data(), static_cast<std::uint32_t>(utf8.size()), 0);
    return;
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = '?';
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > utf8.size()) n = 1;
    if (n == 1) {
      cp = c < 0x80 ? c : '?';
    } else {
      cp = c & (0xFF >> (n + 1));
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp > 0xFFFF ? '?' : cp));
    }
  }
  target.SetUnicode(units.data(), static_cast<std::uint32_t>(units.size()));
}

void PutHex(std::uint8_t* at, const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < length; ++i) {
    at[2 * i] = static_cast<std::uint8_t>(kDigits[bytes[i] >> 4]);
    at[2 * i + 1] = static_cast<std::uint8_t>(kDigits[bytes[i] & 15]);
  }
}

// PDF/A-1 forbids hidden annotations and wants an appearance for each: the
// field the signing adds lies below the page's lower left corner, printable
// and with an (empty) signer layer, so that nothing shows on the page.
std::int32_t MakePDFASignatureField(CPDF& pdf, CPDFBaseField& field, std::int32_t handle) {
  TPDFBoxRect offPage{-100, -100, 0, 0};
  std::int32_t rc = pdf.SetFieldBBox(handle, &offPage);
  if (rc < 0) return rc;
  field.Flags = afPrint;
  rc = pdf.CreateSigFieldAP(handle);
  if (rc < 0) return rc;
  rc = pdf.EndTemplate();
  return rc < 0 ? rc : handle;
}

} // namespace

// The state of one signing: the record the dictionary writer fills, and
// the caller's output while the document is built in memory.
struct TSigningState {
  TSigningRecord Record;
  CPDFSigFieldCert* Dict = nullptr;
  std::unique_ptr<DOCDRV::CStream> Target;  // null: the output is memory
  std::int32_t TargetKind = 0;
  std::string TargetPath;      // set while the file does not hold the document yet
  bool TargetHolds = false;    // the file holds the document with its placeholder
  std::uint8_t Digest[DOCDRV::CSHA1::kDigestSize] = {};

  ~TSigningState() {
    if (Dict) Dict->Signing = nullptr;
    // An output file that never received the signed document goes.
    if (Target && !TargetPath.empty()) {
      Target.reset();
      std::remove(TargetPath.c_str());
    }
  }
};

void CSigningStateDeleter::operator()(TSigningState* state) const noexcept { delete state; }

struct CPDF::TSignArgs {
  const char* CertFile = nullptr;
  const char* Password = nullptr;
  const char* Reason = nullptr;
  const char* Location = nullptr;
  bool Encrypt = false;
  const char* OpenPwd = nullptr;
  const char* OwnerPwd = nullptr;
  std::int32_t KeyLen = 0;
  std::uint32_t Restrict = 0;
};

std::int32_t CPDF::PrepareSignatureField(const char* operation, bool external, CPDFSigFieldCert*& dict) {
  dict = nullptr;
  // Pages written early went to the caller's output already: the signed
  // bytes could not be kept together in memory.
  if (Doc().HeaderWritten && m_OutKind != TOutputKind::Memory) return SetError(EngineErr::kInvalidValue, operation);
  CPDFAcroForm& form = Form();
  if (form.SigField < 0 || !form.At(form.SigField)) {
    // The caller's own signing cannot get the visible field PDF/A-1 needs:
    // a fatal error, which frees the document like any other.
    if (external && (m_PDFVersion & 0xFFFF) == kPDFA1bVersion) return SetError(kHiddenSigInPDFA, operation);
    // A document without pages gets its first page here, as EditPage
    // appends the pages up to the one it opens.
    std::int32_t rc = EditPage(1);
    if (rc < 0) return rc;
    rc = CreateSigField("Signature", -1, 0, 0, 0, 0);
    if (rc >= 0 && (m_PDFVersion & 0xFFFF) == kPDFA1bVersion) rc = MakePDFASignatureField(*this, *form.At(rc), rc);
    const std::int32_t end = EndPage();
    if (rc < 0) return rc;
    if (end < 0) return end;
  }
  CPDFBaseField* field = form.At(form.SigField);
  CPDFSigField* sig = field ? dynamic_cast<CPDFSigField*>(field) : nullptr;
  if (!sig && field) {
    for (CPDFBaseField* kid : field->Kids)
      if ((sig = dynamic_cast<CPDFSigField*>(kid)) != nullptr) break;
  }
  if (!sig) return SetError(EngineErr::kInvalidHandle, operation);
  try {
    sig->SigDict = std::make_unique<CPDFSigFieldCert>();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
  if (sig->ModDate.IsEmpty()) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];
    const std::uint32_t n = FormatPDFDate(date, utc, 0);
    sig->ModDate.SetValue(date, n, 0);
  }
  dict = sig->SigDict.get();
  dict->SetUsed();
  dict->Filter = "Adobe.PPKLite";
  form.SigFlags = 3;  // signatures exist; changes only by appending
  return 0;
}

std::int32_t CPDF::WriteForSigning(const char* operation, const TSignArgs& args, TSigningState& state) {
  state.Record.InMemory = m_OutKind == TOutputKind::Memory;
  if (!state.Record.InMemory) {
    std::unique_ptr<DOCDRV::CStream> memory;
    try {
      memory.reset(new DOCDRV::CStream(kMemoryGrowBy));
    } catch (const std::bad_alloc&) {
      return SetError(EngineErr::kOutOfMemory, operation);
    }
    state.Target = std::move(m_OutStream);
    state.TargetKind = static_cast<std::int32_t>(m_OutKind);
    state.TargetPath = m_OutPath;
    m_OutStream = std::move(memory);
    m_OutKind = TOutputKind::Memory;
    m_OutPath.clear();
  }
  state.Dict->Signing = &state.Record;
  const std::int32_t rc = args.Encrypt ? CloseFileEx(args.OpenPwd, args.OwnerPwd, args.KeyLen, args.Restrict)
                                       : CloseFile();
  if (rc < 0) {
    // The output is gone with the failure, and so goes the document; the
    // caller's file, still empty, goes with the state.
    state.Dict = nullptr;
    m_OutStream.reset();
    m_OutKind = TOutputKind::None;
    FreePDF();
    return rc;
  }
  state.Dict->Signing = nullptr;
  state.Dict = nullptr;
  TSigningRecord& r = state.Record;
  const std::uint32_t size = m_OutStream ? m_OutStream->GetSize() : 0;
  if (!r.Written || r.ContentsPos == 0 || r.Range2Start > size ||
      r.ByteRangePos + TSigningRecord::kByteRangeRoom > size + 13)
    return SetError(EngineErr::kUnknown, operation);
  // The byte range: everything but the hexadecimal string.
  char numbers[TSigningRecord::kByteRangeRoom];
  const int n = std::snprintf(numbers, sizeof(numbers), "%u %u %u]", r.ContentsPos, r.Range2Start,
                              size - r.Range2Start);
  if (n <= 0 || n >= static_cast<int>(TSigningRecord::kByteRangeRoom) - 1)
    return SetError(EngineErr::kUnknown, operation);
  std::memcpy(m_OutStream->GetBuffer(r.ByteRangePos), numbers, static_cast<std::size_t>(n));
  return 0;
}

std::int32_t CPDF::DeliverSignedFile(const char* operation, TSigningState& state) {
  if (!state.Target) return 0;  // a memory document stays for GetBuffer
  const std::uint32_t size = m_OutStream->GetSize();
  const std::uint8_t* bytes = m_OutStream->GetBuffer(0);
  DOCDRV::CStream& target = *state.Target;
  bool ok;
  if (state.TargetHolds) {
    // Only the placeholder changes: its digits are written over the zeros.
    const TSigningRecord& r = state.Record;
    const std::uint32_t from = r.ContentsPos + 1;
    ok = target.FileSeek(from) && target.Write(bytes + from, r.Range2Start - 1 - from) >= 0 && target.GetError() >= 0;
  } else {
    ok = target.Write(bytes, size) >= 0 && target.GetError() >= 0;
  }
  if (std::FILE* file = target.GetFile()) {
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    if (static_cast<TOutputKind>(state.TargetKind) == TOutputKind::File) {
      target.DetachFile();
      ok = std::fclose(file) == 0 && ok;
    }
  }
  m_OutStream.reset();
  m_OutKind = TOutputKind::None;
  if (!ok) {
    FreePDF();
    return SetError(kWriteOutput, operation);  // the state removes the file
  }
  state.Target.reset();
  state.TargetPath.clear();
  FreePDF();
  return 0;
}

std::int32_t CPDF::WritePlaceholderFile(const char* operation, TSigningState& state) {
  DOCDRV::CStream& target = *state.Target;
  bool ok = target.Write(m_OutStream->GetBuffer(0), m_OutStream->GetSize()) >= 0 && target.GetError() >= 0;
  std::FILE* file = target.GetFile();
  ok = ok && file && std::fflush(file) == 0 && !std::ferror(file);
  if (!ok) {
    // The state removes the file, which never held the whole document.
    m_OutStream.reset();
    m_OutKind = TOutputKind::None;
    FreePDF();
    return SetError(kWriteOutput, operation);
  }
  // From here on the file is the caller's document: it stays, with its
  // placeholder of zeros, should the signature never come.
  state.TargetHolds = true;
  state.TargetPath.clear();
  return 0;
}

std::int32_t CPDF::CloseAndSign(const char* operation, const TSignArgs& args) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  if (!m_OutStream || !HasDocument()) return SetError(EngineErr::kNoPDFInMemory, operation);
  m_Signing.reset();
  CPKCS12Signer signer;
  std::int32_t rc = signer.LoadFile(args.CertFile, args.Password);
  if (rc < 0) return SetError(rc, operation);
  const std::optional<std::string> owner = signer.FindNameAttribute();
  if (!owner) return SetError(SignErr::kNoCertOwner, operation);
  const std::int32_t reserve = signer.ProbeDetachedSize();
  if (reserve < 0) return SetError(reserve, operation);

  std::unique_ptr<TSigningState, CSigningStateDeleter> state(new (std::nothrow) TSigningState());
  if (!state) return SetError(EngineErr::kOutOfMemory, operation);
  rc = PrepareSignatureField(operation, false, state->Dict);
  if (rc < 0) return rc;
  CPDFSigFieldCert& dict = *state->Dict;
  // A detached CMS signature over SHA-256 for every key: what current
  // readers validate. The raw RSA and PKCS #7 forms over a SHA-1 digest are
  // not made, since a new SHA-1 signature can be forged by a chosen-prefix
  // collision.
  dict.SubFilter = "adbe.pkcs7.detached";
  StoreCertText(dict.Name, *owner);
  StoreCertText(dict.ContactInfo, signer.GetSignerName());
  StoreFieldText(dict.Location, args.Location, nullptr, true);
  StoreFieldText(dict.Reason, args.Reason, nullptr, true);
  state->Record.SigLen = static_cast<std::uint32_t>(reserve);
  state->Record.SigKind = static_cast<std::uint32_t>(signer.GetSignatureSize());

  rc = WriteForSigning(operation, args, *state);
  if (rc < 0) return rc;
  const TSigningRecord& r = state->Record;
  const std::uint32_t size = m_OutStream->GetSize();
  std::uint8_t* file = m_OutStream->GetBuffer(0);
  DOCDRV::Bytes signedBytes;
  DOCDRV::Bytes pkcs7;
  try {
    signedBytes.reserve(static_cast<std::size_t>(size) - (r.Range2Start - r.ContentsPos));
    signedBytes.insert(signedBytes.end(), file, file + r.ContentsPos);
    signedBytes.insert(signedBytes.end(), file + r.Range2Start, file + size);
  } catch (const std::bad_alloc&) {
    rc = EngineErr::kOutOfMemory;
  }
  if (rc == 0) rc = signer.CreateDetachedPKCS7(signedBytes.data(), signedBytes.size(), pkcs7);
  if (rc >= 0 && pkcs7.size() > r.SigLen) rc = SignErr::kCannotSign;
  if (rc < 0) {
    if (state->Target) {
      m_OutStream.reset();
      m_OutKind = TOutputKind::None;
      FreePDF();
    }
    return SetError(rc, operation);
  }
  PutHex(file + r.ContentsPos + 1, pkcs7.data(), pkcs7.size());
  return DeliverSignedFile(operation, *state);
}

std::int32_t CPDF::CloseAndSignFile(const char* certFile, const char* password, const char* reason,
                                    const char* location) {
  TSignArgs args;
  args.CertFile = certFile;
  args.Password = password;
  args.Reason = reason;
  args.Location = location;
  return CloseAndSign("CloseAndSignFile", args);
}

std::int32_t CPDF::CloseAndSignFileEx(const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                                      std::uint32_t restrict, const char* certFile, const char* password,
                                      const char* reason, const char* location) {
  TSignArgs args;
  args.Encrypt = true;
  args.OpenPwd = openPassword;
  args.OwnerPwd = ownerPassword;
  args.KeyLen = keyLength;
  args.Restrict = restrict;
  args.CertFile = certFile;
  args.Password = password;
  args.Reason = reason;
  args.Location = location;
  return CloseAndSign("CloseAndSignFile", args);
}

std::int32_t CPDF::CloseAndSignFileExt(TPDFSigParms* parms) {
  const char* operation = "CloseAndSignFileExt";
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  if (!m_OutStream || !HasDocument()) return SetError(EngineErr::kNoPDFInMemory, operation);
  if (!parms) return SetError(EngineErr::kNullPointer, operation);
  // The interface was defined with the 32-bit layout of 80 bytes. A 64-bit
  // build cannot take that layout, whose pointer fields are too narrow for
  // its pointers; read as this build's record, the 80 bytes would be
  // overrun. Only the record's own size is accepted, 80 where it is 80.
  if (parms->StructSize != sizeof(TPDFSigParms)) return SetError(kErrStructSize, operation);
  if (parms->PKCS7ObjLen == 0 || parms->PKCS7ObjLen > 0x1000000) return SetError(EngineErr::kInvalidValue, operation);
  m_Signing.reset();
  std::unique_ptr<TSigningState, CSigningStateDeleter> state(new (std::nothrow) TSigningState());
  if (!state) return SetError(EngineErr::kOutOfMemory, operation);
  std::int32_t rc = PrepareSignatureField(operation, true, state->Dict);
  if (rc < 0) return rc;
  CPDFSigFieldCert& dict = *state->Dict;
  // Only htDetached signs the ranges themselves; with any other hash type
  // the signature carries the SHA-1 digest of the ranges, which the caller
  // either gets (htSHA1) or computes from the ranges handed out.
  dict.SubFilter = parms->HashType == htDetached ? "adbe.pkcs7.detached" : "adbe.pkcs7.sha1";
  // The 8-bit text wins only when it says something: an empty one leaves
  // the UTF-16 one in charge.
  auto either = [this](DOCDRV::CString& target, const char* text8, const std::uint16_t* text16) {
    if (text8 && *text8)
      text16 = nullptr;
    else
      text8 = nullptr;
    StoreFieldText(target, text8, text16, true);
  };
  either(dict.ContactInfo, parms->ContactInfoA, parms->ContactInfoW);
  either(dict.Location, parms->LocationA, parms->LocationW);
  either(dict.Reason, parms->ReasonA, parms->ReasonW);
  either(dict.Name, parms->SignerA, parms->SignerW);
  state->Record.SigLen = parms->PKCS7ObjLen;
  state->Record.SigKind = TSigningRecord::kExternal | (parms->HashType == htDetached ? TSigningRecord::kDetached : 0);

  TSignArgs args;
  args.Encrypt = parms->Encrypt;
  args.OpenPwd = parms->OpenPwd;
  args.OwnerPwd = parms->OwnerPwd;
  args.KeyLen = parms->KeyLen;
  args.Restrict = parms->Restrict;
  rc = WriteForSigning(operation, args, *state);
  if (rc < 0) return rc;
  const TSigningRecord& r = state->Record;
  const std::uint32_t size = m_OutStream->GetSize();
  const std::uint8_t* file = m_OutStream->GetBuffer(0);
  if (parms->HashType == htSHA1) {
    DOCDRV::CSHA1 sha;
    sha.Update(file, r.ContentsPos);
    sha.Update(file + r.Range2Start, size - r.Range2Start);
    sha.Final(state->Digest);
    parms->Range1 = state->Digest;
    parms->Range1Len = sizeof(state->Digest);
    parms->Range2 = nullptr;
    parms->Range2Len = 0;
  } else {
    parms->Range1 = file;
    parms->Range1Len = r.ContentsPos;
    parms->Range2 = file + r.Range2Start;
    parms->Range2Len = size - r.Range2Start;
  }
  // A file waits for a signature over a digest with the document written
  // in it; a detached signature covers the ranges, which the caller reads
  // from memory until the signed file is written.
  if (state->Target && parms->HashType != htDetached &&
      static_cast<TOutputKind>(state->TargetKind) == TOutputKind::File) {
    rc = WritePlaceholderFile(operation, *state);
    if (rc < 0) return rc;
  }
  if (state->Target) {
    // Only the written bytes wait for the signature; the document is done.
    m_Options |= kOptKeepOutput;
    FreePDF();
    m_Options &= ~kOptKeepOutput;
  }
  m_Signing = std::move(state);
  return 0;
}

std::int32_t CPDF::FinishSignature(const std::uint8_t* pkcs7, std::uint32_t length) {
  const char* operation = "FinishSignature";
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, operation);
  if (!pkcs7) return SetError(EngineErr::kNullPointer, operation);
  if (!m_Signing || (m_Signing->Record.SigKind & TSigningRecord::kExternal) == 0)
    return SetError(kExtFirst, operation);
  const TSigningRecord& r = m_Signing->Record;
  if (r.SigLen < length)
    return SetError(kPKCS7TooLong, operation, static_cast<std::int32_t>(r.SigLen), static_cast<std::int32_t>(length));
  if (m_OutStream->GetSize() < r.Range2Start || r.Range2Start < r.ContentsPos + 2)
    return SetError(EngineErr::kUnknown, operation);
  // The placeholder is zeros again before the bytes go in: what a shorter
  // signature leaves of an earlier one would spoil it.
  std::memset(m_OutStream->GetBuffer(r.ContentsPos + 1), '0', r.Range2Start - r.ContentsPos - 2);
  PutHex(m_OutStream->GetBuffer(r.ContentsPos + 1), pkcs7, length);
  // A memory document keeps its record: the signature may be written again.
  if (!m_Signing->Target) return 0;
  std::unique_ptr<TSigningState, CSigningStateDeleter> state = std::move(m_Signing);
  return DeliverSignedFile(operation, *state);
}

} // namespace Tarvoni
