// Date, time and number formats of text fields: keystroke and format
// scripts that call the form functions of PDF viewers.
#include <string>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

namespace {
// The 512-byte script buffer of the engine keeps at most this many characters.
constexpr std::size_t kMaxScript = 511;

// One row of the format table: Text becomes the quoted argument of both script calls, Keystroke
// and Format name the viewer functions that receive it.
struct TDateFormat {
  const char* Text;
  const char* Keystroke;
  const char* Format;
};

// The row number is the fmt value callers pass to SetDateTimeFormat, so the order of the rows is
// part of the interface. Rows 0 to 13 pass a date pattern, rows 14 to 17 a digit for the time
// functions.
constexpr TDateFormat kDateFormats[] = {
    {"m/d", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"m/d/yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mm/dd/yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mm/yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"d-mmm", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"d-mmm-yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"dd-mmm-yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"yy-mm-dd", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mmm-yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mmmm-yy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mmm d, yyyy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"mmmm d, yyyy", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"m/d/yy h:MM tt", "AFDate_KeystrokeEx", "AFDate_FormatEx"},
    {"m/d/yy HH:MM", "AFDate_Keystroke", "AFDate_Format"},
    {"0", "AFTime_Keystroke", "AFTime_Format"},
    {"1", "AFTime_Keystroke", "AFTime_Format"},
    {"2", "AFTime_Keystroke", "AFTime_Format"},
    {"3", "AFTime_Keystroke", "AFTime_Format"},
};

// Builds one call statement; the arguments must arrive already quoted and escaped, since they are
// pasted in as they are.
std::string Call(const char* function, const std::string& arguments) {
  std::string script = std::string(function) + "(" + arguments + ");";
  if (script.size() > kMaxScript) script.resize(kMaxScript);
  return script;
}

// The text field that holds the scripts: a text parent or the field.
CPDFBaseField& ScriptHolder(CPDFBaseField& field) {
  // Looks one level up only. Kids of the same text parent therefore share one holder, and a format
  // set through one of them applies to its siblings too.
  return field.Parent && field.Parent->FieldType == ftText ? *field.Parent : field;
}
} // namespace

// The navigation data creates the action and the field's event table is given its address. The
// script text is set and checked before the action is attached to the event.
void CPDF::AddFieldScript(CPDFBaseField& field, std::int32_t event, const std::string& script) {
  auto& action = Navigation().AddAction<CPDFJavaScriptAction>();
  FieldCheck(action.Script.SetValue(script.data(), static_cast<std::uint32_t>(script.size()),
                                    DOCDRV::CString::kWinAnsi));
  field.AA.AddAction(event, &action);
}

// Adds a pair of scripts with the same argument: fmt 2 gives AFDate_KeystrokeEx("mm/dd/yy"); and
// AFDate_FormatEx("mm/dd/yy");.
std::int32_t CPDF::SetDateTimeFormat(std::int32_t txtField, std::int32_t fmt) {
  return FieldCall("SetDateTimeFormat", [&]() {
    CPDFBaseField& f = CheckedField(txtField);
    if (f.FieldType != ftText) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    CPDFBaseField& holder = ScriptHolder(f);
    // This bound keeps the table index below in range and must change along with the number of
    // rows.
    if (fmt < 0 || fmt > 17) throw DOCDRV::CDrvException(FieldErr::kEnumUndefined);
    const TDateFormat& format = kDateFormats[fmt];
    const std::string quoted = std::string("\"") + format.Text + "\"";
    AddFieldScript(holder, oeOnKeyStroke, Call(format.Keystroke, quoted));
    AddFieldScript(holder, oeOnFormat, Call(format.Format, quoted));
    return 0;
  });
}

// Both scripts get one argument list, so typing and display follow the same rules.
std::int32_t CPDF::SetNumberFormat(std::int32_t txtField, std::int32_t sep, std::int32_t decPlaces,
                                   std::int32_t negStyle, const char* currStr, bool prepend) {
  return FieldCall("SetNumberFormat", [&]() {
    CPDFBaseField& f = CheckedField(txtField);
    if (f.FieldType != ftText) throw DOCDRV::CDrvException(FieldErr::kNotTextField);
    CPDFBaseField& holder = ScriptHolder(f);
    DOCDRV::CString currency;
    StoreFieldText(currency, currStr, nullptr, false);
    // A quote or backslash in the currency would end the script's string early.
    std::string symbol;
    // A currency of a"b comes out as a\"b.
    for (std::uint32_t i = 0; i < currency.Length(); ++i) {
      const char c = currency.Bytes()[i];
      if (c == '"' || c == '\\') symbol += '\\';
      symbol += c;
    }
    // The decimal places come before the separator style, the reverse of the parameter order. With
    // sep 1, decPlaces 2, negStyle 0, currency $ and prepend true the list is 2, 1, 0, 0, "$",
    // true.
    const std::string arguments = std::to_string(decPlaces) + ", " + std::to_string(sep) + ", " +
                                  std::to_string(negStyle) + ", 0, \"" + symbol + "\", " +
                                  (prepend ? "true" : "false");
    AddFieldScript(holder, oeOnKeyStroke, Call("AFNumber_Keystroke", arguments));
    AddFieldScript(holder, oeOnFormat, Call("AFNumber_Format", arguments));
    return 0;
  });
}

} // namespace Tarvoni
