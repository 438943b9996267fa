/*
 * Makes host strings from raw bytes, guesses or checks the encoding of text, and converts
 * four-character codes both ways. Most builders end in Build, which checks the length, picks the
 * encoding tag and sends UTF-16 and UTF-32 through the host's conversion where its version allows.
 * BuildHostString wraps Build and turns C++ exceptions into host ones, while
 * BuildHostStringQuietly swallows them. The string returned is a reference the caller owns.
 */
#include "host/host_string_builder.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "host/plugin_state.h"

bool IsSevenBitText(const void* data, std::int32_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Null text and lengths of 0 or less count as 7-bit.
  if (!bytes) return true;
  for (std::int32_t i = 0; i < length; ++i)
    if (bytes[i] & 0x80) return false;
  return true;
}

namespace {

HostString BuildAndConvert(const void* data, std::int32_t length, std::uint32_t encoding,
                           double convertFrom) {
  // From version convertFrom on, the string is built in its own encoding and then converted to
  // UTF-8. Older hosts get the bytes unchanged, only tagged with the encoding.
  if (HostVersion >= convertFrom) {
    HostString built = host::OMBRBuildStringWithEncoding(static_cast<const char*>(data), length, encoding);
    // The conversion is asked for even when no string was built: what the
    // host makes of no string is its own matter, and is handed on.
    HostString converted = host::OMBRConvertString(built, HostEncoding::UTF8);
    // The string built first was only the input of the conversion; the caller receives the
    // converted one.
    if (built) host::OMBRUnlockString(built);
    return converted;
  }
  HostString built = host::OMBRBuildString(static_cast<const char*>(data), length);
  if (built) host::OMBRSetStringEncoding(built, encoding);
  return built;
}

HostString Build(const void* data, std::int64_t length, std::uint32_t encoding) {
  // The upper limit makes the narrowing to 32 bits below exact.
  if (!data || length <= 0 || length > 0x7FFFFFFF) return nullptr;
  auto n = static_cast<std::int32_t>(length);
  // Bytes below 0x80 mean the same in MacRoman, Windows Latin-1 and ASCII, so changing the tag
  // changes no character. Latin1 is not in the list and keeps its tag.
  if ((encoding == HostEncoding::MacRoman || encoding == HostEncoding::WindowsLatin1 ||
       encoding == HostEncoding::None) &&
      IsSevenBitText(data, n))
    encoding = HostEncoding::ASCII;
  if (encoding == HostEncoding::UTF16) return HostStringFromUTF16Bytes(data, n);
  if (encoding == HostEncoding::UTF32) return HostStringFromUTF32Bytes(data, n);
  HostString s = host::OMBRBuildString(static_cast<const char*>(data), n);
  if (s) host::OMBRSetStringEncoding(s, encoding);
  return s;
}

}  // namespace

HostString HostStringFromUTF16Bytes(const void* data, std::int32_t length) {
  return BuildAndConvert(data, length, HostEncoding::UTF16, 2012.0);
}

