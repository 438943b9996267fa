// 3D views, their nodes, projections, rendering modes and backgrounds.
#include "tarvoni/annotations/media/pdf_3d_view.h"

#include <cstring>
#include <vector>

#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
void WriteName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}
} // namespace

// Reads exactly 12 floats, so values must point to a full matrix; the node and the view test
// theirs for null before calling. The loop puts a space behind each of the first eleven, and the
// twelfth is written together with the closing bracket.
void Write3DMatrix(DOCDRV::CStream& out, const char* key, const float* values) {
  PutText(out, key);
  Put(out, "[");
  for (int i = 0; i < 11; ++i) PutF(out, "%f ", static_cast<double>(values[i]));
  PutF(out, "%f]", static_cast<double>(values[11]));
}

// The table is indexed by the value of T3DRenderingMode, so its order must follow the enum. Mode
// 10 (rmTranspBBox) gives "TransparentBoundingBox", while rmNotSet (15) lies one past the last
// entry, fails the range test and comes out as "Solid".
const char* RenderingModeName(std::int32_t mode) noexcept {
  static const char* const kNames[] = {"BoundingBox",
                                       "HiddenWireframe",
                                       "Illustration",
                                       "ShadedIllustration",
                                       "ShadedVertices",
                                       "ShadedWireframe",
                                       "Solid",
                                       "SolidOutline",
                                       "SolidWireframe",
                                       "Transparent",
                                       "TransparentBoundingBox",
                                       "TransparentBoundingBoxOutline",
                                       "TransparentWireframe",
                                       "Vertices",
                                       "Wireframe"};
  return mode >= rmBoundingBox && mode <= rmWireframe ? kNames[mode] : "Solid";
}

// Indexed by T3DLightingScheme, whose order the table must keep. "None" is both entry 8, for
// lsNoLights, and the fallback. lsNotSet (12) would also end there, which is why the view tests
// for it before asking for a name.
const char* LightingSchemeName(std::int32_t scheme) noexcept {
  static const char* const kNames[] = {"Artwork", "Blue", "CAD",     "Cube", "Day", "Hard",
                                       "Headlamp", "Night", "None", "Primary", "Red", "White"};
  return scheme >= lsArtwork && scheme <= lsWhite ? kNames[scheme] : "None";
}

// ---------------------------------------------------------------- inline dictionaries

std::int32_t CPDF3DBackground::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  if (Space && !Space->IsDeviceSpace()) {
    Space->SetUsed();
    next = Space->AssignObjNumbers(next, mark, numberPass);
  }
  return NumberExtraKeys(next, mark, numberPass);
}

// A Space object wins over Color.Kind; without one, CMYK and gray are named from the kind.
// DeviceRGB is the default of /CS in PDF, so an RGB colour gets the key only when SpaceGiven is
// set. The owner is the number of the object that encloses this dictionary.
void CPDF3DBackground::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/BG<<");
  if (Space) {
    Put(out, "/CS");
    Space->WriteName(out);
  } else if (Color.Kind == esDeviceCMYK) {
    Put(out, "/CS/DeviceCMYK");
  } else if (Color.Kind == esDeviceGray) {
    Put(out, "/CS/DeviceGray");
  } else if (SpaceGiven) {
    Put(out, "/CS/DeviceRGB");
  }
  // A colour an imported background kept as read is one of its extra keys.
  if (!FindKey("/C", 2)) {
    // A component count outside 1 to kMaxColorComps is taken as 1, so the array holds at least one
    // number.
    const std::int32_t n = Color.NumComps > 0 && Color.NumComps <= kMaxColorComps ? Color.NumComps : 1;
    PutF(out, "/C[%f", static_cast<double>(Color.Comps[0]));
    for (std::int32_t i = 1; i < n; ++i) PutF(out, " %f", static_cast<double>(Color.Comps[i]));
    Put(out, "]");
  }
  if (EntireAnnot) Put(out, "/EA true");
  else if (EntireAnnotGiven) Put(out, "/EA false");
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

void CPDF3DBackground::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Space && !Space->IsDeviceSpace()) pdf.WriteObject(out, Space);
  pdf.WriteReferencedObjects(out, this);
}

