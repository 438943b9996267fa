// A host program that writes text through the plug-in: a line in each of
// the 14 standard fonts, Unicode and Windows Latin-1 text, spacing and
// scaling, underlined and rotated text and continued lines.
//
//   write_text [output.pdf]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_program_checks.h"
#include "simhost/runtime.h"

namespace {

using examples::OnError;

using simhost::Object;
using simhost::String;

// Goes with every string made here, because the literals hold characters outside ASCII, such as
// the dash, the umlauts and the euro sign, as UTF-8 bytes.
constexpr std::uint32_t kUTF8 = 0x08000100;
// Constants of the main class, read from TarvoniZVK once the plug-in is
// loaded: font styles and code pages.
std::int32_t fsItalic, fsUnderlined, fsRegular, fsBold;
std::int32_t cp1252, cpUnicode;

// Has to run after LoadPlugin and before WritePage. Until then all six variables are zero, so
// every style would be the same and cp1252 would equal cpUnicode, which sends Font down the
// SetFont path each time.
void ReadConstants(simhost::Runtime& host) {
  using examples::Constant;
  fsItalic = Constant(host, "fsItalic");
  fsUnderlined = Constant(host, "fsUnderlined");
  fsRegular = Constant(host, "fsRegular");
  fsBold = Constant(host, "fsBold");
  cp1252 = Constant(host, "cp1252");
  cpUnicode = Constant(host, "cpUnicode");
}
const char kWriteText[] = "WriteText(PosX as double, PosY as double, aText as string) as Boolean";

// Wraps the calls on one document object so that a raised exception or a failure result ends the
// process. It borrows both the runtime and the object, so main must keep them until the last call.
class Program {
 public:
  Program(simhost::Runtime& host, Object* pdf) : host_(host), pdf_(pdf) {}
  template <class R, class... A>
  R Call(const char* method, A... args) {
    // The exception is fetched right after the call and before the result is used. The result is
    // stored first, so R cannot be void.
    const R result = host_.Call<R>(pdf_, method, args...);
    if (auto raised = host_.TakeException()) {
      std::fprintf(stderr, "%s raised %s: %s\n", method, raised->className.c_str(), raised->message.c_str());
      std::exit(1);
    }
    return result;
  }
  template <class... A>
  void Do(const char* method, A... args) {
    if (!Call<bool>(method, args...)) Fail(method);
  }
  // The code page picks the method: cpUnicode goes to SetFont, anything else to SetFontAnsi. A
  // negative handle is a failure, while handle 0 is accepted.
  void Font(const char* name, std::int32_t style, double size, std::int32_t cp) {
    String* text = host_.NewString(name, kUTF8);
    const std::int32_t handle =
        Call<std::int32_t>(cp == cpUnicode ? "SetFont" : "SetFontAnsi", text, style, size, true, cp);
    host_.Unlock(text);
    if (handle < 0) Fail(name);
  }
  void Write(const char* method, double x, double y, const char* utf8) {
    String* text = host_.NewString(utf8, kUTF8);
    const bool ok = Call<bool>(method, x, y, text);
    // Released before the check, since Fail does not return.
    host_.Unlock(text);
    if (!ok) Fail(method);
  }
  // The plug-in method wants the text and angle before the position, unlike WriteText. Radius and
  // YOrigin stay 0.
  void Angle(double angle, double x, double y, const char* utf8) {
    String* text = host_.NewString(utf8, kUTF8);
    const bool ok = Call<bool>(
        "WriteAngleText(aText as string, Angle as double, PosX as double, PosY as double, Radius as double, "
        "YOrigin as double) as Boolean",
        text, angle, x, y, 0.0, 0.0);
    host_.Unlock(text);
    if (!ok) Fail("WriteAngleText");
  }
  void Continue(const char* utf8) {
    String* text = host_.NewString(utf8, kUTF8);
    const bool ok = Call<bool>("AddContinueText", text);
    host_.Unlock(text);
    if (!ok) Fail("AddContinueText");
  }

 private:
  // Exits without unwinding main, so CloseFile is not reached after a failure.
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
  simhost::Runtime& host_;
  Object* pdf_;
};

void WritePage(Program& p) {
  const char* families[] = {"Courier", "Helvetica", "Times"};
  const std::int32_t styles[] = {fsRegular, fsBold, fsRegular | fsItalic, fsBold | fsItalic};
  // Twelve lines, 20 apart, run from 790 down to 570 and leave y at 550.
  double y = 790;
  for (const char* family : families)
    for (std::int32_t style : styles) {
      p.Font(family, style, 12, cpUnicode);
      p.Write(kWriteText, 50, y, "The quick brown fox – Müller & Söhne €");
      y -= 20;
    }
  p.Font("Symbol", 0, 12, cpUnicode);
  p.Write(kWriteText, 50, y, "abgdepsilon");
  p.Font("ZapfDingbats", 0, 12, cpUnicode);
  // Shares the row at 550 with the Symbol text, which is why y is not lowered between them. These
  // two fonts bring the twelve above to fourteen.
  p.Write(kWriteText, 300, y, "!\"#$%&'()*+,");
  y -= 30;

  p.Font("Helvetica", fsRegular, 11, cp1252);
  // Spacing and scaling are put back to 0, or 100 for scaling, after their sample line, so that
  // each line shows one setting alone.
  p.Do("SetCharacterSpacing", 1.0);
  p.Write("WriteTextAnsi", 50, y, "Character spacing 1, Latin-1 text: àéîõü");
  p.Do("SetCharacterSpacing", 0.0);
  p.Do("SetWordSpacing", 6.0);
  p.Write("WriteTextAnsi", 50, y - 18, "Word spacing six between these words");
  p.Do("SetWordSpacing", 0.0);
  p.Do("SetTextScaling", 70.0);
  p.Write("WriteTextAnsi", 50, y - 36, "Horizontal scaling 70 per cent");
  p.Do("SetTextScaling", 100.0);
  p.Font("Times", fsRegular | fsUnderlined, 14, cpUnicode);
  // Red sits in the lowest byte: 0x0000C0 is red 192 with no green or blue.
  p.Do("SetFillColor", std::int32_t(0x0000C0));
  p.Write(kWriteText, 50, y - 60, "Underlined red text");
  p.Do("SetFillColor", std::int32_t(0));

  p.Font("Helvetica", fsBold, 16, cpUnicode);
  p.Angle(30, 80, 250, "Rotated by 30 degrees");
  // Gives the start position once; the three Continue calls pass text only.
  p.Do("BeginContinueText", 400.0, 300.0);
  p.Continue("Continued");
  p.Continue("lines move");
  p.Continue("by the leading");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "tarvoni_text.pdf";
  simhost::Runtime host;
  std::string error;
  if (!host.LoadPlugin(TARVONI_PLUGIN_PATH, &error)) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  ReadConstants(host);
  Object* pdf = host.NewInstance("TarvoniZVK");
  if (!pdf) return 1;
  // Attached before CreateNewPDF so that the handler is in place for the first document call.
  host.AttachEvent(pdf, "Error", reinterpret_cast<void*>(&OnError));
  Program program(host, pdf);
  Object* file = host.NewFolderItem(path);
  program.Do("CreateNewPDF", file);
  host.Unlock(file);
  program.Do("Append");
  WritePage(program);
  // The page is ended before the file is closed, and the object is released only after both.
  program.Do("EndPage");
  program.Do("CloseFile");
  host.Unlock(pdf);
  std::printf("%s\n", path.c_str());
  return 0;
}
