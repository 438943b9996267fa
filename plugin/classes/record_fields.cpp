#include "classes/record_fields.h"

#include "host/host_entries.h"
#include "host/host_string_builder.h"

void ReleaseField(HostString& string) {
  if (string) host::OMBRUnlockString(string);
  string = nullptr;
}

void ReleaseField(HostObject& object) {
  if (object) host::OMBRUnlockObject(object);
  object = nullptr;
}

HostString HostTextFromAnsi(const char* text) {
  return BuildHostStringN(text, HostEncoding::WindowsLatin1, 0);
}

HostString HostTextFromFlagged(const void* text, bool unicode, std::int32_t length) {
  if (!text) return nullptr;
  if (unicode) return BuildHostStringUTF16(static_cast<const std::uint16_t*>(text));
  if (length <= 0) return nullptr;
  // The engine's length is the text's own: bytes after a zero byte are part
  // of it (a PDF string may hold zero bytes).
  return BuildHostString(text, length, HostEncoding::WindowsLatin1);
}

HostString HostTextFromFlaggedTerminated(const void* text, bool unicode) {
  if (!text) return nullptr;
  if (unicode) return BuildHostStringUTF16(static_cast<const std::uint16_t*>(text));
  return HostTextFromAnsi(static_cast<const char*>(text));
}

HostString HostTextFromEither(const char* ansi, const std::uint16_t* wide) {
  if (wide && *wide) return BuildHostStringUTF16(wide);
  return HostTextFromAnsi(ansi);
}