void CPDF3DRenderingMode::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/RM<</Subtype/");
  PutText(out, RenderingModeName(Mode));
  pdf.WriteExtraKeys(this, out, owner);
  // 45 and 0.5 are the defaults of /CV and /O in PDF as well as of the members, so an unchanged
  // mode is written without them.
  if (CreaseValue != 45.0f) PutF(out, "/CV %f", static_cast<double>(CreaseValue));
  if (Opacity != 0.5f) PutF(out, "/O %f", static_cast<double>(Opacity));
  Put(out, ">>");
}

void CPDF3DProjection::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  PutText(out, Kind != pt3DOrthographic ? "/P<</Subtype/P" : "/P<</Subtype/O");
  // Zero means "not set" for FOV, OS, Far and Near and leaves the key out. OS starts at 1,
  // however, so an unchanged projection does write /OS.
  if (FOV != 0) PutF(out, "/FOV %f", static_cast<double>(FOV));
  if (!OB.empty()) WriteName(out, "/OB", OB);
  if (OS != 0) PutF(out, "/OS %f", static_cast<double>(OS));
  // Value matters only for st3DValue; the other kinds are written as names, and a kind outside the
  // enum writes no /PS.
  if (Scale) {
    switch (Scale->Kind) {
      case st3DValue: PutF(out, "/PS %f", static_cast<double>(Scale->Value)); break;
      case st3DWidth: Put(out, "/PS/W"); break;
      case st3DHeight: Put(out, "/PS/H"); break;
      case st3DMin: Put(out, "/PS/Min"); break;
      case st3DMax: Put(out, "/PS/Max"); break;
      default: break;
    }
  }
  // Far and Near are ignored, even when set, unless the clipping style is 1.
  if (ClippingStyle == 1) {
    Put(out, "/CS/XNF");
    if (Far != 0) PutF(out, "/F %f", static_cast<double>(Far));
    if (Near != 0) PutF(out, "/N %f", static_cast<double>(Near));
  }
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

void T3DSectionColor::Write(DOCDRV::CStream& out, const char* key) const {
  PutText(out, key);
  // The count and the family name come from the same tests and so agree; any kind but CMYK and
  // gray is treated as RGB. The default intersection colour has components 0, 1, 0 and is written
  // as three numbers after /DeviceRGB.
  const std::int32_t n = Kind == esDeviceCMYK ? 4 : Kind == esDeviceGray ? 1 : 3;
  PutText(out, Kind == esDeviceCMYK ? "[/DeviceCMYK" : Kind == esDeviceGray ? "[/DeviceGray" : "[/DeviceRGB");
  for (std::int32_t i = 0; i < n; ++i) PutF(out, " %f", static_cast<double>(Comps[i]));
  Put(out, "]");
}

void CPDF3DCrossSection::WriteValue(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  // A key an imported section kept as read (a value of another form) is
  // one of its extra keys and is not written twice.
  auto own = [this](const char* key) { return !FindKey(key, static_cast<std::uint32_t>(std::strlen(key))); };
  Put(out, "<</Type/3DCrossSection");
  if (own("/C"))
    PutF(out, "/C[%f %f %f]", static_cast<double>(Center[0]), static_cast<double>(Center[1]),
         static_cast<double>(Center[2]));
  if (own("/O")) {
    Put(out, "/O[");
    // The array keeps three places whatever the axis. With OrientationAxis 1 and angles 30, 10 and
    // 45 it holds 30, null and 45, and the 10 is dropped.
    for (std::int32_t i = 0; i < 3; ++i) {
      if (i > 0) Put(out, " ");
      if (i == OrientationAxis) Put(out, "null");
      else PutF(out, "%f", static_cast<double>(Orientation[i]));
    }
    Put(out, "]");
  }
  if (own("/PO")) PutF(out, "/PO %f", static_cast<double>(PlaneOpacity));
  if (own("/PC")) PlaneColor.Write(out, "/PC");
  if (own("/IV")) PutText(out, IntersectionVisible ? "/IV true" : "/IV false");
  if (own("/IC")) IntersectionColor.Write(out, "/IC");
  if (ShowTransparent >= 0 && own("/ST")) PutText(out, ShowTransparent != 0 ? "/ST true" : "/ST false");
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

// ---------------------------------------------------------------- node

std::int32_t CPDF3DNode::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // A node that is unused or already numbered hands next back unchanged, so it takes no further
  // numbers. The order here is the node, its long data text, its instance, then the objects in the
  // extra keys of RM, which is itself written in place.
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (HasDataStream()) next = Data->AssignObjNumbers(next, mark, numberPass);
  if (Instance) next = Instance->AssignObjNumbers(next, mark, numberPass);
  if (RM) next = RM->NumberExtraKeys(next, mark, numberPass);
  return next;
}

