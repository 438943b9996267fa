// Appearance of signature fields: the frame alone while unsigned; once the
// document is signed a stack of named layers: the frame "n0", the signer
// text or the caller's drawing "n2", and the validity mark "n1" with the
// empty layer "n3" above it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/forms/pdf_field_frame.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/text/formatted/ftext_flags.h"

namespace Tarvoni {

namespace {

// The mark: a question mark, filled light yellow and outlined in dark gray,
// in a box of 100 x 100.
constexpr char kValidityMarkDrawing[] =
    "0.3 G\n0 J 0 j 4 M\n0.1 0 0 0.1 19.2 13.65 cm\n1.2 w\n242 208 m\n242 304 252 346 344 411 c\n"
    "383 438 406 469 406 510 c\n406 588 351 609 309 609 c\n219 609 206 541 201 494 c\n201 493 l\n60 493 l\n"
    "60 667 191 727 300 727 c\n360 727 556 709.97 556 514 c\n556 433 512 385 435 330 c\n"
    "392 299 374 280 374 208 c\n242 208 l\nh\n238 0 146 141 re\nB\nQ";
static_assert(sizeof(kValidityMarkDrawing) - 1 == 321, "the mark's drawing is fixed");

void AppendSignerLine(std::u16string& text, const char* label, const DOCDRV::CString& value) {
  if (value.IsEmpty()) return;
  if (!text.empty()) text += u'\n';
  for (const char* c = label; *c; ++c) text += static_cast<char16_t>(static_cast<unsigned char>(*c));
  std::u16string units = FieldTextUnits(value);
  // 8-bit values are cut to 127 characters; UTF-16 values are taken whole.
  if (!value.IsUnicode() && units.size() > 127) units.resize(127);
  text += units;
}

// The moment of the signature: the field's /M date when it has one, else now (UTC).
std::tm SignatureTime(const DOCDRV::CString& modDate) {
  std::tm t{};
  const std::string date = modDate.IsUnicode() ? std::string() : std::string(modDate.Bytes(), modDate.Length());
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (date.size() >= 16 && date.compare(0, 2, "D:") == 0 &&
      std::sscanf(date.c_str() + 2, "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) == 6) {
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
  }
  const std::time_t now = std::time(nullptr);
  gmtime_r(&now, &t);
  return t;
}

}  // namespace

std::u16string SignerText(const CPDFSigFieldCert& sig, const DOCDRV::CString& modDate) {
  std::u16string text;
  AppendSignerLine(text, "Digitally signed by: ", sig.Name);
  AppendSignerLine(text, "Reason: ", sig.Reason);
  AppendSignerLine(text, "Location: ", sig.Location);
  AppendSignerLine(text, "", sig.ContactInfo);
  const std::tm t = SignatureTime(modDate);
  char date[64];
  std::snprintf(date, sizeof(date), "\nDate: %02d.%02d.%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  date[32] = '\0';
  for (const char* c = date; *c; ++c) text += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return text;
}

CPDFTemplate* CPDF::BeginLayerTemplate(double width, double height, const char* name) {
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(width), static_cast<float>(height)});
  if (name) FieldCheck(tpl->SetName(name, static_cast<std::uint32_t>(std::strlen(name))));
  PushTarget(tpl, false);
  DrawingTarget();
  tpl->SetUsed();
  return tpl;
}

void CPDF::StackFieldLayer(CPDFTemplate& layer) {
  CPDFTemplate* target = OpenTarget();
  CContentWriter* writer = DrawingTarget();
  if (!target || !writer) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  if (target->Resources().AddResource(&layer) < 0) throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
  layer.SetUsed();
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  m_TextWriter.EndText();
  writer->PlaceXObjectRaw(kIdentity, layer.GetName());
  writer->ForgetWrittenState();
}

void CPDF::BuildSigFieldAppearance(CPDFSigField& field, double W, double H) {
  if (field.Flags & (afHidden | afNoView)) return;
  const CPDFSigFieldCert* sig = field.SigDict.get();
  if (!sig)
    if (auto* parent = dynamic_cast<CPDFSigField*>(field.SameKindParent())) sig = parent->SigDict.get();
  const TFieldFrame look = FieldFrame(field, W, H, false);
  // The caller's drawing (CreateSigFieldAP) shows the signature: until the
  // field is signed it shows its frame alone.
  if (!sig) {
    CPDFTemplate* frame = BeginFieldTemplate(field, W, H);
    WriteFieldOperators(FieldFrameOperators(look));
    EndFieldTemplate();
    field.GetAP().SetAppearance(frame, CPDFAPDict::kNormal);
    return;
  }
  // The layers are drawn upright; the appearance that stacks them turns
  // with the widget.
  CPDFTemplate* frame = BeginLayerTemplate(W, H, "/n0");
  WriteFieldOperators(FieldFrameOperators(look));
  EndFieldTemplate();
  CPDFTemplate* text = field.AppearanceLayer;
  if (!text) {
    text = BeginLayerTemplate(W, H, "/n2");
    CPDFDefaultAppearance& da = FieldDA(field);
    const double bw = field.Border.Width;
    const std::int32_t style = field.Border.Style;
    const double J = (style == bsBevelled || style == bsInset || style == bsUserDefined) ? 2 * bw + 2 : bw + 2;
    const std::u16string lines = SignerText(*sig, field.ModDate);
    const auto* units = reinterpret_cast<const std::uint16_t*>(lines.c_str());
    double size = da.FontSize > 0 ? da.FontSize : 12;
    // A PDF/A file embeds every font it uses, which the standard font
    // Helvetica is not: such a file sets the signer text in Arial, embedded.
    // Where no such font is installed the field's font serves, rather than
    // the signature failing.
    const bool standard = da.FontName.empty() || da.FontName == "Helv" || da.FontName == "Helvetica";
    if (!standard || !IsPDFAVersion(GetPDFVersion() & ~pvZUGFeRD_Mask) ||
        SetFontA("Arial", 0, std::max(size, 1.0), true, DRV_FONT::fcp1252) < 0)
      SelectFieldFont(da, size);
    SetFieldFillColor(da.TextColor.IsNone() ? TAnnotColor{0, 2} : da.TextColor);
    FieldCheck(SetCharacterSpacing(0));
    FieldCheck(SetWordSpacing(0));
    FieldCheck(SetTextScaling(100));
    FieldCheck(SetLeading(0));
    // The signer's values are plain text: a backslash in them is no
    // formatting tag, when measured as when written.
    const std::int32_t align = taLeft | kFTextNoTags;
    // The largest whole size at which the wrapped text fits the box.
    for (;;) {
      ApplyFieldFontSize(size);
      if (!(GetFTextHeightExW(W - 2 * J, align, units) > H - 2 * J)) break;
      size -= 1;
      if (size < 1) {
        size = 1;
        ApplyFieldFontSize(size);
        break;
      }
    }
    if (WriteFTextExW(J, H - J, W - 2 * J, -1, align, units) < 0)
      throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
    EndFieldTemplate();
  }
  CPDFTemplate* mark = nullptr;
  CPDFTemplate* empty = nullptr;
  if (sig && !field.NoValidityMark) {
    mark = BeginLayerTemplate(100, 100, "/n1");
    WriteFieldOperators(std::string(look.Back.Space == 1 ? "q\n0 0 0.6 0 k\n" : "q\n1 1 0.4 rg\n") +
                        kValidityMarkDrawing);
    EndFieldTemplate();
    empty = BeginLayerTemplate(100, 100, "/n3");
    EndFieldTemplate();
  }
  CPDFTemplate* ap = BeginFieldTemplate(field, W, H);
  StackFieldLayer(*frame);
  StackFieldLayer(*text);
  if (mark) {
    double x, y, w, h;
    if (field.HasMarkRect) {
      x = field.MarkRect[0];
      y = field.MarkRect[1];
      w = static_cast<double>(field.MarkRect[2]) - field.MarkRect[0];
      h = static_cast<double>(field.MarkRect[3]) - field.MarkRect[1];
    } else if (H >= W) {
      x = 0, y = (H - W) / 2, w = W, h = 0;
    } else {
      x = (W - H) / 2, y = 0, w = 0, h = H;
    }
    PlaceFieldTemplate(*mark, x, y, w, h);
    PlaceFieldTemplate(*empty, x, y, w, h);
  }
  EndFieldTemplate();
  field.GetAP().SetAppearance(ap, CPDFAPDict::kNormal);
}

// ---------------------------------------------------------------- operations

std::int32_t CPDF::CreateSigFieldAP(std::int32_t sigField) {
  const char* op = "CreateSigFieldAP";
  CPDFSigField* field = nullptr;
  double W = 0, H = 0;
  const std::int32_t rc = FieldCall(op, [&]() {
    CPDFBaseField& f = CheckedField(sigField);
    if (f.FieldType != ftSignature || f.IsNode()) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    field = static_cast<CPDFSigField*>(&f);
    FieldBoxSize(f, W, H);
    return 0;
  });
  if (rc < 0) return rc;
  const std::int32_t handle = BeginTemplate(W, H);
  if (handle < 0) return handle;
  return FieldCall(op, [&]() {
    CPDFTemplate* tpl = OpenTarget();
    FieldCheck(tpl->SetName("/n2", 3));
    tpl->SetUsed();
    field->AppearanceLayer = tpl;
    field->SetChanged();
    return handle;
  });
}

std::int32_t CPDF::PlaceSigFieldValidateIcon(std::int32_t sigField, double posX, double posY, double width,
                                             double height) {
  return FieldCall("PlaceSigFieldValidateIcon", [&]() {
    CPDFBaseField& f = CheckedField(sigField);
    if (f.FieldType != ftSignature) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    // The mark belongs to the widget that shows the signature.
    CPDFSigField* field = static_cast<CPDFSigField*>(&f);
    if (field->IsNode() && field->Kids.size() == 1 && field->Kids[0]->FieldType == ftSignature)
      field = static_cast<CPDFSigField*>(field->Kids[0]);
    double W, H;
    FieldBoxSize(*field, W, H);
    // Negative extents are kept as given: the mark is drawn mirrored.
    if (posX >= 0 && posY >= 0 && posX + width <= W && posY + height <= H) {
      field->HasMarkRect = true;
      field->NoValidityMark = false;
      field->MarkRect[0] = static_cast<float>(posX);
      field->MarkRect[1] = static_cast<float>(posY);
      field->MarkRect[2] = static_cast<float>(posX + width);
      field->MarkRect[3] = static_cast<float>(posY + height);
    } else {
      // A place outside the field removes the mark.
      field->HasMarkRect = false;
      field->NoValidityMark = true;
    }
    field->SetChanged();
    return 0;
  });
}

} // namespace Tarvoni
