// Wrappers of the font-source settings and the missing-glyph report of the
// main document class.
#include "classes/main/fonts/main_font_settings.h"

#include <cstdint>
#include <vector>

#include "classes/main/main_class.h"
#include "classes/main/main_forwarding.h"
#include "host/host_arrays.h"
#include "host/host_string_builder.h"

using Tarvoni::IPDF;

namespace {

// Handed to each ForwardFlag call in this file. The methods written out below follow the same
// order, with arguments logged before the engine is asked for.
constexpr auto kFrame = EngineCheck::AfterTrace;
constexpr std::int32_t kKindDisabled = 4;  // fbtDisabled

// ForwardFlag takes the trace labels, the engine function and then the arguments, so the label
// list needs one entry for each argument; the getters pass an empty list.
bool SetUseStdFontsMethod(HostObject o, bool value) {
  return ForwardFlag(o, "SetUseStdFonts", kFrame, {"value"}, &Tarvoni::SetUseStdFonts, value);
}
bool SetUseSystemFontsMethod(HostObject o, bool value) {
  return ForwardFlag(o, "SetUseSystemFonts", kFrame, {"value"}, &Tarvoni::SetUseSystemFonts, value);
}
bool GetUseStdFontsMethod(HostObject o) { return ForwardFlag(o, "GetUseStdFonts", kFrame, {}, &Tarvoni::GetUseStdFonts); }
bool GetUseSystemFontsMethod(HostObject o) {
  return ForwardFlag(o, "GetUseSystemFonts", kFrame, {}, &Tarvoni::GetUseSystemFonts);
}
bool SetItalicAngleMethod(HostObject o, double value) {
  return ForwardFlag(o, "SetItalicAngle", kFrame, {"value"}, &Tarvoni::SetItalicAngle, value);
}
double GetItalicAngleMethod(HostObject o) {
  MainCall call(o, "GetItalicAngle");
  IPDF* pdf = call.Engine();
  // A caller cannot tell this 0.0 from a real angle of zero.
  if (!pdf) return 0.0;
  return call.ResultDouble(Tarvoni::GetItalicAngle(pdf));
}

// Four kinds of font in search order; entries the program leaves out are
// disabled, elements after the fourth are ignored.
void SetFontSearchOrderMethod(HostObject o, HostArray order) {
  MainCall call(o, "SetFontSearchOrder");
  call.trace.LogIntegerArray(order, "order");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  std::int32_t kinds[4] = {kKindDisabled, kKindDisabled, kKindDisabled, kKindDisabled};
  // The loop treats Count as the last index, not the number of elements, and -1 stands for a nil
  // array. An order of three kinds gives 2, so entries 0 to 2 are copied and the fourth stays
  // disabled.
  const std::int64_t upper = order ? HostIntegerArray::Count(order) : -1;
  for (std::int64_t i = 0; i <= upper && i < 4; ++i) HostIntegerArray::Get(order, i, &kinds[i]);
  Tarvoni::SetFontSearchOrder(pdf, kinds);
  call.Finish();
}
// Passes the four kinds on as given, with no default filled in.
void SetFontSearchOrderExMethod(HostObject o, std::int32_t s1, std::int32_t s2, std::int32_t s3, std::int32_t s4) {
  MainCall call(o, "SetFontSearchOrderEx");
  TraceValues(call.trace, {"S1", "S2", "S3", "S4"}, s1, s2, s3, s4);
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::SetFontSearchOrderEx(pdf, s1, s2, s3, s4);
  call.Finish();
}
HostArray GetFontSearchOrderMethod(HostObject o) {
  MainCall call(o, "GetFontSearchOrder");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // Filled in advance, so an entry the engine does not write reads as disabled.
  std::int32_t kinds[4] = {kKindDisabled, kKindDisabled, kKindDisabled, kKindDisabled};
  Tarvoni::GetFontSearchOrder(pdf, kinds);
  HostArray result = NewHostIntegerArray(-1);
  // Testing result in the condition skips the inserts when no array could be made.
  for (std::int64_t i = 0; result && i < 4; ++i) HostIntegerArray::Insert(result, i, kinds[i]);
  call.trace.LogIntegerArray(result, "Result");
  call.Finish();
  return result;
}

// The codes the engine did not find, as text of the kind the last text was
// handed over in: UTF-16 units, low half first, or bytes, low byte first.
HostString GetMissingGlyphsStringMethod(HostObject o) {
  MainCall call(o, "GetMissingGlyphsString");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::int32_t count = 0;
  const std::uint32_t* codes = Tarvoni::GetMissingGlyphs(pdf, &count);
  if (!codes || count <= 0) return call.ResultString(nullptr);  // the empty string
  const DocumentInstanceData* data = DocumentData(o);
  // Without instance data the text is built from bytes.
  const bool wide = data && data->lastTextWide;
  HostString result = nullptr;
  if (wide) {
    std::vector<std::uint16_t> units;
    // Each code is cut into 16-bit pieces until nothing is left: 0x20AC gives one unit, and a code
    // of 0 adds none.
    for (std::int32_t i = 0; i < count; ++i)
      for (std::uint32_t code = codes[i]; code; code >>= 16) units.push_back(static_cast<std::uint16_t>(code));
    // The builder is given no length, so the units need this closing zero.
    units.push_back(0);
    result = BuildHostStringUTF16(units.data());
  } else {
    std::vector<char> bytes;
    // The same cutting in steps of 8 bits: 0x4142 gives the bytes 0x42 and 0x41.
    for (std::int32_t i = 0; i < count; ++i)
      for (std::uint32_t code = codes[i]; code; code >>= 8) bytes.push_back(static_cast<char>(code));
    // The length is passed along here, so no closing zero is added.
    result = BuildHostString(bytes.data(), std::int64_t(bytes.size()), HostEncoding::WindowsLatin1);
  }
  return call.ResultString(result);
}

}  // namespace

// Pairs each row with the function of the same name plus Method, so renaming one means renaming
// the other.
#define TARVONI_MAIN_DEFINE_FONT_SETTING_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_FONT_SETTINGS(TARVONI_MAIN_DEFINE_FONT_SETTING_WRAPPER)
#undef TARVONI_MAIN_DEFINE_FONT_SETTING_WRAPPER