void CPDF3DNode::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The mark is set before anything is written, so a path through the referenced objects that
  // leads back to this node finds it done and stops.
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/3DNode");
  pdf.WriteExtraKeys(this, out, number);
  // The same test decides numbering, this reference and the stream below. A text of 256 units
  // stays in place as a string; one of 257 becomes a reference to its own stream.
  if (HasDataStream()) PutF(out, "/Data %R", Data->GetObjNum(), 0);
  else if (Data) pdf.WriteStringKey(out, "/Data", *Data, number);
  if (Instance && Instance->GetObjNum() > 0) PutF(out, "/Instance %R", Instance->GetObjNum(), 0);
  if (Matrix) Write3DMatrix(out, "/M", Matrix.get());
  pdf.WriteStringKey(out, "/N", Name, number);
  if (Opacity != 1.0f) PutF(out, "/O %f", static_cast<double>(Opacity));
  if (RM) RM->WriteKey(pdf, out, number);
  if (Visibility >= 0) PutF(out, "/V %s", Visibility != 0 ? "true" : "false");
  WriteDictEnd(out);
  // Indirect objects cannot be nested in PDF, so whatever the node refers to is written only after
  // its own dictionary has been closed.
  pdf.WriteReferencedObjects(out, this);
  if (HasDataStream() && !Data->IsWritten()) {
    // A long data text is a stream of its own, in UTF-16BE with its mark.
    Data->SetWritten();
    const std::int32_t dataNumber = Data->GetObjNum();
    std::vector<std::uint8_t> bytes{0xFE, 0xFF};
    bytes.reserve(2 + static_cast<std::size_t>(Data->Length()) * 2);
    for (std::uint32_t i = 0; i < Data->Length(); ++i) {
      // A byte text is widened one byte to one unit: 0x41 becomes 00 41. The cast to an unsigned
      // byte keeps values above 0x7F from being sign-extended. A Unicode unit such as 0x20AC is
      // stored high byte first, as 20 AC.
      const std::uint16_t unit = Data->IsUnicode() ? Data->Units()[i] : static_cast<std::uint8_t>(Data->Bytes()[i]);
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
      bytes.push_back(static_cast<std::uint8_t>(unit));
    }
    pdf.WriteObjHeader(out, dataNumber, 0);
    pdf.WriteStreamBytes(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()), dataNumber,
                         TStreamUse::Ordinary);
    Put(out, "\nendstream\r\nendobj\r");
  }
  if (Instance) Instance->WriteObject(pdf, out);
  if (RM) pdf.WriteReferencedObjects(out, RM.get());
}

// ---------------------------------------------------------------- view

CPDF3DView::~CPDF3DView() = default;

// Numbering has to run before WriteObject, which uses the numbers for its references. The parts
// visited here must match those written at the end of WriteObject, or a reference would point to
// an object that is not in the output. Projection, rendering mode and sections are written in
// place, so only objects in their extra keys need numbers.
std::int32_t CPDF3DView::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  for (const std::unique_ptr<CPDF3DNode>& node : Nodes) next = node->AssignObjNumbers(next, mark, numberPass);
  if (Overlay) {
    Overlay->SetUsed();
    next = Overlay->AssignObjNumbers(next, mark, numberPass);
  }
  if (BG) next = BG->NumberObjects(next, mark, numberPass);
  if (Projection) next = Projection->NumberExtraKeys(next, mark, numberPass);
  if (RM) next = RM->NumberExtraKeys(next, mark, numberPass);
  for (const std::unique_ptr<CPDF3DCrossSection>& section : CrossSections)
    next = section->NumberExtraKeys(next, mark, numberPass);
  return next;
}

