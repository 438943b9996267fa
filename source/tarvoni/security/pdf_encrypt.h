#pragma once

// The security handler: the encryption state of documents written and read.

#include <cstdint>
#include <vector>

#include "crypto/drv_aes.h"
#include "crypto/drv_md5.h"
#include "foundation/drv_stream_decrypter.h"

namespace DOCDRV {

class CStream;

// A crypt filter: how strings, streams or embedded files are encrypted.
struct TCryptFilter {
  std::int32_t Reserved = 0;   // copied with the record, never interpreted
  std::int32_t Method = 0;     // one of the CEncrypt::kMethod values
  std::int32_t KeyLength = 0;  // bytes
};

// The values of an /Encrypt dictionary as the file parser read them.
struct TEncryptDictValues {
  std::int32_t V = 0;
  std::int32_t R = 0;
  std::int32_t KeyLength = 0;  // bytes
  std::int32_t P = -1;
  std::uint8_t O[48] = {};
  std::uint8_t U[48] = {};
  std::uint8_t OE[32] = {};
  std::uint8_t UE[32] = {};
  std::uint8_t Perms[16] = {};
  std::uint32_t OLength = 0;
  std::uint32_t ULength = 0;
  TCryptFilter StreamFilter;
  TCryptFilter StringFilter;
  TCryptFilter EmbeddedFilter;
  bool MetadataPlain = false;
};

// The standard security handler ("/Filter/Standard") of one document: the
// encryption state of a document being written, or of an encrypted file
// being read. It derives every key the standard needs (revisions 2 to 6),
// checks passwords, decrypts what the reader reads and encrypts what the
// writer writes. Without set-up every method is 0 and strings are written
// as plain literal strings.
//
// Passwords pass through it but are never stored, logged or written; the
// buffers that held them are wiped before they are released.
class CEncrypt : public IStreamDecrypter {
 public:
  // Methods of a crypt filter.
  static constexpr std::int32_t kMethodNone = 0;
  static constexpr std::int32_t kMethodRC4 = 1;
  static constexpr std::int32_t kMethodAES128 = 2;
  static constexpr std::int32_t kMethodAES256 = 3;

  // Key types of encrypted output (the host's kl* constants).
  static constexpr std::int32_t kl40bit = 0;
  static constexpr std::int32_t kl128bit = 1;
  static constexpr std::int32_t kl128bitEx = 2;
  static constexpr std::int32_t klAES128 = 3;
  static constexpr std::int32_t klAES256 = 4;
  static constexpr std::int32_t klAESRev6 = 5;

  // Restriction bits (the host's rs* constants): a set bit denies the right.
  static constexpr std::uint32_t rsDenyNothing = 0;
  static constexpr std::uint32_t rsPrint = 4;
  static constexpr std::uint32_t rsModify = 8;
  static constexpr std::uint32_t rsCopyObj = 16;
  static constexpr std::uint32_t rsAddObj = 32;
  static constexpr std::uint32_t rsFillInFormFields = 256;
  static constexpr std::uint32_t rsExtractObj = 512;
  static constexpr std::uint32_t rsAssemble = 1024;
  static constexpr std::uint32_t rsPrintHighRes = 2048;
  static constexpr std::uint32_t rsDenyAll = rsPrint | rsModify | rsCopyObj | rsAddObj | rsFillInFormFields |
                                             rsExtractObj | rsAssemble | rsPrintHighRes;
  static constexpr std::uint32_t rsExlMetadata = 4096;
  static constexpr std::uint32_t rsEmbFilesOnly = 8192;

  // Kinds of password checks.
  static constexpr std::int32_t kUserPassword = 0;
  static constexpr std::int32_t kOwnerPassword = 1;

  CEncrypt();
  ~CEncrypt();
  CEncrypt(const CEncrypt&) = default;
  CEncrypt& operator=(const CEncrypt&) = default;

  // Back to the empty state: nothing is encrypted or decrypted.
  void Reset();

  // Methods for strings and streams: 0 none, 1 RC4, 2 AES-128, 3 AES-256.
  std::int32_t Method() const { return m_StreamFilter.Method; }
  // True once output set-up or a password check made keys.
  bool IsActive() const { return m_KeyLength != 0; }
  bool MetadataPlain() const { return m_MetadataPlain != 0; }
  bool EmbeddedFilesOnly() const { return m_EmbeddedOnly != 0; }
  std::int32_t Version() const { return m_V; }
  // The key type given to output set-up.
  std::int32_t KeyType() const { return m_KeyType; }
  std::int32_t Revision() const { return m_R; }
  std::int32_t KeyLength() const { return m_KeyLength; }
  std::int32_t Permissions() const { return m_Permissions; }
  const TCryptFilter& StreamFilter() const { return m_StreamFilter; }
  const TCryptFilter& StringFilter() const { return m_StringFilter; }
  const TCryptFilter& EmbeddedFilter() const { return m_EmbeddedFilter; }

