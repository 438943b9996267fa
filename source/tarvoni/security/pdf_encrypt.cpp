// The security handler's state, its key types and permissions, password
// texts and the hashes every revision derives its keys from.
#include "tarvoni/security/pdf_encrypt.h"

#include <cstring>
#include <new>
#include <vector>

#include "crypto/drv_sha.h"
#include "crypto/drv_sha512.h"
#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_unicode.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/security/pdf_encrypt_internal.h"
#include "tarvoni/security/password_text.h"

namespace DOCDRV {

// PadPassword fills up short passwords from the start of this table, so an empty password becomes
// exactly these 32 bytes.
const std::uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The volatile writes keep the compiler from dropping them as dead stores when the memory is about
// to be released. A count of 0 touches nothing, so the data() of an empty vector may be passed.
void WipeBytes(void* bytes, std::size_t count) noexcept {
  volatile auto* p = static_cast<volatile std::uint8_t*>(bytes);
  while (count--) *p++ = 0;
}

CEncrypt::CEncrypt() = default;

CEncrypt::~CEncrypt() {
  WipeBytes(m_Key, sizeof(m_Key));
  if (!m_Buffer.empty()) WipeBytes(m_Buffer.data(), m_Buffer.size());
}

// The buffer is wiped before the swap, because the swap releases its memory; clear() would only
// keep it allocated. A key length of 0 makes IsActive() false, and permissions of -1 have every
// bit set, so nothing is denied.
void CEncrypt::Reset() {
  if (!m_Buffer.empty()) WipeBytes(m_Buffer.data(), m_Buffer.size());
  std::vector<std::uint8_t>().swap(m_Buffer);
  m_EmbeddedFilter = TCryptFilter();
  m_StreamFilter = TCryptFilter();
  m_StringFilter = TCryptFilter();
  m_KeyLength = 0;
  m_R = 0;
  m_V = 0;
  m_KeyType = 0;
  m_ObjKeyLength = 0;
  m_EmbeddedOnly = 0;
  m_MetadataPlain = 0;
  m_Permissions = -1;
  m_InObjectStream = false;
  WipeBytes(m_Key, sizeof(m_Key));
}

// Each byte may double when it is escaped, hence 2 * n plus a reserve. The size is rounded up past
// the next 1024 boundary: n = 512 needs 1084 and gets 2048 bytes. Growth moves the buffer, so
// pointers from earlier calls become invalid.
std::uint8_t* CEncrypt::GrowBuffer(std::uint32_t n) const {
  // Computed in 64 bits so that a large n reaches the limit check instead of wrapping to a small
  // size.
  const std::uint64_t required = 2ull * n + 60;
  if (required > 0xFFFFFFFFull) throw CDrvException(E_OUT_OF_MEMORY);
  if (m_Buffer.size() < required) {
    try {
      m_Buffer.resize(static_cast<std::size_t>((required / 1024 + 1) * 1024));
    } catch (const std::bad_alloc&) {
      throw CDrvException(E_OUT_OF_MEMORY);
    }
  }
  return m_Buffer.data();
}

// An unknown key type leaves the state untouched.
void CEncrypt::SetKeyType(std::int32_t keyType, bool metadataPlain, bool embeddedOnly) {
  if (keyType < kl40bit || keyType > klAESRev6) return;
  // Allocating first means that a memory failure throws before any field has changed.
  GrowBuffer(512);
  m_KeyType = keyType;
  m_MetadataPlain = metadataPlain;
  m_EmbeddedOnly = embeddedOnly;
  // Indexed by key type, so the rows must stay in the order of the kl constants. ObjKey is the
  // file key plus 5 reference bytes, capped at 16 for RC4 (5 + 5 = 10); for AES-128 the 4 bytes of
  // "sAlT" come on top, 16 + 5 + 4 = 25.
  static const struct {
    std::int32_t V, R, N, ObjKey, Method;
  } kTypes[] = {{1, 2, 5, 10, kMethodRC4},        {2, 3, 16, 16, kMethodRC4},
                {4, 4, 16, 16, kMethodRC4},       {4, 4, 16, 25, kMethodAES128},
                {5, 5, 32, 32, kMethodAES256},    {5, 6, 32, 32, kMethodAES256}};
  const auto& t = kTypes[keyType];
  m_V = t.V;
  m_R = t.R;
  m_KeyLength = t.N;
  m_ObjKeyLength = t.ObjKey;
  if (keyType <= kl128bit) {
    // Without crypt filters everything is encrypted with RC4.
    m_StreamFilter = TCryptFilter{0, kMethodRC4, t.N};
    // Encrypting only embedded files needs crypt filters, so the request is dropped here. The last
    // step of this method then copies the RC4 filter to strings and embedded files too.
    m_EmbeddedOnly = 0;
  } else {
    const TCryptFilter filter{0, t.Method, t.Method == kMethodAES256 ? 32 : 16};
    if (embeddedOnly) {
      m_EmbeddedFilter = filter;
      m_StreamFilter = TCryptFilter();
      // Metadata is an ordinary stream, and with no stream filter it stays in clear whatever the
      // caller asked for.
      m_MetadataPlain = 1;
    } else {
      m_StreamFilter = filter;
    }
  }
  // Offset 21 lies behind the 16 key bytes and the 5 bytes of the object reference. Reset() wipes
  // these bytes, so they are written again with each set-up.
  if (keyType == klAES128) std::memcpy(m_Key + 16 + 5, "sAlT", 4);
  if (keyType >= klAES128 && !SecureRandomIV(m_OutputIV)) throw CDrvException(kRandomSourceFailed);
  if (!m_EmbeddedOnly) {
    m_EmbeddedFilter = m_StreamFilter;
    m_StringFilter = m_StreamFilter;
  }
}

// A restriction bit that is set becomes a cleared permission bit, and the two lowest bits are
// always 0. No restriction gives -4, and rsPrint alone gives -8. The mask drops rsExlMetadata and
// rsEmbFilesOnly, which are not permissions, and for 40-bit keys also the rights from bit value
// 256 up.
std::int32_t CEncrypt::GetPermissions(std::int32_t keyType, std::uint32_t restrict) {
  const std::uint32_t mask = keyType == kl40bit ? 0x3Cu : 0xF3Cu;
  return static_cast<std::int32_t>(~(restrict & mask) & ~3u);
}

namespace {

// Whether the first `limit` bytes the converter makes of UTF-8 text hold it
// whole: every character up to there has a byte (a byte-order mark, which
// the converter drops, needs none) and the text is well formed up to there.
// What lies beyond those bytes is cut and loses nothing.
bool ConvertsToPDFDocWhole(const std::uint8_t* text, std::uint32_t length, std::uint32_t limit) {
  std::vector<std::uint32_t> chars;
  const bool wellFormed = DecodeUTF8(text, length, chars);
  bool whole = true;
  std::uint32_t kept = 0;
  for (std::size_t i = 0; whole && kept < limit && i < chars.size(); ++i) {
    const std::uint32_t c = chars[i];
    if (c == 0xFEFF || c == 0xFFFE) continue;
    ++kept;
    if (c <= 0x7E) continue;
    whole = false;
    // The converter's upper half is searched from 127; up to 0x7E a character counts as having a
    // byte without a lookup.
    for (int b = 127; b < 256 && !whole; ++b) whole = PDFDocToUnicode[b] == c;
  }
  WipeBytes(chars.data(), chars.size() * sizeof(chars[0]));
  // Malformed text still passes when the limit was reached before the fault: with a limit of 32, a
  // bad byte after 34 good characters does no harm.
  return whole && (wellFormed || kept >= limit);
}

} // namespace

bool CEncrypt::PadPassword(const char* password, std::uint32_t length, bool isUTF8, std::uint8_t out[32],
                           bool noMapping) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(password ? password : "");
  // A null password counts as empty, whatever length was given with it.
  if (!password) length = 0;
  std::uint32_t k = 0;
  bool whole = true;
  if (isUTF8) {
    // The engine's text converter: byte-order marks are dropped and a
    // character PDFDocEncoding lacks becomes "?", as other writers of these
    // revisions store it, so that their files open with the typed text.
    // Such a password is not reversible: "?" would open the file too.
    whole = ConvertsToPDFDocWhole(text, length, 32);
    char converted[33];
    k = UTF8ToPDFDoc(reinterpret_cast<const char*>(text), length, converted, 32);
    std::memcpy(out, converted, k);
    WipeBytes(converted, sizeof(converted));
  } else {
    k = length < 32 ? length : 32;
    std::memcpy(out, text, k);
    // The mapping replaces byte by byte, so k stays valid. With noMapping the bytes go in as they
    // came.
    if (!noMapping) MapToPDFDocEncoding(out, k);
  }
  // A password of 6 bytes takes the first 26 padding bytes; one of 32 or more takes none.
  std::memcpy(out + k, kPasswordPadding, 32 - k);
  return whole;
}

