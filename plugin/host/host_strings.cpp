/*
 * Offers one host string as text in several encodings, each view built when first asked for, and
 * keeps strings and memory blocks locked while their bytes are read. Attach takes a lock and marks
 * the views unbuilt with length -1; the accessors then go through Build, which fills a view once
 * and keeps it. A view may point into the host string, a converted string, a host record or a
 * buffer of the converter, so its pointer holds only until Release or the next Attach.
 * HostLockedData does the same for plain bytes, and both types can be chained through next.
 */
#include "host/host_strings.h"

#include <cstring>
#include <initializer_list>

#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "host/plugin_state.h"

namespace {

// Empty views point here, never at null.
alignas(8) const unsigned char kEmptyText[8] = {};

// Indexed by View, so the order here must follow that enumeration.
const std::uint32_t kViewEncodings[HostStringConverter::kViewCount] = {
    HostEncoding::WindowsLatin1, HostEncoding::MacRoman, HostEncoding::ASCII, HostEncoding::UTF8,
    HostEncoding::Latin1,        HostEncoding::UTF16,    HostEncoding::UTF32};

// Empty data passes, so an empty string is treated as 7-bit text.
bool AllBelow0x80(const unsigned char* bytes, std::int64_t length) {
  for (std::int64_t i = 0; i < length; ++i)
    if (bytes[i] & 0x80) return false;
  return true;
}

template <class Unit>
Unit UnitAt(const void* data, std::int64_t index) {
  Unit unit;
  // Copied byte by byte because host data need not be aligned for the unit.
  std::memcpy(&unit, static_cast<const unsigned char*>(data) + index * std::int64_t(sizeof(Unit)),
              sizeof unit);
  return unit;
}

}  // namespace

// Only forgets pointers and frees nothing, so whatever is held must be given back first, as
// Release does. Length 0 with kEmptyText means a converter without a string yields empty views.
void HostStringConverter::Reset() {
  string_ = nullptr;
  for (int v = 0; v < kViewCount; ++v) {
    converted_[v] = nullptr;
    length_[v] = 0;
    data_[v] = kEmptyText;
    owned_[v] = nullptr;
    records_[v] = HostStringData{};
    recordFilled_[v] = false;
  }
  sevenBitShared_ = false;
  failed_ = false;
  next = nullptr;
}

// A view can hold up to three things: a converted string, a filled host record and a buffer of its
// own. Each goes back the way it came, and Reset then keeps a second call from returning them
// again.
void HostStringConverter::Release() {
  host::OMBRUnlockString(string_);
  for (int v = 0; v < kViewCount; ++v) {
    if (converted_[v]) host::OMBRUnlockString(converted_[v]);
    if (recordFilled_[v]) host::PluginDisposeStringData(&records_[v]);
    PluginFree(owned_[v]);
  }
  Reset();
}

void HostStringConverter::Attach(HostString string) {
  Release();
  next = nullptr;
  if (!string) return;
  host::OMBRLockString(string);
  string_ = string;
  // -1 means not built yet, in contrast to 0, which is a finished empty view.
  for (int v = 0; v < kViewCount; ++v) length_[v] = -1;

  // Pure 7-bit text has the same bytes in the five 8-bit encodings, so these views point straight
  // at the string's own text. Their lengths are no longer -1, so Build leaves them alone.
  auto share = [this] {
    const char* text = HostStringRecordText(string_);
    auto length = std::int32_t(HostStringRecordLength(string_));
    for (View v : {kAnsi, kMacRoman, kASCII, kUTF8, kLatin1}) {
      data_[v] = text;
      length_[v] = length;
    }
    // Tells BuildWide that it can widen the bytes itself without asking the host.
    sevenBitShared_ = true;
  };
  auto sevenBit = [this] {
    HostLockedData bytes;
    bytes.LockString(string_);
    return AllBelow0x80(bytes.data, bytes.length);
  };

  std::uint32_t encoding = host::OMBRGetStringEncoding(string);
  switch (encoding) {
    case HostEncoding::MacRoman:
    case HostEncoding::Latin1:
    case HostEncoding::WindowsLatin1:
    case HostEncoding::ASCII:
    case HostEncoding::UTF8:
      // Text with higher bytes leaves the views at -1, to be converted on demand.
      if (sevenBit()) share();
      return;
    case HostEncoding::None: {
      if (sevenBit()) {
        share();
        return;
      }
      // Bytes of no known code page are read as Windows Latin-1: a new host
      // string with that encoding takes the place of the one given.
      std::int64_t length = HostStringRecordLength(string_);
      // Only a test that this much memory can be had. If not, the attachment is marked failed here
      // and BuildHostString, which reports lack of memory as a host exception, is not reached.
      void* probe = PluginAlloc(length + 4);
      if (!probe) {
        failed_ = true;
        return;
      }
      PluginFree(probe);
      HostString rebuilt =
          BuildHostString(HostStringRecordText(string_), length, HostEncoding::WindowsLatin1);
      // The old string is let go only after the build, which reads its text.
      host::OMBRUnlockString(string_);
      string_ = rebuilt;  // the one reference the builder gave us
      // The views still stand at -1 here, but the build functions give empty ones when there is no
      // string.
      if (!string_) {
        failed_ = true;
        return;
      }
      if (sevenBit()) share();
      return;
    }
    default:
      // UTF-16 and other encodings skip the 7-bit test, which would mislead: a UTF-16 "A" is the
      // bytes 0x41 and 0x00, both below 0x80, yet not 8-bit text.
      return;
  }
}

