// A host program that draws vector graphics through the plug-in: every
// shape, several line styles and dash patterns, gray, RGB and CMYK colours,
// coordinate changes and a clipping path, on one page written to a file.
//
//   draw_shapes [output.pdf]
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

constexpr std::uint32_t kUTF8 = 0x08000100;
// Constants of the main class, read from TarvoniZVK once the plug-in is
// loaded: fill modes, a clipping rule, colour spaces and named colours.
std::int32_t fmFill, fmStroke, fmFillStroke, fmNoFill, cmEvenOdd;
std::int32_t csDeviceRGB, csDeviceCMYK, csDeviceGray;
std::int32_t PDF_RED, PDF_NAVY, PDF_LIME, PDF_BLUE;

// Must run after LoadPlugin, because the values are looked up in the class the plug-in registers.
// Until then the globals are all zero, and a name the class lacks ends the program.
void ReadConstants(simhost::Runtime& host) {
  using examples::Constant;
  fmFill = Constant(host, "fmFill");
  fmStroke = Constant(host, "fmStroke");
  fmFillStroke = Constant(host, "fmFillStroke");
  fmNoFill = Constant(host, "fmNoFill");
  cmEvenOdd = Constant(host, "cmEvenOdd");
  csDeviceRGB = Constant(host, "csDeviceRGB");
  csDeviceCMYK = Constant(host, "csDeviceCMYK");
  csDeviceGray = Constant(host, "csDeviceGray");
  PDF_RED = Constant(host, "PDF_RED");
  PDF_NAVY = Constant(host, "PDF_NAVY");
  PDF_LIME = Constant(host, "PDF_LIME");
  PDF_BLUE = Constant(host, "PDF_BLUE");
}

// Pairs the host with one document object so that a drawing step is a single checked line. It owns
// neither: main must keep both alive while calls are made and releases the document itself.
class Program {
 public:
  explicit Program(simhost::Runtime& host, Object* pdf) : host_(host), pdf_(pdf) {}
  template <class... A>
  void Do(const char* method, A... args) {
    // The argument types are deduced from the call and passed on as they are, which is why callers
    // write 3.0 or std::int32_t(96) rather than a bare 3 or rely on a conversion.
    const bool ok = host_.Call<bool>(pdf_, method, args...);
    // A pending exception is looked at before the result, so the message names what was raised
    // instead of only saying that the call failed.
    if (auto raised = host_.TakeException()) {
      std::fprintf(stderr, "%s raised %s: %s\n", method, raised->className.c_str(), raised->message.c_str());
      std::exit(1);
    }
    if (!ok) {
      std::fprintf(stderr, "%s failed\n", method);
      std::exit(1);
    }
  }
  void Dash(const char* pattern, std::int32_t phase) {
    String* text = host_.NewString(pattern, kUTF8);
    Do("SetLineDashPattern", text, phase);
    // The string is released only after the call has returned. When Do fails it ends the process,
    // so this line is not reached.
    host_.Unlock(text);
  }

