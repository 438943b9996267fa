#pragma once
// Reading the signatures of an opened file: every signature field with its
// signature dictionary (/ByteRange, /Contents, /SubFilter, /M, /Reason,
// /Location), the signer named by the CMS message, and a verdict on the
// digest and the signature over the signed byte ranges.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarvoni {

class CPDFFileParser;

enum class TSigVerdict {
  NotSigned,         // a signature field without a signature dictionary
  Valid,             // digest and signature agree with the signed ranges
  DigestMismatch,    // the signed ranges do not have the digest the message states
  InvalidSignature,  // the digest matches, the signature value does not
  NotVerified,       // a signature type the reader does not check
  UnknownFailure,    // the message or the ranges cannot be read
};

struct TSignatureInfo {
  std::string FieldName;  // fully qualified, parts joined with '.'
  std::string Filter, SubFilter;
  std::string Reason, Location, SigningTime;  // /M as written
  std::vector<std::int64_t> ByteRange;
  std::vector<std::uint8_t> Contents;
  std::string SignerCommonName;
  std::string SignerName;  // the subject's distinguished name
  std::string HashAlgorithm;  // "SHA1", "SHA-256", ... as the message lists it
  bool TotalDocumentSigned = false;
  TSigVerdict Verdict = TSigVerdict::NotSigned;
};

// Fills out with the signature fields of the file, opened from data (the
// file's bytes, which the ranges refer to). The number found, or a
// negative reader error when the form cannot be read.
std::int32_t ReadSignatures(CPDFFileParser& file, const std::uint8_t* data, std::size_t size,
                            std::vector<TSignatureInfo>& out);

// The words of a verdict: "Signature is Valid.", "Digest Mismatch.", ...
const char* SigVerdictText(TSigVerdict verdict);

}  // namespace Tarvoni