void MapToPDFDocEncoding(std::uint8_t* bytes, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = WinAnsiToPDFDoc[bytes[i]];
}

// Besides EF BB BF, the UTF-8 form of U+FFFE (EF BF BE) is skipped too. length is reduced together
// with the pointer, so callers must go on with both.
const std::uint8_t* SkipUTF8BOM(const std::uint8_t* text, std::uint32_t& length) {
  if (length >= 3 && text[0] == 0xEF && ((text[1] == 0xBB && text[2] == 0xBF) || (text[1] == 0xBF && text[2] == 0xBE))) {
    length -= 3;
    return text + 3;
  }
  return text;
}

void PasswordTextR56(const char* password, std::uint32_t length, bool isUTF8, char out[132], std::uint32_t& count) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(password ? password : "");
  if (!password) length = 0;
  count = 0;
  if (isUTF8) {
    text = SkipUTF8BOM(text, length);
    count = length < 127 ? length : 127;
    if (count) std::memcpy(out, text, count);
  } else {
    // A character that crosses byte 127 is written whole (out has room for
    // it) and then cut with the count.
    for (std::uint32_t i = 0; i < length && count < 127; ++i)
      count += UTF8EncodeChar(reinterpret_cast<std::uint8_t*>(out) + count, WinAnsiToUnicode[text[i]]);
    if (count > 127) count = 127;
  }
  // count is at most 127 here, so the terminating zero always fits.
  out[count] = 0;
}

