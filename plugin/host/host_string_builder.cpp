#include "host/host_string_builder.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/plugin_state.h"

bool IsSevenBitText(const void* data, std::int32_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes) return true;
  for (std::int32_t i = 0; i < length; ++i)
    if (bytes[i] & 0x80) return false;
  return true;
}

namespace {

HostString BuildAndConvert(const void* data, std::int32_t length, std::uint32_t encoding,
                           double convertFrom) {
  if (HostVersion >= convertFrom) {
    HostString built = host::OMBRBuildStringWithEncoding(static_cast<const char*>(data), length, encoding);
    if (!built) return nullptr;
    HostString converted = host::OMBRConvertString(built, HostEncoding::UTF8);
    host::OMBRUnlockString(built);
    return converted;
  }
  HostString built = host::OMBRBuildString(static_cast<const char*>(data), length);
  if (built) host::OMBRSetStringEncoding(built, encoding);
  return built;
}

HostString Build(const void* data, std::int64_t length, std::uint32_t encoding) {
  if (!data || length <= 0 || length > 0x7FFFFFFF) return nullptr;
  auto n = static_cast<std::int32_t>(length);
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

HostString HostStringFromUTF32Bytes(const void* data, std::int32_t length) {
  return BuildAndConvert(data, length, HostEncoding::UTF32, 2013.0);
}

HostString BuildHostString(const void* data, std::int64_t length, std::uint32_t encoding) {
  // Host calls may throw through us; the host programmer sees an exception
  // of the host language instead.
  try {
    return Build(data, length, encoding);
  } catch (const std::bad_alloc&) {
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
  return nullptr;
}

HostString BuildHostStringUTF16(const std::uint16_t* text) {
  if (!text) return nullptr;
  std::int64_t units = 0;
  while (text[units]) ++units;
  return BuildHostString(text, units * 2, HostEncoding::UTF16);
}