// Fills one view from the host, by a data record on newer hosts or a converted string on older
// ones. The length is in bytes either way; BuildWide turns it into units.
bool HostStringConverter::FetchFromHost(View v, std::uint32_t encoding) {
  if (HostVersion >= (v == kUTF32 ? 2013.0 : 2012.0)) {
    if (!host::PluginGetStringData(string_, encoding, &records_[v])) {
      failed_ = true;
      return false;
    }
    // A record the host filled is handed back on release, even one without
    // data, which gives an empty view.
    recordFilled_[v] = true;
    if (!records_[v].data) {
      failed_ = true;
      return false;
    }
    data_[v] = records_[v].data;
    length_[v] = std::int32_t(records_[v].length);
    return true;
  }
  // Kept in converted_ because the view points into its text; Release unlocks it.
  converted_[v] = host::OMBRConvertString(string_, encoding);
  if (!converted_[v]) {
    failed_ = true;
    return false;
  }
  data_[v] = HostStringRecordText(converted_[v]);
  length_[v] = std::int32_t(HostStringRecordLength(converted_[v]));
  return true;
}

void HostStringConverter::Build8Bit(View v) {
  // Set before any work, so a view that fails stays empty and is not tried again.
  length_[v] = 0;
  data_[v] = kEmptyText;
  if (!string_) return;
  std::uint32_t own = HostStringRecordEncoding(string_);
  // On these hosts a string already in ASCII or UTF-8 serves as the UTF-8 view directly, without a
  // conversion.
  if (v == kUTF8 && HostVersion < 2015.03 && (own == HostEncoding::ASCII || own == HostEncoding::UTF8)) {
    data_[v] = HostStringRecordText(string_);
    length_[v] = std::int32_t(HostStringRecordLength(string_));
  } else if (!FetchFromHost(v, kViewEncodings[v])) {
    length_[v] = 0;
    data_[v] = kEmptyText;
    return;
  }
  if (length_[v] < 0) length_[v] = 0;
  const char* text = static_cast<const char*>(data_[v]);
  // Callers may read the view as zero-terminated text, so text not followed by a zero is copied.
  // No terminator is written here or in BuildWide: both count on the spare bytes from PluginAlloc
  // being zero.
  if (text[length_[v]] != 0) {
    auto* copy = static_cast<char*>(PluginAlloc(std::int64_t(length_[v]) + 4));
    if (!copy) {
      length_[v] = 0;
      data_[v] = kEmptyText;
      return;
    }
    std::memcpy(copy, text, std::size_t(length_[v]));
    owned_[v] = copy;
    data_[v] = copy;
  }
}