  // ---- Keys and passwords ----------------------------------------------------
  void SetKeyType(std::int32_t keyType, bool metadataPlain, bool embeddedOnly);
  // The /P value of a key type and restriction set.
  static std::int32_t GetPermissions(std::int32_t keyType, std::uint32_t restrict);
  // A password of revisions 2 to 4 padded to 32 bytes. UTF-8 text is
  // converted to PDFDocEncoding, "?" standing for a character it lacks;
  // false when the text is malformed or lost a character on the way.
  static bool PadPassword(const char* password, std::uint32_t length, bool isUTF8, std::uint8_t out[32],
                          bool noMapping);
  void ComputeMD5(const void* data, std::int32_t length, std::uint8_t out[16]) const;
  void ComputeMD5Hex(const void* data, std::int32_t length, char out[33]) const;
  // The revision 6 hash of a password (at most 127 bytes of UTF-8) and an
  // 8-byte salt; for the owner the 48-byte U value takes part. The first 32
  // bytes of out are the hash; out holds 64 bytes.
  void ComputeHashR6(const char* password, std::uint32_t length, bool owner, const std::uint8_t salt[8],
                     std::uint8_t out[64]) const;

  // ---- Output ---------------------------------------------------------------
  // Makes keys and the dictionary values for an encrypted document. The
  // document ID is its 32 hexadecimal digits. Throws CDrvException.
  void SetupEncryption(std::int32_t keyType, const char* documentIdHex, const char* openPassword,
                       const char* ownerPassword, bool passwordsAreUTF8, std::uint32_t restrict);
  // The dictionary body of the /Encrypt object.
  std::int32_t WriteEncryptDict(CStream& out) const;

  // Writes bytes as a PDF literal string for the given object, encrypted
  // when the document is.
  std::int32_t WriteEncryptedString(CStream& out, const void* bytes, std::uint32_t count,
                                    std::int32_t objNum, std::int32_t generation) const;
  // Writes UTF-16 text as FE FF and the units big-endian in a literal string.
  std::int32_t WriteEncryptedUnicodeString(CStream& out, const std::uint16_t* units,
                                           std::uint32_t count, std::int32_t objNum,
                                           std::int32_t generation) const;
  // The key bytes as they are, then the text as a literal string.
  std::int32_t WriteKeyAndString(CStream& out, const char* key, std::uint32_t keyLength,
                                 const void* text, std::uint32_t textLength, std::int32_t objNum,
                                 std::int32_t generation) const;
  // "/Length n>>stream\r\n" and the data of a stream object, encrypted for
  // the object when the document is; the caller writes the dictionary
  // before and "endstream" after. embeddedFile selects the embedded-file
  // filter, plain writes the data as they are (metadata left in clear).
  std::int32_t WriteStreamData(CStream& out, const std::uint8_t* data, std::uint32_t length,
                               std::int32_t objNum, std::int32_t generation, bool embeddedFile = false,
                               bool plain = false) const;
  // The /Filter entry of an embedded file's stream (Flate compressed or
  // not): a document that encrypts only embedded files names its crypt
  // filter in the stream, as readers look for it there.
  std::int32_t WriteEmbeddedFileFilter(CStream& out, bool flate) const;
  // Objects written into an object stream are encrypted with the stream.
  void SetInObjectStream(bool inside) const { m_InObjectStream = inside; }

  // ---- Input ----------------------------------------------------------------
  // Takes the values of a parsed /Encrypt dictionary.
  void LoadDictionary(const TEncryptDictValues& values);
  std::int32_t InitDecryption();
  // True when the password is correct; the keys are then ready.
  bool Authenticate(const std::uint8_t* id, std::int32_t idLength, std::int32_t kind, const char* password,
                    std::uint32_t length, bool isUTF8, bool fallbackToEmpty, bool noMapping);
  // Decrypts data of the given object in place with a crypt filter; length
  // receives the new (possibly shorter) length.
  void DecryptBuffer(const TCryptFilter& filter, std::uint8_t* data, std::uint32_t& length,
                     std::int32_t objNum, std::int32_t generation) const;
  // The same with the stream filter, for stream data read later from the
  // file; 0 (kept as a result for the stream readers).
  std::int32_t DecryptBuffer(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                             std::int32_t generation) const {
    DecryptBuffer(m_StreamFilter, data, length, objNum, generation);
    return 0;
  }
  std::int32_t DecryptStreamData(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                                 std::int32_t generation) const override {
    return DecryptBuffer(data, length, objNum, generation);
  }
  // The same for a string (AES-128 always with the per-object key).
  void DecryptString(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                     std::int32_t generation) const;
  void CopyKeys(CEncrypt& target) const;