bool SaslPrepPasswordR56(const char* password, std::uint32_t length, bool isUTF8, char out[132],
                         std::uint32_t& count) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(password ? password : "");
  if (!password) length = 0;
  std::vector<std::uint32_t> chars;
  bool ok = true;
  if (isUTF8) {
    text = SkipUTF8BOM(text, length);
    ok = DecodeUTF8(text, length, chars);
  } else {
    chars.reserve(length);
    // Each byte gives one code point, so this path cannot fail by itself; only SaslPrep can still
    // refuse the text.
    for (std::uint32_t i = 0; i < length; ++i) chars.push_back(WinAnsiToUnicode[text[i]]);
  }
  // Passing false asks for the query form, which accepts unassigned code points.
  ok = ok && SaslPrep(chars, false);
  std::vector<std::uint8_t> utf8;
  if (ok) EncodeUTF8(chars, utf8);
  // After a refusal utf8 is empty, so count becomes 0 and out an empty string. Longer text is cut
  // at 127 bytes, even inside a character.
  count = static_cast<std::uint32_t>(utf8.size() < 127 ? utf8.size() : 127);
  if (count) std::memcpy(out, utf8.data(), count);
  out[count] = 0;
  WipeBytes(chars.data(), chars.size() * sizeof(chars[0]));
  WipeBytes(utf8.data(), utf8.size());
  return ok;
}

// A length of 0 or less gives the digest of empty input. The hash state is a member shared with
// ComputeMD5Hex, so one object must not hash on two threads at once.
void CEncrypt::ComputeMD5(const void* data, std::int32_t length, std::uint8_t out[16]) const {
  m_MD5.Init();
  if (length > 0) m_MD5.Update(data, static_cast<std::size_t>(length));
  m_MD5.Final(out);
}

void CEncrypt::ComputeMD5Hex(const void* data, std::int32_t length, char out[33]) const {
  m_MD5.Init();
  if (length > 0) m_MD5.Update(data, static_cast<std::size_t>(length));
  m_MD5.FinalHex(out);
}

// Revision 5 uses one SHA-256 pass, revision 6 the iterated hash, so m_R must be set beforehand.
// For the owner, m_U must already hold the final user value, because it is part of the input.
void CEncrypt::HashR56(const char* password, std::uint32_t length, const std::uint8_t salt[8], bool owner,
                       std::uint8_t out[32]) const {
  if (m_R >= 6) {
    std::uint8_t full[64];
    ComputeHashR6(password, length, owner, salt, full);
    std::memcpy(out, full, 32);
    WipeBytes(full, sizeof(full));
    return;
  }
  CSHA256 sha;
  sha.Update(password, length);
  sha.Update(salt, 8);
  if (owner) sha.Update(m_U, 48);
  sha.Final(out);
}