void HostStringConverter::BuildWide(View v) {
  const std::int64_t unit = v == kUTF16 ? 2 : 4;
  length_[v] = 0;
  data_[v] = kEmptyText;
  if (!string_) return;
  // Replaces the view's buffer. The 4 spare bytes hold a closing zero of either width. If the
  // allocation fails, owned_ becomes null, so Release finds no stale pointer.
  auto own = [&](std::int64_t units) -> unsigned char* {
    auto* buffer = static_cast<unsigned char*>(PluginAlloc(units * unit + 4));
    PluginFree(owned_[v]);
    owned_[v] = buffer;
    return buffer;
  };
  if (sevenBitShared_) {
    std::int32_t n = ASCIILength();
    const auto* bytes = reinterpret_cast<const unsigned char*>(ASCII());
    unsigned char* wide = own(n);
    if (!wide) return;
    // Each 7-bit byte is its own code point: "Az" becomes the units 0x0041 and 0x007A.
    for (std::int32_t i = 0; i < n; ++i) {
      if (unit == 2) {
        std::uint16_t u = bytes[i];
        std::memcpy(wide + i * unit, &u, 2);
      } else {
        std::uint32_t u = bytes[i];
        std::memcpy(wide + i * unit, &u, 4);
      }
    }
    data_[v] = wide;
    length_[v] = n;
    return;
  }
  if (!FetchFromHost(v, kViewEncodings[v])) {
    length_[v] = 0;
    data_[v] = kEmptyText;
    // UTF-32 gets a second chance through the UTF-16 view. That one never falls back to UTF-32, so
    // the two cannot call each other endlessly.
    if (v == kUTF32) BuildUTF32FromUTF16();
    return;
  }
  if (v == kUTF32 && failed_) {
    // An earlier view of this attachment failed: derive from UTF-16.
    BuildUTF32FromUTF16();
    return;
  }
  // From bytes to whole units: 7 bytes of UTF-16 are 3 units, and the odd byte is dropped.
  std::int64_t n = length_[v] / unit;
  if (n < 0) n = 0;
  const void* data = data_[v];
  auto unitAt = [&](const void* p, std::int64_t i) -> std::uint32_t {
    return unit == 2 ? UnitAt<std::uint16_t>(p, i) : UnitAt<std::uint32_t>(p, i);
  };
  // Unterminated or unaligned data is copied: the engine reads the view as
  // an array of code units.
  bool aligned = reinterpret_cast<std::uintptr_t>(data) % std::uintptr_t(unit) == 0;
  if (unitAt(data, n) != 0 || !aligned) {
    unsigned char* copy = own(n);
    if (!copy) {
      data_[v] = kEmptyText;
      length_[v] = 0;
      return;
    }
    std::memcpy(copy, data, std::size_t(n * unit));
    data = copy;
  }
  // The byte order mark U+FEFF as it reads when the text has the other byte order. The second
  // value is looked for only after the text is in this machine's order.
  const std::uint32_t swappedMark = unit == 2 ? 0xFFFE : 0xFFFE0000u;
  const std::uint32_t swappedMarkAfter = unit == 2 ? 0xFFFE : 0x0000FFFEu;
  // A swapped mark means the units must be reversed. On a little-endian machine FE FF 00 41 reads
  // as 0xFFFE first; reversed it is 0xFEFF, 0x0041, and the mark is dropped below, leaving "A".
  if (n > 0 && unitAt(data, 0) == swappedMark) {
    // Allocated directly and not through own(), which would free the old buffer while data may
    // still point into it.
    auto* copy = static_cast<unsigned char*>(PluginAlloc(n * unit + 4));
    if (!copy) {
      data_[v] = kEmptyText;
      length_[v] = 0;
      return;
    }
    const auto* from = static_cast<const unsigned char*>(data);
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t b = 0; b < unit; ++b) copy[i * unit + b] = from[i * unit + unit - 1 - b];
    PluginFree(owned_[v]);  // a copy made above is no longer needed
    owned_[v] = copy;
    data = copy;
  }
  // The mark is skipped by moving the pointer, so data_ may point inside owned_. Memory must
  // therefore be freed through owned_.
  if (n > 0 && unitAt(data, 0) == 0xFEFF) {
    data = static_cast<const unsigned char*>(data) + unit;
    --n;
    if (n > 0 && unitAt(data, 0) == swappedMarkAfter) {
      data = static_cast<const unsigned char*>(data) + unit;
      --n;
    }
  }
  data_[v] = data;
  // Wide views count code units, while the 8-bit views count bytes.
  length_[v] = std::int32_t(n);
}