namespace {

// UTF-32 text as UTF-16 for hosts that cannot convert UTF-32 themselves:
// surrogate code points are dropped, code points beyond Unicode become
// U+FFFD, and 1 to 3 trailing bytes are ignored.
HostString UTF32ThroughUTF16(const void* data, std::int32_t length) {
  // Whole code points only: 10 bytes give a count of 2.
  const std::int32_t count = length / 4;
  constexpr std::int32_t kLocalCodePoints = 200;
  // A code point takes at most two units, and one more is kept for the closing zero: 401 units for
  // 200 code points.
  std::uint16_t local[2 * kLocalCodePoints + 1];
  std::uint16_t* units = local;
  std::unique_ptr<std::uint16_t[]> allocated;
  // Up to 199 code points fit the local buffer; from 200 on the units go to the heap. The nothrow
  // form makes a failed allocation end in null, not in an exception.
  if (count >= kLocalCodePoints) {
    allocated.reset(new (std::nothrow) std::uint16_t[std::size_t(count) * 2 + 1]);
    if (!allocated) return nullptr;
    units = allocated.get();
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t v;
    // The input may start at any address, so each value is copied out and not read through a
    // 32-bit pointer.
    std::memcpy(&v, bytes + std::size_t(i) * 4, 4);
    if (v <= 0xFFFF) {
      // Written as a single unit, such a value could join its neighbour into a pair that was never
      // in the text.
      if (v >= 0xD800 && v <= 0xDFFF) continue;
      units[written++] = std::uint16_t(v);
    } else if (v <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
      // 0x200, give 0xDE00.
      units[written++] = std::uint16_t(0xD800 + ((v - 0x10000) >> 10));
      units[written++] = std::uint16_t(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else {
      units[written++] = 0xFFFD;
    }
  }
  units[written] = 0;
  // The length is in bytes and leaves out the closing zero. At most 4 bytes come from each 4 read,
  // so it cannot exceed the input length or overflow.
  return HostStringFromUTF16Bytes(units, written * 2);
}

}  // namespace

HostString HostStringFromUTF32Bytes(const void* data, std::int32_t length) {
  if (HostVersion < 2013.0) return UTF32ThroughUTF16(data, length);
  // The version was tested one line above with the same limit, so this call takes the converting
  // path.
  return BuildAndConvert(data, length, HostEncoding::UTF32, 2013.0);
}

HostString BuildHostStringQuietly(const void* data, std::int64_t length, std::uint32_t encoding) {
  try {
    return Build(data, length, encoding);
  } catch (...) {
    return nullptr;
  }
}

HostString BuildHostString(const void* data, std::int64_t length, std::uint32_t encoding) {
  // Host calls may throw through us; the host programmer sees an exception
  // of the host language instead.
  try {
    return Build(data, length, encoding);
  } catch (const std::bad_alloc&) {
    // The first matching handler wins, so the specific types must stand before std::exception,
    // which would otherwise catch them all as "RuntimeException".
    RaiseHostException("OutOfMemoryException", "Failed to allocate memory.");
  } catch (const std::out_of_range& e) {
    RaiseHostException("OutOfBoundsException", e.what());
  } catch (const std::range_error& e) {
    RaiseHostException("OutOfBoundsException", e.what());
  } catch (const std::overflow_error& e) {
    RaiseHostException("OutOfBoundsException", e.what());
  } catch (const std::underflow_error& e) {
    RaiseHostException("OutOfBoundsException", e.what());
  } catch (const std::bad_cast& e) {
    RaiseHostException("IllegalCastException", e.what());
  } catch (const std::exception& e) {
    RaiseHostException("RuntimeException", e.what());
  } catch (...) {
    RaiseHostException("RuntimeException", "Sorry, but there was an unnamed C++ Exception.");
  }
  // Reached after a handler when RaiseHostException returns: the caller then gets null with the
  // exception raised.
  return nullptr;
}

HostString BuildHostStringUTF16(const std::uint16_t* text) {
  if (!text) return nullptr;
  std::int64_t units = 0;
  while (text[units]) ++units;
  // Length in bytes, two for each unit. Empty text has length 0 and gives null, as Build refuses
  // it.
  return BuildHostString(text, units * 2, HostEncoding::UTF16);
}

bool IsUTF8Text(const void* data, std::int32_t length) {
  const auto* b = static_cast<const unsigned char*>(data);
  if (!b || length <= 0) return true;
  auto within = [](unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
  };
  std::int32_t i = 0;
  while (i < length) {
    const unsigned char c = b[i];
    int follow = 0;
    // Most lead bytes allow 0x80 to 0xBF next; four narrow it. 0xE0 needs 0xA0 or more and 0xF0
    // needs 0x90 or more, which shuts out overlong forms; 0xED stops at 0x9F before the
    // surrogates, and 0xF4 at 0x8F, the end of Unicode.
    unsigned char low = 0x80, high = 0xBF;  // range of the first following byte
    // Other control characters, zero and 0x7F among them, match no branch and make the text
    // invalid.
    if (c == 0x09 || c == 0x0A || c == 0x0D || within(c, 0x20, 0x7E)) follow = 0;
    else if (within(c, 0xC2, 0xDF)) follow = 1;
    else if (c == 0xE0) follow = 2, low = 0xA0;
    else if (within(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) follow = 2;
    else if (c == 0xED) follow = 2, high = 0x9F;
    else if (c == 0xF0) follow = 3, low = 0x90;
    else if (within(c, 0xF1, 0xF3)) follow = 3;
    else if (c == 0xF4) follow = 3, high = 0x8F;
    else return false;
    // A sequence cut off by the end is refused before its bytes are read: lead byte 0xE2 at index
    // 1 of 3 has one byte left but needs two.
    if (length - i - 1 < follow) return false;
    for (int k = 1; k <= follow; ++k) {
      const unsigned char next = b[i + k];
      if (k == 1 ? !within(next, low, high) : !within(next, 0x80, 0xBF)) return false;
    }
    i += 1 + follow;
  }
  return true;
}

HostString BuildHostStringN(const char* text, std::uint32_t encoding, std::int64_t n) {
  if (!text) return nullptr;
  std::int64_t length = 0;
  while (text[length] && (n <= 0 || length < n)) ++length;
  return BuildHostString(text, length, encoding);
}

HostString BuildHostStringAutoDetect(const void* data, std::int64_t length, std::uint32_t fallback) {
  if (!data || length <= 0 || length > 0x7FFFFFFF) return nullptr;
  const auto n = std::int32_t(length);
  std::uint32_t encoding = fallback;
  // This test must come first: IsUTF8Text refuses most control characters, so 7-bit text holding
  // one would otherwise get the fallback encoding.
  if (IsSevenBitText(data, n)) encoding = HostEncoding::ASCII;
  else if (IsUTF8Text(data, n)) encoding = HostEncoding::UTF8;
  return BuildHostString(data, length, encoding);
}

HostString BuildHostTextAutoDetect(const char* text, std::uint32_t fallback) {
  if (!text) return nullptr;
  return BuildHostStringAutoDetect(text, std::int64_t(std::strlen(text)), fallback);
}

HostString BuildHostStringFromFourCC(std::uint32_t code) {
  // Shifting makes the order independent of the machine: 0x54455854 gives "TEXT".
  const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  const bool sevenBit = IsSevenBitText(bytes, 4);
  return BuildHostString(bytes, 4, sevenBit ? HostEncoding::ASCII : HostEncoding::MacRoman);
}

std::uint32_t FourCCFromHostString(HostString string) {
  HostStringConverter converter;
  converter.Attach(string);
  const char* text = converter.MacRoman();
  const std::int32_t length = converter.MacRomanLength();
  // Starts as four spaces, which pads short strings: "ab" gives 0x61622020. Characters after the
  // fourth are ignored.
  std::uint32_t code = 0x20202020u;
  for (std::int32_t i = 0; i < length && i < 4; ++i) {
    const int shift = 24 - 8 * i;
    // Clears the byte's place before setting it. Going through unsigned char keeps a character
    // above 0x7F from spreading its sign into the higher bytes.
    code = (code & ~(0xFFu << shift)) | (std::uint32_t(static_cast<unsigned char>(text[i])) << shift);
  }
  return code;
}

const char* CharsetName(std::uint32_t encoding) {
  switch (encoding) {
    case HostEncoding::MacRoman: return "macintosh";
    case HostEncoding::UTF16: return "UTF-16";
    case HostEncoding::Latin1: return "ISO-8859-1";
    case HostEncoding::WindowsLatin1: return "windows-1252";
    case HostEncoding::ASCII: return "US-ASCII";
    case HostEncoding::UTF8: return "UTF-8";
    // Bytes without a known encoding go by the Latin-1 name, so BuildHostTextByCharsetName can
    // still build text from them.
    case HostEncoding::None: return "ISO-8859-1";
    default: return nullptr;  // UTF-32 and encodings without a charset name
  }
}

HostString BuildHostTextByCharsetName(const void* data, std::int64_t length, std::uint32_t encoding) {
  if (!data || length <= 0 || length > 0x7FFFFFFF) return nullptr;
  const char* charset = CharsetName(encoding);
  if (!charset) return nullptr;
  // Called without the handlers of BuildHostString, so an exception thrown by the host passes on
  // to the caller.
  return host::PluginBuildText(static_cast<const char*>(data), std::int32_t(length), charset);
}

bool IsHostObjectOfClass(HostObject object, const char* className) {
  if (!object || !className) return false;
  // A class name the host does not know gives no type, and the answer is then false.
  void* type = host::pluginObjectType(className);
  return type && host::RuntimeObjectIsa(object, type);
}