void CEncrypt::ComputeHashR6(const char* password, std::uint32_t length, bool owner, const std::uint8_t salt[8],
                             std::uint8_t out[64]) const {
  // The work buffer below is sized for 127 password bytes, so this cut also keeps the copies
  // inside it.
  if (length > 127) length = 127;
  std::uint8_t k[64];
  std::uint32_t kLength = 32;
  {
    CSHA256 sha;
    sha.Update(password, length);
    sha.Update(salt, 8);
    if (owner) sha.Update(m_U, 48);
    sha.Final(k);
  }
  // Sized for the longest case, 64 * (127 + 64 + 48) = 15296 bytes, so no round has to reallocate.
  std::vector<std::uint8_t> k1(64 * (127 + 64 + 48));
  CAES aes;
  for (std::uint32_t round = 1;; ++round) {
    const std::uint32_t one = length + kLength + (owner ? 48 : 0);
    std::uint8_t* p = k1.data();
    std::memcpy(p, password, length);
    std::memcpy(p + length, k, kLength);
    if (owner) std::memcpy(p + length + kLength, m_U, 48);
    for (int i = 1; i < 64; ++i) std::memcpy(p + i * one, p, one);
    // 64 copies always make a multiple of the AES block size, so CBC needs no padding. A 6-byte
    // user password gives 6 + 32 = 38 bytes per copy in the first round, 2432 in all.
    const std::uint32_t total = 64 * one;
    std::uint8_t iv[16];
    std::memcpy(iv, k + 16, 16);
    aes.SetEncryptKey(128, k);
    aes.EncryptCBC(iv, p, total);
    // 256 leaves remainder 1 when divided by 3, so the sum of the 16 bytes has the same remainder
    // as the big-endian number they form.
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += p[i];
    switch (sum % 3) {
      case 0: {
        CSHA256 sha;
        sha.Update(p, total);
        sha.Final(k);
        kLength = 32;
        break;
      }
      default: {
        // Remainder 1 selects SHA-384 and remainder 2 SHA-512, so the next round works with a k of
        // 48 or 64 bytes.
        CSHA512 sha(sum % 3 == 1);
        sha.Update(p, total);
        sha.Final(k);
        kLength = static_cast<std::uint32_t>(sha.DigestSize());
        break;
      }
    }
    const std::uint32_t last = p[total - 1];
    // Round 64 ends the loop if the last byte is at most 32; each further round raises that limit
    // by one. A byte is at most 255, so the loop ends by round 287.
    if (round >= 64 && last + 32 <= round) break;
  }
  // Only the first 32 bytes are the hash. If the last digest was shorter than 64 bytes, the rest
  // does not belong to it.
  std::memcpy(out, k, 64);
  WipeBytes(k1.data(), k1.size());
  WipeBytes(k, sizeof(k));
}

std::int32_t WriteLiteralString(CStream& out, const std::uint8_t* bytes, std::uint32_t count) {
  // Worst case every byte doubles; write in blocks to keep the calls few.
  std::uint8_t block[1024];
  std::uint32_t n = 0;
  std::int32_t r = 0;
  block[n++] = '(';
  for (std::uint32_t i = 0; i < count; ++i) {
    // Up to 1021 bytes may be in the block at this point: an escape adds two, and one byte stays
    // free for the closing parenthesis.
    if (n > sizeof(block) - 3) {
      if ((r = out.Write(block, n)) < 0) return r;
      n = 0;
    }
    std::uint8_t b = bytes[i];
    char esc = 0;
    switch (b) {
      case 0x08: esc = 'b'; break;
      case 0x09: esc = 't'; break;
      case 0x0A: esc = 'n'; break;
      case 0x0C: esc = 'f'; break;
      case 0x0D: esc = 'r'; break;
      // Escaping every parenthesis means that the content need not be balanced, which matters for
      // encrypted bytes.
      case '(': case ')': case '\\': esc = static_cast<char>(b); break;
      default: break;
    }
    if (esc) {
      block[n++] = '\\';
      block[n++] = static_cast<std::uint8_t>(esc);
    } else {
      // All other bytes, zero and those above 0x7F included, go out raw. A raw carriage return
      // would be read back as a line feed, which is why it is escaped above.
      block[n++] = b;
    }
  }
  block[n++] = ')';
  // An empty input gives "()". The result is that of this last write; an earlier failure has
  // already returned, with part of the string written.
  return out.Write(block, n);
}

} // namespace DOCDRV