void HostStringConverter::BuildUTF32FromUTF16() {
  // Asking for the length builds the UTF-16 view if needed.
  std::int32_t n = UTF16Length();
  const std::uint16_t* units = UTF16();
  // There are never more code points than UTF-16 units, so n values and the closing zero fit.
  auto* out = static_cast<std::uint32_t*>(PluginAlloc(4 * std::int64_t(n) + 16));
  if (!out) {
    length_[kUTF32] = 0;
    data_[kUTF32] = kEmptyText;
    return;
  }
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // 0xD83D and 0xDE00 give 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600. The extra step of i skips
      // the second half of the pair.
      out[count++] = (u - 0xD800) * 1024 + (units[i + 1] - 0xDC00) + 0x10000;
      ++i;
    } else {
      // Unpaired surrogates are kept as they are.
      out[count++] = u;
    }
  }
  out[count] = 0;
  PluginFree(owned_[kUTF32]);
  owned_[kUTF32] = out;
  data_[kUTF32] = out;
  length_[kUTF32] = count;
  // The view now exists, so the failure that led here, or one left by an earlier view, no longer
  // counts.
  failed_ = false;
}

void HostStringConverter::Build(View v) {
  if (length_[v] != -1) return;
  if (v == kUTF16 || v == kUTF32) BuildWide(v);
  else Build8Bit(v);
}

std::int32_t HostStringConverter::Length(View v) {
  Build(v);
  return length_[v];
}

const char* HostStringConverter::Text8(View v) {
  Build(v);
  return static_cast<const char*>(data_[v]);
}

const std::uint16_t* HostStringConverter::UTF16() {
  Build(kUTF16);
  return static_cast<const std::uint16_t*>(data_[kUTF16]);
}

const std::uint32_t* HostStringConverter::UTF32() {
  Build(kUTF32);
  return static_cast<const std::uint32_t*>(data_[kUTF32]);
}

void HostStringConverter::Link(HostStringConverter** head, HostStringConverter* converter) {
  if (!head || !converter) return;
  // Puts the converter at the front. Attach and Release clear next, so a converter must be
  // attached before it is linked; attaching it later would cut off the rest of the list.
  converter->next = *head;
  *head = converter;
}

void HostStringConverter::FreeList(HostStringConverter* first) {
  while (first) {
    // Read before the delete, which ends the life of the link. The converters must have been made
    // with new.
    HostStringConverter* following = first->next;
    delete first;
    first = following;
  }
}

const char* HostStringAnsi(HostStringConverter& c) { return c.Ansi(); }
const char* HostStringUTF8(HostStringConverter& c) { return c.UTF8(); }
const std::uint16_t* HostStringUTF16(HostStringConverter& c) { return c.UTF16(); }

// --- locked host data ----------------------------------------------------------

void* MemoryBlockData(HostMemoryBlock block) { return block ? host::memoryBlockGetPtr(block) : nullptr; }
std::int64_t MemoryBlockSize(HostMemoryBlock block) { return block ? host::memoryBlockGetSize(block) : 0; }

// Drops what was held before. The data points into the string itself and stays usable while this
// lock is held.
void HostLockedData::LockString(HostString s) {
  Release();
  if (!s) return;
  host::OMBRLockString(s);
  string = s;
  data = reinterpret_cast<const unsigned char*>(HostStringRecordText(s));
  length = HostStringRecordLength(s);
}

void HostLockedData::LockMemoryBlock(HostMemoryBlock block, std::int64_t offset, std::int64_t size) {
  Release();
  if (!block) return;
  host::OMBRLockObject(block);
  object = block;
  // A size of 0 stands for the block's own size. Other sizes and the offset are taken as given, so
  // the caller must keep them inside the block.
  if (size == 0) {
    std::int64_t blockSize = MemoryBlockSize(block);
    if (blockSize >= 0) size = blockSize;
  }
  // A block without a data pointer leaves data null and length 0, but stays locked until Release.
  if (auto* bytes = static_cast<const unsigned char*>(MemoryBlockData(block))) {
    data = bytes + offset;
    length = size;
  }
}

void HostLockedData::LockMemoryBlock(HostMemoryBlock block, std::int64_t offset, std::int64_t size,
                                     const unsigned char** dataOut, std::int64_t* lengthOut) {
  // The pointer and length handed out hold only as long as this object keeps its lock.
  LockMemoryBlock(block, offset, size);
  if (dataOut) *dataOut = data;
  if (lengthOut) *lengthOut = length;
}

void HostLockedData::Release() {
  host::OMBRUnlockString(string);
  host::OMBRUnlockObject(object);
  string = nullptr;
  object = nullptr;
  data = nullptr;
  length = 0;
  // Also leaves the chain. Both lock functions begin with Release, so lock first and link
  // afterwards, or the rest of the chain is lost.
  next = nullptr;
}

void HostLockedData::ReleaseChain(HostLockedData* first) {
  while (first) {
    HostLockedData* following = first->next;
    delete first;
    first = following;
  }
}