 private:
  std::uint8_t* GrowBuffer(std::uint32_t n) const;
  // The RC4 key or AES-128 key of an object in m_Digest (m_ObjKeyLength or 16 bytes).
  void MakeObjectKey(std::int32_t objNum, std::int32_t generation, bool aes) const;
  // Encrypts length bytes of the work buffer at offset 16 (the IV goes in
  // front for AES); returns the count to write from the buffer start, or
  // from offset 16 for RC4 through start.
  std::uint32_t EncryptInBuffer(std::int32_t method, std::uint8_t* buffer, std::uint32_t length,
                                std::int32_t objNum, std::int32_t generation, std::uint32_t& start) const;
  void FileKeyR4(const std::uint8_t padded[32], const std::uint8_t* id, std::int32_t idLength, bool withFF,
                 std::uint8_t key[16]) const;
  bool CheckPasswordR56(std::int32_t kind, const char* utf8Password, std::uint32_t length);
  void HashR56(const char* password, std::uint32_t length, const std::uint8_t salt[8], bool owner,
               std::uint8_t out[32]) const;
  bool AuthenticateR4(const std::uint8_t* id, std::int32_t idLength, std::int32_t kind, const char* password,
                      std::uint32_t length, bool isUTF8, bool fallbackToEmpty, bool noMapping);

  TCryptFilter m_EmbeddedFilter;
  std::int32_t m_KeyLength = 0;  // n, bytes
  std::int32_t m_Permissions = -1;
  std::int32_t m_R = 0;
  TCryptFilter m_StreamFilter;
  TCryptFilter m_StringFilter;
  std::int32_t m_V = 0;
  mutable CAES m_AES;
  mutable std::uint8_t m_OutputIV[16] = {};
  mutable std::vector<std::uint8_t> m_Buffer;  // escaping and encrypting strings
  mutable std::uint8_t m_Digest[16] = {};
  std::uint8_t m_EmbeddedOnly = 0;
  std::uint8_t m_MetadataPlain = 0;
  std::int32_t m_KeyType = 0;
  // The file key (n bytes); for n up to 16 followed by the object-reference
  // bytes and "sAlT" that form the per-object key input.
  mutable std::uint8_t m_Key[32 + 9] = {};
  mutable CMD5 m_MD5;
  std::int32_t m_ObjKeyLength = 0;
  std::uint8_t m_OE[32] = {};
  std::uint8_t m_O[48] = {};
  std::uint8_t m_Perms[16] = {};
  std::uint8_t m_UE[32] = {};
  std::uint8_t m_U[48] = {};
  mutable bool m_InObjectStream = false;
};

// Writes a PDF literal string with the escapes \b \t \n \f \r \( \) \\;
// parentheses are always escaped, never balanced.
std::int32_t WriteLiteralString(CStream& out, const std::uint8_t* bytes, std::uint32_t count);

// Password text of revisions 5 and 6 as UTF-8 of at most 127 bytes and a
// zero (out holds 132 bytes; count receives the byte count). UTF-8 text is
// taken as it is, without its byte-order mark; Windows-1252 text becomes
// UTF-8 (0x7F and the five unassigned bytes become U+2022). The cut may
// fall inside a character.
void PasswordTextR56(const char* password, std::uint32_t length, bool isUTF8, char out[132], std::uint32_t& count);
// The same password prepared with SASLprep, the form in which writers that
// follow ISO 32000-2 hash it. False, with an empty text, when the password
// is malformed UTF-8 or SASLprep refuses it.
bool SaslPrepPasswordR56(const char* password, std::uint32_t length, bool isUTF8, char out[132],
                         std::uint32_t& count);
// The start of a UTF-8 text without its byte-order mark.
const std::uint8_t* SkipUTF8BOM(const std::uint8_t* text, std::uint32_t& length);
// Windows-1252 bytes to PDFDocEncoding in place.
void MapToPDFDocEncoding(std::uint8_t* bytes, std::uint32_t length);

} // namespace DOCDRV
