#pragma once

// The security handler: the encryption state of documents written and read.

#include <cstdint>

namespace DOCDRV {

class CStream;

// The encryption state of a document being written or read. The string and
// stream writers of the object model go through it so that their output is
// encrypted whenever the document is. The ciphers come with the security
// layer; until then every document is unencrypted (method 0) and strings
// are written as plain literal strings.
class CEncrypt {
 public:
  // Methods for strings and streams: 0 none, 1 RC4, 2 AES-128, 3 AES-256.
  std::int32_t Method() const { return m_Method; }

  // Decrypts a string or stream of the given object in place; length
  // receives the new (possibly shorter) length. 0 or an engine error code.
  std::int32_t DecryptBuffer(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                             std::int32_t generation) const;
  // Writes bytes as a PDF literal string for the given object.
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

 private:
  std::int32_t m_Method = 0;
};

// Writes a PDF literal string with the escapes \b \t \n \f \r \( \) \\;
// parentheses are always escaped, never balanced.
std::int32_t WriteLiteralString(CStream& out, const std::uint8_t* bytes, std::uint32_t count);

} // namespace DOCDRV
