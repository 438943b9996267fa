// The record classes as the host sees them after loading the plug-in: their
// properties in registration order and their methods.
#include <string>
#include <vector>

#include "document_fixture.h"

namespace record_registration_test {

namespace {

// Adds nothing to DocumentTest beyond a suite name of its own. The test below only reads what the
// loaded plug-in has registered with the host: it looks each class up by name, turns its member
// lists into text and compares that with a table written out by hand. The test itself creates no
// record and calls no method, so it checks the shape of the classes and not their behaviour.
class RecordRegistration : public DocumentTest {};

// One row of the table. Properties are listed by bare name and methods by full declaration, so a
// changed parameter name, type or default value shows up here, whereas a changed property type
// does not. The text must match letter for letter: the declarations use both "as integer" and "as
// Integer", and the spelling in the row has to be the registered one.
struct ClassMembers {
  const char* className;
  // Order counts as well as content. TarvoniTextRecordAZVK starts with Advance and
  // TarvoniTextRecordWZVK with Text, so a row copied from a similar class has to be checked
  // against that class's own registration.
  std::vector<std::string> properties;
  // Each overload takes an entry of its own, as the three constructors of TarvoniMatrixZVK do. An
  // empty list is a claim too: the class must have no instance methods at all, not even a
  // constructor, as with TarvoniNamedDestZVK.
  std::vector<std::string> methods;
};

// Flattens a list into one string so that a single comparison covers content, order and count, and
// a failure prints both full lists. {"X", "Y"} becomes "X Y " and an empty list becomes an empty
// string. Both sides of a comparison have to go through this function, because the space after the
// last name stays in the result.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // The space keeps neighbours apart; without it {"CS", "Handle"} and {"CSHandle"} would give the
  // same text, and a split or merged name would pass.
  for (const std::string& n : names) text += n + " ";
  return text;
}

// Adding, removing, renaming or moving a member in the plug-in makes this test fail until the
// matching row is changed as well. The rows drive the check, so a class that is registered but has
// no row goes unnoticed; a new record class needs a new row. After the table come spot checks of
// two lists the rows do not cover, shared methods and constants.
TEST_F(RecordRegistration, RecordClassesShowTheirMembersInOrder) {
  // Commas decide where an entry ends. Long declarations such as CalcPagePixelSize are split over
  // several literals with no comma between them, and the compiler joins these into one; a comma
  // forgotten between two property names would merge them in the same way. Values picked by index
  // appear among the methods, often beside a count property: PrintRangesCount is a property and
  // PrintRanges(index as integer) a method. The same name can therefore be a property in one class
  // and a method in another, as BlendMode is in TarvoniExtGStateZVK and TarvoniExtGState2ZVK.
  const ClassMembers classes[] = {
      {"TarvoniRectZVK",
       {"Left", "Top", "Right", "Bottom", "Width"},
       {"Constructor(left as double = 0.0, top as double = 0.0, right as double = 0.0, bottom as double = 0.0)"}},
      {"TarvoniPointZVK", {"X", "Y"}, {"Constructor(x as double = 0.0, y as double = 0.0)"}},
      {"TarvoniBookmarkZVK",
       {"ColorValue", "DestPage", "DestPos", "DestType", "Open", "Parent", "Style", "TitleLen", "Title"},
       {"Constructor"}},
      {"TarvoniNamedDestZVK", {"Name", "DestFile", "DestPage", "DestPos", "DestType"}, {}},
      {"TarvoniPageLabelZVK",
       {"StartRange", "Format", "FirstPageNum", "Prefix", "PrefixLen", "PrefixUni"},
       {"Constructor"}},
      {"TarvoniFileSpecZVK",
       {"Buffer", "BufferSize", "Compressed", "ColItem", "Name", "FileName", "IsURL",
        "UnicodeFileName", "Description", "FileSize", "MIMEType", "CreateDate", "ModDate", "Checksum"},
       {"Constructor"}},
      {"TarvoniErrorZVK", {"Message", "ObjNum", "Offset", "SrcFile", "SrcLine"}, {"Constructor"}},
      {"TarvoniOCGZVK",
       {"Handle", "Intent", "Name", "HaveContUsage", "AppEvents", "Categories", "IsVisible",
        "IsDesign", "IsView", "IsAll", "IsEmpty"},
       {"Constructor"}},
      {"TarvoniOCGContUsageZVK",
       {"InfoCreator", "InfoSubtype", "Language", "PrintSubtype", "ExportState", "LangPreferred",
        "PageElement", "PrintState", "UserNamesCount", "UserType", "ViewState", "ZoomMin", "ZoomMax"},
       {"Constructor"}},
      {"TarvoniLayerGroupZVK", {"Handle", "Owner"}, {"Constructor"}},
      {"TarvoniExtGStateZVK",
       {"AlphaIsShape", "AutoStrokeAdjust", "BlendMode", "FlatnessTol", "OverPrintFill",
        "OverPrintStroke", "OverPrintMode", "RenderingIntent", "FillAlpha", "SmoothnessTol",
        "StrokeAlpha", "TextKnockout", "SoftMaskNone", "SoftMask"},
       {}},
      {"TarvoniExtGState2ZVK",
       {"AlphaIsShape", "AutoStrokeAdjust", "BlackGen", "BlackGen2", "BlendModeCount", "FillAlpha",
        "FlatnessTol", "Halftone", "OverPrintFill", "OverPrintStroke", "OverPrintMode",
        "RenderingIntent", "SmoothnessTol", "SoftMask", "StrokeAlpha", "TextKnockout", "SoftMaskNone"},
       {"BlendMode(index as integer) as integer"}},
      {"TarvoniOptimizeParamsZVK",
       {"Min1BitRes", "Min8BitRes", "MinLutRes", "MinColorRes", "Res1BitImages", "Res8BitImages",
        "ResLutImages", "ResColorImages", "MinLineWidth"},
       {"Constructor"}},
      {"TarvoniPrintSettingsZVK",
       {"DuplexMode", "NumCopies", "PickTrayByPDFSize", "PrintRangesCount", "PrintScaling"},
       {"PrintRanges(index as integer) as integer"}},
      {"TarvoniSigParmsZVK",
       {"PKCS7ObjLen", "HashType", "KeyLen", "Restrict", "Encrypt", "ContactInfo", "Location",
        "Reason", "Signer", "OpenPwd", "OwnerPwd", "Range1", "Range2", "Range1Length", "Range2Length"},
       {}},
      {"TarvoniAnnotationZVK",
       {"Type", "Deleted", "BBox", "BorderWidth", "BorderColor", "BorderStyle", "BackColor", "Handle",
        "Author", "Content", "Name", "Subject", "PageNum", "HighlightMode"},
       {"Constructor"}},
      {"TarvoniAnnotationExZVK",
       {"Type", "Deleted", "BBox", "BorderWidth", "BorderColor", "BorderStyle", "BackColor", "Handle",
        "PageNum", "HighlightMode", "Author", "Content", "Name", "Subject", "DestPage", "DestType",
        "DestFile", "DestPos", "Icon", "StampName", "AnnotFlags", "CreateDate", "ModDate", "State",
        "StateModel", "Grouped", "Open", "Parent", "PopUp", "EmbeddedFileHandle", "Subtype",
        "PageIndex", "MarkupAnnot", "Opacity", "QuadPointsCount", "DashPatternCount", "Intent", "LE1",
        "LE2", "VerticesCount", "Caption", "CaptionPos", "CaptionOffsetX", "CaptionOffsetY",
        "LeaderLineLen", "LeaderLineExtend", "LeaderLineOffset", "BorderEffect", "InkListCount",
        "RichStyle", "RichText", "OC", "Rotate", "RD"},
       {"QuadPoints(index as UInt32) as single", "DashPattern(index as UInt32) as single",
        "Vertices(index as UInt32) as single", "InkList(index as UInt32) as Single()", "Constructor"}},
      {"TarvoniLineAnnotParameterZVK",
       {"CaptionOffsetX", "Caption", "CaptionOffsetY", "LeaderLineLen", "LeaderLineExtend",
        "LeaderLineOffset", "CaptionPos"},
       {}},
      {"TarvoniViewportZVK", {"BBox", "Measure", "Name", "PtData"}, {"Constructor"}},
      {"TarvoniMeasureZVK",
       {"R", "DCS_WKT", "GCS_WKT", "PDU1", "PDU2", "PDU3", "AnglesCount", "AreaCount",
        "DistanceCount", "SlopeCount", "XCount", "YCount", "BoundCount", "DCS_EPSG", "GCS_EPSG",
        "GPTSCount", "LPTSCount", "IsRectilinear", "DCS_IsSet", "DCS_Projected", "GCS_Projected",
        "CXY", "OriginX", "OriginY"},
       {"Bounds as Single()", "GPTS as Single()", "LPTS as Single()",
        "Angles as TarvoniNumberFormatZVK()", "Area as TarvoniNumberFormatZVK()",
        "Distance as TarvoniNumberFormatZVK()", "Slope as TarvoniNumberFormatZVK()",
        "X as TarvoniNumberFormatZVK()", "Y as TarvoniNumberFormatZVK()", "Constructor"}},
      {"TarvoniNumberFormatZVK", {"PS", "RD", "RT", "SS", "U", "D", "F", "O", "FD", "C"}, {"Constructor"}},
      {"TarvoniPointDataDictionaryZVK", {"Subtype", "Count"},
       {"Arrays as TarvoniPointDataZVK()", "Constructor"}},
      {"TarvoniPointDataZVK", {"DataType", "ValCount", "Index"}, {"values as Single()", "Constructor"}},
      {"TarvoniFieldZVK",
       {"FontSize", "ToolTip", "FieldName", "Font", "Value", "BBox", "FieldType", "Deleted", "Handle",
        "FieldNameLen", "BackCS", "TextCS", "BackColor", "BorderColor", "TextColor", "Checked",
        "Parent", "KidCount"},
       {"Constructor"}},
      {"TarvoniChoiceValueZVK", {"ExpValue", "Selected", "Value"}, {"Constructor"}},
      {"TarvoniBarcodeZVK",
       {"Caption", "ECC", "Height", "nCodeWordCol", "nCodeWordRow", "Resolution", "Symbology",
        "Version", "Width", "XSymHeight", "XSymWidth"},
       {}},
      {"TarvoniSigDictZVK",
       {"Cert", "ContactInfo", "Contents", "Filter", "Location", "SignTime", "Name", "PropAuthTime",
        "PropAuthType", "Reason", "Revision", "SubFilter", "Version"},
       {}},
      {"TarvoniFieldExZVK",
       {"FontSize", "BorderWidth", "CharSpacing", "TextScaling", "WordSpacing", "Deleted", "BBox",
        "FieldType", "GroupType", "Handle", "BackColor", "BackColorSP", "BorderColor", "BorderColorSP",
        "BorderStyle", "Checked", "CheckBoxChar", "DefState", "DefValue", "IEditFont", "IEditFontInfo",
        "EditFont", "ExpValCount", "ExpValue", "FieldFlags", "IFieldFont", "IFieldFontInfo", "FieldFont",
        "FieldName", "HighlightMode", "IsCalcField", "MapName", "MaxLen", "KidCount", "PageNum", "Rotate",
        "TextAlign", "TextColor", "TextColorSP", "ToolTip", "UniqueName", "Value", "PageIndex", "Barcode",
        "Signature", "ModDate", "CaptionPos", "DownCaption", "DownImage", "RollCaption", "RollImage",
        "UpCaption", "UpImage", "OC"},
       {"Constructor", "Kids(index as Integer) as TarvoniFieldExZVK", "Close"}},
      {"TarvoniImageZVK",
       {"PDF", "Buffer", "BufferPtr", "BufferSize", "Filter", "OrgFilter", "JBIG2Globals", "JBIG2GlobalsSize",
        "BitsPerPixel", "ColorSpace", "NumComponents", "MinIsWhite", "ColorSpaceObject", "ColorTable",
        "ColorCount", "Width", "Height", "ScanLineLength", "InlineImage", "Interpolate", "Transparent",
        "ColorMask", "Intent", "SMaskInData", "OCG", "Metadata", "MetadataSize", "ResolutionX", "ResolutionY",
        "Measure", "PtData"},
       {"Decode as Single()", "MaskImage(Flags as UInt32 = 0) as TarvoniImageZVK",
        "SoftMask(Flags as UInt32 = 0) as TarvoniImageZVK", "Constructor"}},
      {"TarvoniPageZVK",
       {"Page", "PDF", "Handle"},
       {"Constructor", "BBox(type as integer) as TarvoniRectZVK", "Orientation as integer",
        "CalcPagePixelSize(DefScale as UInt32, Scale as single, FrameWidth as UInt32, FrameHeight as UInt32, "
        "Flags as UInt32, byref Width as UInt32, byref Height as UInt32)"}},
      {"TarvoniColorSpaceZVK",
       {"Type", "AlternateType", "Alternate", "Buffer", "BufferSize", "HasBlackPoint", "HasWhitePoint", "HasGamma",
        "HasRange", "HasMatrix", "NumInComponents", "NumOutComponents", "NumColors", "ColorantsCount", "Metadata",
        "MetadataSize", "DeviceNAttributes", "Handle", "Index", "TypeString", "Description", "Manufacturer", "Model",
        "Name"},
       {"WhitePoint(index as Integer) as double", "BlackPoint(index as Integer) as double",
        "Gamma(index as Integer) as double", "Range(index as Integer) as double", "Matrix(index as Integer) as double",
        "Colorants(index as Integer) as string", "Constructor"}},
      {"TarvoniDeviceNAttributesZVK",
       {"ProcessColorSpace", "ProcessColorantsCount", "SeparationsCount"},
       {"ProcessColorants(index as integer) as string", "Separations(index as integer) as TarvoniColorSpaceZVK",
        "Constructor"}},
      {"TarvoniOutputIntentZVK",
       {"Buffer", "Info", "OutputCondition", "OutputConditionID", "RegistryName", "SubType", "NumComponents",
        "BufferSize"},
       {"Constructor"}},
      {"TarvoniColorProfilesZVK", {"DefInGray", "DefInCMYK", "DefInRGB", "DeviceProfile", "SoftProof"}, {}},
      {"TarvoniResetFormActionZVK",
       {"Include", "FieldsCount"},
       {"Constructor", "Fields(index as Integer) as TarvoniFieldExZVK"}},
      {"TarvoniSubmitFormActionZVK",
       {"Flags", "FieldsCount", "CharSet", "URL"},
       {"Constructor", "Fields(index as Integer) as TarvoniFieldExZVK"}},
      {"TarvoniColorProfilesExZVK", {"DefInGray", "DefInCMYK", "DefInRGB", "DeviceProfile", "SoftProof"}, {}},
      {"TarvoniMatrixZVK",
       {"a", "b", "c", "d", "x", "y"},
       {"Operator_Convert as string", "Str as string", "Rotate(angle as double)",
        "Scale(sx as double, sy as double)", "Translate(x as double, y as double)",
        "Transform(byref x as double, byref y as double)", "TransformInv(byref x as double, byref y as double)",
        "RightMultiply(a as double, b as double, c as double, d as double, x as double, y as double)",
        "RightMultiply(other as TarvoniMatrixZVK)",
        "LeftMultiply(a as double, b as double, c as double, d as double, x as double, y as double)",
        "LeftMultiply(other as TarvoniMatrixZVK)", "IsIdentity as boolean", "Invert", "GetScaleFactor as double",
        "GetRotationAngle as double", "Constructor", "Constructor(other as TarvoniMatrixZVK)",
        "Constructor(a as double, b as double, c as double, d as double, x as double, y as double)",
        "SetValues(a as double, b as double, c as double, d as double, x as double, y as double)", "SetIdentity",
        "Operator_MultiplyRight(other as TarvoniMatrixZVK) as TarvoniMatrixZVK",
        "Operator_Multiply(other as TarvoniMatrixZVK) as TarvoniMatrixZVK",
        "Operator_Compare(other as TarvoniMatrixZVK) as integer"}},
      {"TarvoniCIDMetricZVK", {"Width", "x", "y"}, {"Constructor"}},
      {"TarvoniFontInfoZVK",
       {"Ascent", "AvgWidth", "CapHeight", "Descent", "FontWeight", "ItalicAngle", "Leading", "MaxWidth",
        "MisWidth", "SpaceWidth", "StemH", "StemV", "XHeight", "CharSetSize", "CIDSetSize", "CIDSupplement",
        "CIDToGIDMapSize", "CMapBufSize", "FirstChar", "Flags", "FontBufSize", "HorzWidthsCount", "LastChar",
        "Length1", "Length2", "Length3", "MetadataSize", "ToUnicodeSize", "VertWidthsCount", "WMode",
        "HaveEncoding", "Imported", "BaseEncoding", "FontFileType", "FontType", "BaseFont", "CharSet",
        "CIDOrdering", "CIDRegistry", "CMapName", "FontFamily", "FontFilePath", "FontName", "FontStretch",
        "FullName", "Lang", "PostScriptName", "FontBBox", "VertDefPos", "CIDSet", "CIDToGIDMap", "CMapBuf",
        "Encoding", "FontBuffer", "Metadata", "Panose", "ToUnicode"},
       {"Constructor", "HorzWidths(index as UInt32) as Single",
        "VertWidths(index as UInt32) as TarvoniCIDMetricZVK"}},
      {"TarvoniFontZVK",
       {"DefWidth", "XHeight", "SpaceWidth", "ItalicAngle", "Ascent", "CapHeight", "Descent", "BaseFont",
        "FontFamily", "FontName", "FirstChar", "Flags", "FontType", "LastChar", "WidthsCount", "FontFileType",
        "FontFile", "Length1", "Length2", "Length3"},
       {"Encoding(Index as Integer) as string", "Widths(Index as Integer) as single", "Constructor"}},
      {"TarvoniSysFontZVK",
       {"CIDOrdering", "CIDRegistry", "FamilyName", "FilePath", "FullName", "PostScriptName", "BaseType", "Flags",
        "Index", "Style", "IsFixedPitch", "CIDSupplement", "DataOffset", "FileSize", "Length1", "Length2",
        "UnicodeRange1", "UnicodeRange2", "UnicodeRange3", "UnicodeRange4"},
       {"Constructor", "NextFont as TarvoniSysFontZVK"}},
      {"TarvoniCMapZVK",
       {"CIDCount", "CMapType", "Supplement", "WritingMode", "BaseCMap", "CMapName", "DSCBaseCMap", "DSCResName",
        "DSCTitle", "Ordering", "Registry", "CMapVersion", "DSCCMapVersion", "FileName", "FilePath"},
       {"Constructor"}},
      {"TarvoniGlyphOutlineZVK",
       {"AdvanceX", "AdvanceY", "OriginX", "OriginY", "Lsb", "Tsb", "HaveBBox", "BBox", "OutlineCount"},
       {"Outline(index as Integer) as TarvoniPointZVK", "Outlines as TarvoniPointZVK()", "Constructor"}},
      {"TarvoniTextRecordAZVK", {"Advance", "Text", "Length"}, {"Constructor"}},
      {"TarvoniTextRecordWZVK", {"Text", "Length", "Advance", "Width"}, {"Constructor"}},
      {"TarvoniBitmapZVK", {"Buffer", "BufSize", "DestX", "DestY", "Height", "Stride", "Width"}, {"Constructor"}},
      {"TarvoniRawImageZVK",
       {"Buffer", "BufSize", "BitsPerComponent", "NumComponents", "CSHandle", "HasAlpha", "CS", "IsBGR", "Stride",
        "MinIsWhite", "Width", "Height", "Memory", "String"},
       {"setBuffer(data as Ptr)", "setBuffer(data as Ptr, size as Int64)", "setBuffer(data as MemoryBlock)",
        "setBuffer(data as MemoryBlock, size as Int64)", "setBuffer(data as string)",
        "setBuffer(data as string, size as Int64)"}},
  };
  for (const ClassMembers& expected : classes) {
    const simhost::ClassInfo* c = host.FindClass(expected.className);
    // This has to be an ASSERT, since c is dereferenced below. It ends the whole test, so after
    // one missing class the remaining rows and the constant checks are not run; the name printed
    // is the first one missing, perhaps not the only one.
    ASSERT_NE(c, nullptr) << expected.className;
    // Declared inside the loop so that both start empty for each class; kept outside, they would
    // carry over the members of the classes before.
    std::vector<std::string> properties, methods;
    for (const simhost::PropertyInfo& p : c->properties) properties.push_back(p.name);
    // The whole declaration is taken because names alone could not tell overloads apart:
    // TarvoniRawImageZVK has six entries named setBuffer that differ only in their parameters.
    // Shared methods are in a list of their own, which is why Identity is not in the row for
    // TarvoniMatrixZVK.
    for (const simhost::MethodInfo& m : c->methods) methods.push_back(m.declaration);
    EXPECT_EQ(Joined(properties), Joined(expected.properties)) << expected.className;
    EXPECT_EQ(Joined(methods), Joined(expected.methods)) << expected.className;
    // Just a lower bound: a class must have some instance data, also where it has no methods, but
    // its exact size may change without an edit here.
    EXPECT_GT(c->dataSize, 0) << expected.className;
  }
  // The matrix's one shared method, and the system font's constants: one per
  // bit of the four Unicode-range words.
  const simhost::ClassInfo* matrix = host.FindClass("TarvoniMatrixZVK");
  ASSERT_NE(matrix, nullptr);
  // The count is asserted before element 0 is read, since that read would be out of bounds on an
  // empty list. It also pins Identity as the only shared method.
  ASSERT_EQ(matrix->sharedMethods.size(), 1u);
  // Identity is called on the class and returns a matrix, unlike the instance methods SetIdentity
  // and IsIdentity in the table.
  EXPECT_EQ(matrix->sharedMethods[0].declaration, "Identity as TarvoniMatrixZVK");
  const simhost::ClassInfo* sysFont = host.FindClass("TarvoniSysFontZVK");
  ASSERT_NE(sysFont, nullptr);
  // Four words of 32 bits have room for 128 single-bit constants, and 123 are registered. The
  // exact count guards the indices below, of which 122 is the last valid one, and catches an added
  // or dropped constant that the three samples could miss.
  ASSERT_EQ(sysFont->constants.size(), 123u);
  // Constants follow registration order, not bit order: index 0 holds bit 31 (&h80000000), index 3
  // bit 0 and index 122 bit 26 (&h04000000). Name and value are compared as one text, so the
  // notation counts too; the value 1 is written in plain decimal here and &h00000001 would not
  // match.
  EXPECT_EQ(sysFont->constants[0].declaration, "kurNewTaiLue = &h80000000");
  EXPECT_EQ(sysFont->constants[3].declaration, "kurBasicLatin = 1");
  EXPECT_EQ(sysFont->constants[122].declaration, "kurDominoTiles = &h04000000");
  const simhost::ClassInfo* format = host.FindClass("TarvoniNumberFormatZVK");
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->constants.size(), 6u);
  // rfind with a start position of 0 can match only at the very beginning, so the comparison with
  // 0 is a starts-with test: "kmnfFractional = " must open the text, and anything else gives npos.
  // The value after the equals sign is left open, and the whole declaration is printed on failure.
  // The ASSERT on the size above makes index 3 valid.
  EXPECT_EQ(format->constants[3].declaration.rfind("kmnfFractional = ", 0), 0u) << format->constants[3].declaration;
}

}  // namespace

}  // namespace record_registration_test
