/*
 * Keeps the calling thread's last failure as two words and turns it into text. CryptoSetError
 * packs reason, module and location into one word, and CryptoSetErrorLocation can later rewrite
 * the upper half while the failure travels up through callers. For display, CryptoErrorMessage
 * splits the word again: the lower half is looked up in the reason table, the upper half in the
 * module table. The text functions may hand out pointers to per-thread buffers, so a result has to
 * be used or copied before the next such call on the same thread.
 */
#include "crypto/error/crypto_error.h"

#include <cstdio>
#include <cstring>

namespace DOCDRV {
namespace {

// Zero is the state a thread starts in and the one CryptoClearError restores; it reads as "no
// error".
thread_local std::uint32_t t_Error = 0;
thread_local std::uint32_t t_Detail = 0;
// CryptoErrorMessage fills this while reading the texts from t_Name and t_Reason, so the three
// must stay separate buffers.
thread_local char t_Message[128];
// Filled by strcat with no length check. The longest text the tables give is "SSLHS:HAND SHAKE
// CLIENT(15)", 27 characters; longer names in kModules must still fit in 64 bytes with the suffix.
thread_local char t_Name[64];
// Used just for codes without a row; the largest, 65535, takes 6 bytes with its terminator.
thread_local char t_Reason[16];

struct ReasonRow {
  std::uint16_t code;
  const char* text;
};

// Searched from the top by code, so the order of rows is free but a second row with the same code
// would never be reached. Each CryptoReason value has a row here; a new one added without a row
// shows up as a bare decimal number.
const ReasonRow kReasons[] = {
    {0x0000, "no error"},
    {0x0001, "memory alloc"},
    {0x0002, "null pointer"},
    {0x0003, "bad parameter"},
    {0x0004, "bad format"},
    {0x0005, "bad version"},
    {0x0006, "bad padding"},
    {0x0007, "parameter unmatched"},
    {0x0008, "strdup error"},
    {0x0009, "bad state"},
    {0x0010, "unsupported algorithm"},
    {0x0011, "unsupported version"},
    {0x0012, "unsupported parameter"},
    {0x0013, "unsupported code"},
    {0x0014, "bad name"},
    {0x0020, "null key"},
    {0x0021, "bad key"},
    {0x0030, "cannot open file"},
    {0x0031, "cannot read file"},
    {0x0032, "cannot write file"},
    {0x0033, "cannot map memory"},
    {0x0034, "cannot load dynamic library"},
    {0x0035, "cannot get function address"},
    {0x0080, "buffer over flow"},
    {0x0081, "divide by zero"},
    {0x0082, "squre root doesn't exist"},
    {0x0101, "asn1 not integer"},
    {0x0102, "asn1 not enumrated"},
    {0x0103, "asn1 not bit-string"},
    {0x0104, "asn1 not octet string"},
    {0x0105, "asn1 not object-id"},
    {0x0106, "asn1 not printable-string"},
    {0x0107, "asn1 not utf8-string"},
    {0x0108, "asn1 not t61-string"},
    {0x0109, "asn1 not ia5-string"},
    {0x010a, "asn1 not bmp-string"},
    {0x010b, "asn1 not utc-time"},
    {0x010c, "asn1 not generalized-time"},
    {0x010d, "asn1 not iso64-string"},
    {0x0120, "asn1 unknown object-id"},
    {0x0121, "asn1 bad object-id"},
    {0x0122, "not asn1 format"},
    {0x0123, "asn1 not boolean"},
    {0x0124, "asn1 invalid length"},
    {0x0201, "pkcs12 bad depth"},
    {0x0202, "pkcs12 no bag"},
    {0x0203, "pkcs12 no cert"},
    {0x0204, "pkcs12 no crl"},
    {0x0205, "pkcs12 no key"},
    {0x0206, "pkcs12 bad mac"},
    {0x0220, "pkcs11 no function list"},
    {0x0221, "pkcs11 not initialized"},
    {0x0222, "pkcs11 get info error"},
    {0x0223, "pkcs11 slot list error"},
    {0x0224, "pkcs11 slot info error"},
    {0x0225, "pkcs11 token info error"},
    {0x0226, "pkcs11 not open session"},
    {0x0227, "pkcs11 not close session"},
    {0x0228, "pkcs11 login error"},
    {0x0229, "pkcs11 logout error"},
    {0x022a, "pkcs11 key generation error"},
    {0x022b, "pkcs11 get attribute error"},
    {0x022c, "pkcs11 set attribute error"},
    {0x022d, "pkcs11 create object error"},
    {0x022e, "pkcs11 find object init error"},
    {0x022f, "pkcs11 no object found"},
    {0x0230, "pkcs11 find object final error"},
    {0x0231, "pkcs11 sign init error"},
    {0x0232, "pkcs11 sign error"},
    {0x0233, "pkcs11 sign final error"},
    {0x0234, "pkcs11 verify init error"},
    {0x0235, "pkcs11 verify error"},
    {0x0236, "pkcs11 verify final error"},
    {0x0237, "pkcs11 encrypt init error"},
    {0x0238, "pkcs11 encrypt error"},
    {0x0239, "pkcs11 encrypt final error"},
    {0x023a, "pkcs11 decrypt init error"},
    {0x023b, "pkcs11 decrypt error"},
    {0x023c, "pkcs11 decrypt final error"},
    {0x0301, "random pool is empty"},
    {0x0302, "random pool is not seeded"},
    {0x6e02, "pem bad header"},
    {0x6e03, "pem bad footer"},
    {0x6e04, "pem bad password"},
    {0x6f00, "pkcs1 bad padding"},
    {0x6f10, "mutex not initialized"},
    {0x6f11, "mutex not open"},
    {0x6f12, "mutex not closed"},
    {0x6f13, "mutex bad lock"},
    {0x6f14, "mutex bad unlock"},
    {0x6f15, "mutex lock timeout"},
    {0x7000, "windows CryptAPI"},
    {0x7010, "bad JIS code"},
    {0x7011, "bad UTF8 code"},
    {0x7012, "unknown code"},
    {0x7101, "mime bad header"},
    {0x7102, "mime bad footer"},
    {0x7201, "ssl close notify"},
    {0x7202, "ssl unexpected message"},
    {0x7203, "ssl bad record mac"},
    {0x7204, "ssl decompression failure"},
    {0x7205, "ssl hand shake failure"},
    {0x7206, "ssl no cert"},
    {0x7207, "ssl bad cert"},
    {0x7208, "ssl unsupported cert"},
    {0x7209, "ssl cert revoked"},
    {0x720a, "ssl cert expired"},
    {0x720b, "ssl cert unknown"},
    {0x720c, "ssl illegal parameter"},
    {0x720d, "ssl write"},
    {0x720e, "ssl read"},
    {0x720f, "ssl bad header"},
    {0x7210, "ssl bad signature"},
    {0x7211, "ssl bad finished"},
    {0x7212, "ssl cert bad signature"},
    {0x7213, "ssl cert bad chain"},
    {0x7214, "ssl crl expired"},
    {0x7215, "ssl crl bad signature"},
    {0x7216, "ssl crl not found"},
    {0x7217, "ssl cert untrusted"},
    {0x7221, "sock accept"},
    {0x7222, "sock connect"},
    {0x7223, "sock open"},
    {0x7224, "sock write"},
    {0x7225, "sock read"},
    {0x7226, "sock bind"},
    {0x7227, "sock listen"},
    {0x7300, "store manager not found"},
    {0x7301, "store not found"},
    {0x7302, "bag not found"},
    {0x7303, "invalid store manager"},
    {0x7304, "invalid store"},
    {0x7305, "invalid store bag"},
    {0x7306, "invalid unique id"},
};

struct ModuleRow {
  std::uint8_t id;
  const char* name;
  // Sixteen slots cover every value a nibble can take, so the index needs no range check. Slots
  // left out of an initializer are null, which the lookup accepts. Position matters: inserting a
  // name in the middle would relabel all later locations of that module.
  const char* locations[16];  // by high nibble of the location byte
};

// Ids are written in decimal and must agree with CryptoModule. They have to stay unique, because
// the lookup would take the last of two equal rows.
const ModuleRow kModules[] = {
    {1,
     "LNM:",
     {nullptr, "LNMADD", "LNMSUB", "LNMMULTI", "LNMDIV", "LNMSQR", "LNMSHIFT", "LNMSET", "LNMLONG",
      "LNMSYS", "LNMRAND", "LNMPRIME", "LNMSQRT"}},
    {2,
     "ECC:",
     {nullptr, "ECC", "ECCADD", "ECCMUL", "ECCPADD", "ECCPMUL", "ECCTOOL", "ECCCONV", "ECCSTD",
      "ECCGEN", "ECCVFY", "ECCASN1"}},
    {3, "RAND:", {nullptr, "RAND", "KVEMRAND", "KVEMSEED"}},
    {16, "DES:", {nullptr, "DES", "3DES", "DESKEY", "DESMODE"}},
    {17, "RC2:", {nullptr, "RC2", "RC2KEY", "RC2MODE"}},
    {18, "RC4:", {nullptr, "RC4", "RC4KEY"}},
    {64, "RSA:", {nullptr, "RSA", "RSAKEY", "RSAASN"}},
    {65, "DSA:", {nullptr, "DSA", "DSAKEY", "DSAGEN", "DSAASN", "DSASIG"}},
    {66, "ECDSA:", {nullptr, "ECDSA", "ECDSAKEY", "ECDSAASN"}},
    {67, "DH:", {nullptr, "DH", "DHKEY", "DHASN"}},
    {80,
     "ASN1:",
     {nullptr, "ASN1", "ASN1CERT", "ASN1CRL", "ASN1FILE", "ASN1OBJ", "ASN1P7E", "ASN1P7S",
      "ASN1REQ", "ASN1RSA", "ASN1SET", "ASN1PRT", "ASN1P12", "ASN1EXT", "ASN1ECC", "ASN1DSA"}},
    {81, "X509:", {nullptr, "X509FILE", "X509TIME"}},
    {82,
     "X509CERT:",
     {nullptr, "CERT", "CERTASN1", "CERTEXT", "CERTEXTNS", "CERTEXTSTR", "CERTPRINT", "CERTTOOL",
      "CERTVFY", "CERTLIST", "CERTLISTFILE", "CERTLISTTOOL", "CERTPAIR", "CERTPAIR_ASN1"}},
    {83, "X509CRL:", {nullptr, "CRL", "CRLASN1", "CRLEXT", "CRLEXTSTR", "CRLPRINT", "CRLVFY"}},
    {84, "X509KEY:", {nullptr, "KEY", "KEYTOOL"}},
    {85, "X509EXT:", {nullptr, "EXTGN", "EXTPOL", "EXTCERT", "EXTCRL", "EXTMS", "EXTMOJ"}},
    {86, "X509REQ:", {nullptr, "REQASN1", "REQVFY"}},
    {87, "ASN1:", {nullptr, "ASN1DH", "ASN1EXTDEF", "ASN1EXTMOJ", "ASN1CRTP", "ASN1ECDSA"}},
    {90, "PKCS:", {nullptr, "PKCS8", "P8FILE", "PBE", "PBECRY", "PBEKEY", "DECINFO"}},
    {91,
     "PKCS7:",
     {nullptr, "PKCS8", "P7DATA", "P7ENC", "P7ENV", "P7FILE", "P7SIGN", "P7MASN1", "P7SASN1",
      "P7SATTR"}},
    {92, "PKCS12:", {nullptr, "PKCS12", "P12ASN1", "P12FILE", "P12KEY", "P12MAC", "P12TOOL"}},
    {93, "PKCS11:", {nullptr, "PKCS11", "P11SESS", "P11TOOL", "P11KEY"}},
    {96, "PEM:", {nullptr, "BASE64", "PEM", "PEMCRY", "PEMMSG", "PEMWRITE", "PEMPKCS"}},
    {97, "SMIME:", {nullptr, "SMIMEDEC", "SMIMEENC", "MIMEHEAD"}},
    {98,
     "SSL:",
     {nullptr, "SSL", "BIND", "CALL BACK", "CIPHER SPEC", "HELLO", "LIST", "NAME", "RAND", "READ",
      "SOCK", "TOOL", "VERIFY", "WRITE"}},
    {99,
     "SSLHS:",
     {nullptr, "HAND SHAKE", "HAND SHAKE CLIENT", "HAND SHAKE KEY", "HAND SHAKE SERV"}},
    {100, "SSLREC:", {nullptr, "RECORD", "RECORD PROC"}},
    {101, "SSLALERT:", {nullptr, "ALERT"}},
    {112, "TOOL:", {nullptr, "DIGEST", "SIGNATURE", "PASSWORD", "LOCK"}},
    {113, "WINCRY:", {nullptr, "CERT", "CLIST", "CRL", "KEY"}},
    {114, "UCONV:", {nullptr, "UCONV", "UC_JIS", "UC_SJIS", "UC_EUC", "UC_UNI", "UC_UTF8"}},
    {115,
     "STORE:",
     {nullptr, "STORE", "STORE ADD", "STORE DEL", "STORE SEARCH", "STORE TOOL", nullptr, nullptr,
      nullptr, nullptr, "MANAGER TOOL", "MANAGER ASN1", "MANAGER SEARCE", "MANAGER DEL",
      "MANAGER ADD", "MANAGER"}},
    {116, "STORE DEV:", {nullptr, "STFILE", "STFILEMETH"}},
};

}  // namespace

std::uint32_t CryptoSetError(std::uint32_t reason, std::uint32_t module, std::uint32_t location,
                             std::uint32_t detail) {
  // Masking each part keeps an oversized value from spilling into its neighbours. Reason 0x0002,
  // module 2 and location 0xB1 give 0xB1020002.
  t_Error = (reason & 0xFFFFu) | (module & 0xFFu) << 16 | (location & 0xFFu) << 24;
  t_Detail = detail;
  // Both words are already stored at this point, so a breakpoint in the hook sees the new failure.
  CryptoErrorHook();
  return detail;
}

// The detail word stays as it was and the hook is not called. With no failure recorded, the word
// still becomes non-zero, with reason 0, so call this only after a failure.
void CryptoSetErrorLocation(std::uint32_t module, std::uint32_t location) {
  t_Error = (t_Error & 0xFFFFu) | (module & 0xFFu) << 16 | (location & 0xFFu) << 24;
}

void CryptoClearError() {
  t_Error = 0;
  t_Detail = 0;
}

std::uint32_t CryptoGetError() { return t_Error; }
std::uint32_t CryptoGetErrorDetail() { return t_Detail; }
void CryptoErrorHook() {}

// The mask lets a caller pass a whole error word. A known code returns a string literal that stays
// valid; an unknown one returns t_Reason, which the next unknown code on this thread overwrites.
const char* CryptoReasonText(std::uint32_t reason) {
  reason &= 0xFFFFu;
  for (const ReasonRow& row : kReasons)
    if (row.code == reason) return row.text;
  std::snprintf(t_Reason, sizeof(t_Reason), "%d", static_cast<int>(reason));
  return t_Reason;
}

// Takes the error word already shifted right by 16, not the word itself; bits above 15 are
// ignored. For 0xB102 the module is 2 and the location 0xB1: high nibble 11 picks "ECCASN1", low
// nibble 1 becomes the number, giving "ECC:ECCASN1(1)".
const char* CryptoLocationName(std::uint32_t value) {
  const std::uint32_t module = value & 0xFFu;
  const std::uint32_t location = (value >> 8) & 0xFFu;
  // The text is built by appending, so without this reset it would follow the previous call's
  // result.
  t_Name[0] = 0;
  if (module == 0) {
    std::strcat(t_Name, "NO ERROR");
  } else {
    const ModuleRow* found = nullptr;
    for (const ModuleRow& row : kModules)
      if (row.id == module) found = &row;
    if (!found) {
      std::strcat(t_Name, "UNKNOWN");
    } else {
      std::strcat(t_Name, found->name);
      // A null slot leaves the module prefix alone: location 0x03 in module 2 gives "ECC:(3)".
      if (const char* loc = found->locations[location >> 4]) std::strcat(t_Name, loc);
    }
  }
  // The low nibble is at most 15, so the longest suffix, "(15)", needs 5 bytes. It is added in
  // every case, so module 0 with location 0 reads "NO ERROR(0)".
  char suffix[8];
  std::snprintf(suffix, sizeof(suffix), "(%d)", static_cast<int>(location & 0x0Fu));
  std::strcat(t_Name, suffix);
  return t_Name;
}

const char* CryptoErrorMessage() {
  // Both lookups finish before the formatting starts. The word 0xB1020002 gives "[zezodoza]
  // error:0xb1020002:ECC:ECCASN1(1):null pointer", and a cleared one "[zezodoza] error:0x0:NO
  // ERROR(0):no error". Text beyond the buffer would be cut off, not written past its end.
  std::snprintf(t_Message, sizeof(t_Message), "[zezodoza] error:0x%x:%s:%s", t_Error,
                CryptoLocationName(t_Error >> 16), CryptoReasonText(t_Error & 0xFFFFu));
  return t_Message;
}

}  // namespace DOCDRV