 private:
  simhost::Runtime& host_;
  Object* pdf_;
};

} // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "draw_shapes.pdf";
  simhost::Runtime host;
  std::string error;
  if (!host.LoadPlugin(TARVONI_PLUGIN_PATH, &error)) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  ReadConstants(host);
  Object* pdf = host.NewInstance("TarvoniZVK");
  // Attached before the first call on the document, so that errors from CreateNewPDF are reported
  // too.
  host.AttachEvent(pdf, "Error", reinterpret_cast<void*>(&OnError));
  Program p(host, pdf);
  Object* file = host.NewFolderItem(path);
  p.Do("CreateNewPDF", file);
  host.Unlock(file);
  p.Do("Append");

  // RGB with a dashed outline, gray curves, CMYK rounded shapes.
  p.Do("SetFillColor", PDF_RED);
  // No later call sets the stroke colour or the line width, so these two serve the outlines
  // further down as well.
  p.Do("SetStrokeColor", PDF_NAVY);
  p.Do("SetLineWidth", 3.0);
  p.Dash("8 4", 0);
  p.Do("Rectangle", 40.0, 700.0, 100.0, 100.0, fmFillStroke);
  p.Do("ResetLineDashPattern");
  p.Do("SetFillColorSpace", csDeviceGray);
  p.Do("SetFillColor", std::int32_t(96));
  p.Do("DrawCircle", 220.0, 750.0, 40.0, fmFill);
  p.Do("Ellipse", 280.0, 710.0, 120.0, 80.0, fmFillStroke);
  p.Do("SetFillColorSpace", csDeviceCMYK);
  p.Do("SetFillColor", std::int32_t(0x0000FF00));
  p.Do("RoundRect", 420.0, 700.0, 140.0, 100.0, 20.0, fmFill);
  p.Do("SetLineCapStyle", std::int32_t(1));
  p.Do("SetLineJoinStyle", std::int32_t(1));
  p.Do("DrawPie", 100.0, 580.0, 120.0, 120.0, 0.0, 270.0, fmFillStroke);
  p.Do("RoundRectEx", 200.0, 530.0, 120.0, 100.0, 30.0, 15.0, fmStroke);
  p.Do("DrawChord", 420.0, 580.0, 120.0, 80.0, 30.0, 210.0, fmFill);
  // In PDF terms this repeats every 14 units: 2 on, 3 off, 6 on, 3 off. Phase 1 starts one unit
  // into the pattern, so the first dash is 1 unit long.
  p.Dash("2 3 6 3", 1);
  p.Do("Triangle", 480.0, 450.0, 560.0, 450.0, 520.0, 520.0, fmStroke);
  p.Do("ResetLineDashPattern");
  p.Do("MoveTo", 40.0, 400.0);
  p.Do("LineTo", 200.0, 420.0);
  p.Do("DrawArc", 260.0, 420.0, 40.0, 180.0, 0.0);
  // The steps before this one carry no paint mode; the mode given here strokes the whole path as
  // it is closed.
  p.Do("ClosePath", fmStroke);

  // A rotated square and an even-odd clip to a ring.
  p.Do("SetFillColorSpace", csDeviceRGB);
  p.Do("SaveGraphicState");
  // Moving the origin before turning makes the square, drawn from -30 to 30 around the origin,
  // spin about (120, 250) on the page. Its corners then lie about 42 units from that point.
  // Restoring the state afterwards keeps the ring's coordinates unaffected.
  p.Do("TranslateCoords", 120.0, 250.0);
  p.Do("RotateCoords", 45.0, 0.0, 0.0);
  p.Do("SetFillColor", PDF_LIME);
  p.Do("Rectangle", -30.0, -30.0, 60.0, 60.0, fmFill);
  p.Do("RestoreGraphicState");
  p.Do("SaveGraphicState");
  p.Do("DrawCircle", 450.0, 250.0, 60.0, fmNoFill);
  p.Do("DrawCircle", 450.0, 250.0, 30.0, fmNoFill);
  // Both circles were added without painting, so they form one clipping path. Under the even-odd
  // rule a point within 30 units of the centre lies inside two outlines and is left out, while one
  // between 30 and 60 lies inside one and is kept.
  p.Do("ClipPath", cmEvenOdd, fmNoFill);
  p.Do("SetFillColor", PDF_BLUE);
  // The square spans 350 to 550 and 150 to 350, covering the whole ring, so the clip alone decides
  // the blue shape.
  p.Do("Rectangle", 350.0, 150.0, 200.0, 200.0, fmFill);
  p.Do("RestoreGraphicState");

  p.Do("EndPage");
  p.Do("CloseFile");
  // Releases the program's reference after the last call; p still holds the pointer and must not
  // be used from here on.
  host.Unlock(pdf);
  std::printf("%s\n", path.c_str());
  return 0;
}