void CPDF3DView::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/3DView");
  pdf.WriteStringKey(out, "/XN", XN, number);
  pdf.WriteExtraKeys(this, out, number);
  if (BG) BG->WriteKey(pdf, out, number);
  if (IN) pdf.WriteStringKey(out, "/IN", *IN, number);
  if (LS != lsNotSet) {
    Put(out, "/LS<</Subtype/");
    PutText(out, LightingSchemeName(LS));
    Put(out, ">>");
  }
  // The value -1 suppresses the whole camera group, so a matrix, orbit or path that is set has no
  // effect then.
  if (MatrixSource != -1) {
    if (CO > 0) PutF(out, "/CO %f", static_cast<double>(CO));
    // /MS names the key that holds the camera: /M requires /C2W and /U3D
    // requires /U3DPath. Without that key (no matrix, no path into the
    // artwork, as for a view made without a matrix) the dictionary would be
    // invalid, and the view is written without /MS: viewers then take the
    // artwork's camera.
    if (MatrixSource == 0 && C2W) {
      Put(out, "/MS/M");
      Write3DMatrix(out, "/C2W", C2W.get());
    } else if (MatrixSource != 0 && U3DPath && !U3DPath->empty()) {
      Put(out, "/MS/U3D");
    }
    // The path is written for either camera source, not just for /U3D. A single part becomes a
    // plain string; several parts, or none, become an array, with a null key so that only the
    // strings are written.
    if (U3DPath) {
      if (U3DPath->size() == 1) {
        pdf.WriteStringKey(out, "/U3DPath", *U3DPath->front(), number);
      } else {
        Put(out, "/U3DPath[");
        for (const std::unique_ptr<DOCDRV::CString>& part : *U3DPath) pdf.WriteStringKey(out, nullptr, *part, number);
        Put(out, "]");
      }
    }
  }
  // The bracket is opened by the first node that can be referenced, and first stays true when
  // there is none, which leaves out /NA altogether. Nodes numbered 12 and 15 give an array of two
  // references; an unused node between them is skipped without a gap.
  bool first = true;
  for (const std::unique_ptr<CPDF3DNode>& node : Nodes) {
    if (!node->IsUsed() || node->GetObjNum() <= 0) continue;
    PutF(out, first ? "/NA[%R" : " %R", node->GetObjNum(), 0);
    first = false;
  }
  if (!first) Put(out, "]");
  if (NodeReset) Put(out, "/NR true");
  if (Overlay && Overlay->GetObjNum() > 0) PutF(out, "/O %R", Overlay->GetObjNum(), 0);
  if (Projection) Projection->WriteKey(pdf, out, number);
  if (RM) RM->WriteKey(pdf, out, number);
  // Sections are dictionaries placed directly in the array, so they are passed the view's number
  // as their owner.
  if (!CrossSections.empty()) {
    Put(out, "/SA[");
    for (const std::unique_ptr<CPDF3DCrossSection>& section : CrossSections) section->WriteValue(pdf, out, number);
    Put(out, "]");
  }
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // The view's object is closed by now, so its parts can follow as objects of their own. Unused
  // nodes return at once from WriteObject, in line with their absence from /NA.
  for (const std::unique_ptr<CPDF3DNode>& node : Nodes) node->WriteObject(pdf, out);
  if (Overlay) Overlay->WriteFormXObject(pdf, out);
  if (BG) BG->WriteObjects(pdf, out);
  if (Projection) pdf.WriteReferencedObjects(out, Projection.get());
  if (RM) pdf.WriteReferencedObjects(out, RM.get());
  for (const std::unique_ptr<CPDF3DCrossSection>& section : CrossSections)
    pdf.WriteReferencedObjects(out, section.get());
}

} // namespace Tarvoni
