#pragma once

#include <cstdint>

namespace DOCDRV {

// The toolkit's failure report: every failing toolkit function records one
// error word (reason in bits 0-15, module in 16-23, location in 24-31) and a
// detail word, then returns its own failure value. The words keep the last
// failure; nothing clears them on success. They are per thread, so that two
// threads using the toolkit do not overwrite each other's failure.
std::uint32_t CryptoSetError(std::uint32_t reason, std::uint32_t module, std::uint32_t location,
                             std::uint32_t detail);
// Keeps the reason and replaces module and location: a function that passes
// on a failure of a function it called names itself.
void CryptoSetErrorLocation(std::uint32_t module, std::uint32_t location);
void CryptoClearError();
std::uint32_t CryptoGetError();
std::uint32_t CryptoGetErrorDetail();
// Called after every CryptoSetError; the one place to hang a breakpoint.
void CryptoErrorHook();

// Text of a reason code (bits 0-15); unknown codes as signed decimal.
const char* CryptoReasonText(std::uint32_t reason);
// "MODULE:LOCATION(n)" for bits 16-31 of an error word given as a 16-bit
// value (low byte module, high byte location).
const char* CryptoLocationName(std::uint32_t value);
// "[zezodoza] error:0x...:MODULE:LOCATION(n):reason text" of the current word.
const char* CryptoErrorMessage();

// Reasons the toolkit sets.
enum CryptoReason : std::uint32_t {
  kErrMemory = 0x0001,
  kErrNullPointer = 0x0002,
  kErrBadParameter = 0x0003,
  kErrBadFormat = 0x0004,
  kErrBadVersion = 0x0005,
  kErrBadPadding = 0x0006,
  kErrUnmatched = 0x0007,
  kErrStrdup = 0x0008,
  kErrBadState = 0x0009,
  kErrUnsupportedAlgorithm = 0x0010,
  kErrUnsupportedVersion = 0x0011,
  kErrUnsupportedParameter = 0x0012,
  kErrNullKey = 0x0020,
  kErrBadKey = 0x0021,
  kErrCannotOpenFile = 0x0030,
  kErrCannotReadFile = 0x0031,
  kErrCannotWriteFile = 0x0032,
  kErrOverflow = 0x0080,
  kErrDivideByZero = 0x0081,
  kErrNoSquareRoot = 0x0082,
  kErrAsn1NotInteger = 0x0101,
  kErrAsn1NotEnumerated = 0x0102,
  kErrAsn1NotBitString = 0x0103,
  kErrAsn1NotOctetString = 0x0104,
  kErrAsn1NotOid = 0x0105,
  kErrAsn1NotPrintable = 0x0106,
  kErrAsn1NotUtf8 = 0x0107,
  kErrAsn1NotT61 = 0x0108,
  kErrAsn1NotIa5 = 0x0109,
  kErrAsn1NotBmp = 0x010a,
  kErrAsn1NotUtcTime = 0x010b,
  kErrAsn1NotGeneralizedTime = 0x010c,
  kErrAsn1NotVisible = 0x010d,
  kErrAsn1UnknownOid = 0x0120,
  kErrAsn1BadOid = 0x0121,
  kErrNotAsn1 = 0x0122,
  kErrAsn1NotBoolean = 0x0123,
  kErrAsn1InvalidLength = 0x0124,
  kErrP12BadDepth = 0x0201,
  kErrP12NoBag = 0x0202,
  kErrP12NoCert = 0x0203,
  kErrP12NoCrl = 0x0204,
  kErrP12NoKey = 0x0205,
  kErrP12BadMac = 0x0206,
  kErrPkcs1BadPadding = 0x6f00,
};

// Module ids of the toolkit's parts.
enum CryptoModule : std::uint32_t {
  kModBigNum = 1,
  kModEcc = 2,
  kModRand = 3,
  kModDes = 16,
  kModRc2 = 17,
  kModRsa = 64,
  kModDsa = 65,
  kModEcdsa = 66,
  kModAsn1 = 80,
  kModX509 = 81,
  kModCert = 82,
  kModCrl = 83,
  kModKey = 84,
  kModExt = 85,
  kModPkcs = 90,
  kModPkcs7 = 91,
  kModPkcs12 = 92,
  kModPkcs11 = 93,
  kModTool = 112,
  kModUconv = 114,
  kModCmp = 144,
};

}  // namespace DOCDRV
