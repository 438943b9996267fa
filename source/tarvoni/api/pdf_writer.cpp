// The file writer of the engine object: header, object framing, key trees,
// the object dispatcher, referenced objects, cross-reference section.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_string.h"
#include "foundation/drv_unicode.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_3d_ext_data.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/document/pdf_halftone.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/document/pdf_string_value.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/pdf_embedded_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"

namespace Tarvoni {

namespace {
// Key kinds of the extra-key nodes.
enum TKeyKind : std::uint32_t {
  // A node kind with a number not listed here reaches the default branch of WriteValue, which
  // writes nothing beyond the key.
  kkArray = 0,
  kkBool = 1,
  kkDict = 3,
  kkNumber = 6,
  kkNumberRun = 7,
  kkRef = 8,
  kkInteger = 9,
  kkIntegerRun = 10,
  kkName = 11,
  kkNull = 12,
  kkString = 17,
};

// Counted in elements as written, not in nodes, and enforced by WriteValue when CheckImplLimits()
// is true: 8191 elements pass, 8192 throw kErrArrayTooLarge.
constexpr std::int32_t kMaxArrayElements = 8191;
// Nested containers deeper than this are refused instead of overrunning the stack.
constexpr std::int32_t kMaxNesting = 256;

// One counter per thread, shared by WriteValue and WriteNestedReferences, so levels opened by
// either add up.
thread_local std::int32_t t_Depth = 0;

// Counts one level for as long as it is in scope. With 256 levels open, the next guard raises the
// counter to 257, puts it back to 256 and throws; unwinding then destroys the outer guards and
// brings the counter back to 0.
struct TDepthGuard {
  TDepthGuard() {
    if (++t_Depth > kMaxNesting) {
      // The destructor does not run for an object whose constructor throws, so the count is taken
      // back here.
      --t_Depth;
      throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
    }
  }
  ~TDepthGuard() { --t_Depth; }
  // A copy would lower the counter a second time without having raised it.
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// The elements of an array that one child node stands for: a run of
// numbers packed into one node is as many elements as it holds.
std::uint64_t ElementsWritten(const CPDFParsedObj* node) {
  // A node that is not a run counts as one; for the two run kinds the accessor overwrites the
  // count. A name followed by a run of three numbers gives 1 + 3 = 4.
  std::uint32_t count = 1;
  if (NodeKind(node) == kkNumberRun) NodeFloats(node, count);
  else if (NodeKind(node) == kkIntegerRun) NodeInts(node, count);
  return count;
}

// "startxref", the offset in decimal and "%%EOF", with no line end after it.
std::uint32_t FormatStartXRef(char* buffer, std::uint64_t offset) {
  // The digits are collected lowest first and copied backwards: 1234 is held as 4321 and written
  // as 1234, which makes 10 + 4 + 6 = 20 bytes. A 64-bit offset has at most 20 digits, so 24
  // places are enough.
  char digits[24];
  std::uint32_t count = 0;
  // The test stands at the end so that offset 0 still yields one digit.
  do {
    digits[count++] = static_cast<char>('0' + offset % 10);
    offset /= 10;
  } while (offset);
  char* p = buffer;
  std::memcpy(p, "startxref\r", 10);
  p += 10;
  while (count) *p++ = digits[--count];
  std::memcpy(p, "\r%%EOF", 6);
  p += 6;
  return static_cast<std::uint32_t>(p - buffer);
}
} // namespace

// ------------------------------------------------------------ object framing

void CPDF::WriteObjHeader(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) {
  (void)generation;
  // The position is taken before anything is written, so the recorded offset points at the first
  // digit of the object number.
  Doc().XRef->SetOffset(number, static_cast<std::uint64_t>(out.Tell()));
  // The dictionary is left open: the caller adds the keys and sees to the closing, as
  // WriteEncryptDict does with WriteDictEnd.
  PutF(out, "%d 0 obj\r<<", number);
}

// Does the same bookkeeping as WriteObjHeader but opens no dictionary, for objects whose value may
// be an array, a number or null.
void CPDF::WriteObjNumber(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) {
  (void)generation;
  Doc().XRef->SetOffset(number, static_cast<std::uint64_t>(out.Tell()));
  PutF(out, "%d 0 obj\r", number);
}

void CPDF::WriteHeader(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  if (doc.HeaderWritten) return;
  PrepareEncryptedOutput(doc);
  char header[16];
  // The 16 bytes are 5 for "%PDF-", 3 for the version and 8 for the tail, with no terminating
  // zero. The version text must therefore supply at least three characters, as "1.7" does.
  std::memcpy(header, "%PDF-", 5);
  std::memcpy(header + 5, PDFVersionText(doc.Version), 3);
  // A comment of four bytes above 127 tells transfer programs the file is binary.
  const unsigned char tail[8] = {'\r', '%', 0xE2, 0xE3, 0xCF, 0xD3, '\r', '\n'};
  std::memcpy(header + 8, tail, 8);
  PutBytes(out, header, 16);
  // Set last, so that an exception on the way leaves the header marked as not written.
  doc.HeaderWritten = true;
}

// ------------------------------------------------------------------ key trees

void CPDF::WriteExtraKeys(const DOCDRV::CBaseObject* object, DOCDRV::CStream& out, std::int32_t number) {
  const CPDFParsedObj* first = ExtraKeys(object);
  if (!first) return;
  bool separator = false;
  WriteKeyList(number, first, out, separator);
}

// The flag is passed by reference along the whole list, so each value knows how the one before it
// ended. Surrounding brackets are not written here; they come from the caller or from a container
// node in the list.
void CPDF::WriteKeyList(std::int32_t number, const CPDFParsedObj* first, DOCDRV::CStream& out,
                        bool& separator) {
  for (const CPDFParsedObj* node = first; node; node = NodeNext(node))
    WriteValue(number, node, out, separator);
}

// Writes one node, preceded by its key if it has one. On entry separator tells whether a number or
// keyword needs a blank in front; on return it tells the same for the next node. /Count 3 followed
// by /W with the integers 1 and 2 comes out as "/Count 3/W[1 2]": the key makes 3 take a blank,
// "[" clears the flag for 1, and 1 sets it again for 2.
void CPDF::WriteValue(std::int32_t number, const CPDFParsedObj* node, DOCDRV::CStream& out,
                      bool& separator) {
  const std::uint32_t kind = NodeKind(node);
  std::uint32_t keyLength = 0;
  const char* key = NodeKey(node, keyLength);
  // Array elements carry no key and go straight to their value.
  if (keyLength > 0) {
    // A keyed reference to nothing is dropped together with its key.
    if (kind == kkRef && !NodeTarget(node)) return;
    // Keys may be stored with or without the slash; PutName gets the bare name in both cases.
    if (key[0] == '/') ++key, --keyLength;
    PutName(out, key, keyLength);
    separator = true;
  }
  switch (kind) {
    case kkArray: {
      // Held until the closing bracket is out, so the levels of nested children add to this one.
      TDepthGuard guard;
      Put(out, "[");
      separator = false;
      // Kept in 64 bits because it sums 32-bit run lengths.
      std::uint64_t count = 0;
      for (const CPDFParsedObj* child = NodeChildren(node); child; child = NodeNext(child)) {
        WriteValue(number, child, out, separator);
        count += ElementsWritten(child);
      }
      Put(out, "]");
      // A closing bracket is a delimiter, so whatever follows needs no blank.
      separator = false;
      if (count > kMaxArrayElements && CheckImplLimits()) throw DOCDRV::CDrvException(kErrArrayTooLarge);
      return;
    }
    case kkBool:
      PutText(out, separator ? (NodeBool(node) ? " true" : " false") : (NodeBool(node) ? "true" : "false"));
      break;
    case kkDict: {
      TDepthGuard guard;
      Put(out, "<<");
      separator = false;
      for (const CPDFParsedObj* child = NodeChildren(node); child; child = NodeNext(child))
        WriteValue(number, child, out, separator);
      Put(out, ">>");
      separator = false;
      return;
    }
    case kkNumber:
      PutF(out, separator ? " %f" : "%f", static_cast<double>(NodeFloat(node)));
      break;
    // The first number takes its blank from separator and the later ones always have one. An empty
    // run writes nothing, yet the flag is set after the switch, which costs at most a spare blank.
    case kkNumberRun: {
      std::uint32_t count = 0;
      const float* values = NodeFloats(node, count);
      for (std::uint32_t i = 0; i < count; ++i)
        PutF(out, (i == 0 && !separator) ? "%f" : " %f", static_cast<double>(values[i]));
      break;
    }
    case kkRef: {
      DOCDRV::CBaseObject* target = NodeTarget(node);
      if (!target) {
        // Reached by array elements only, since a keyed reference without a target has already
        // returned. Writing null keeps the positions of the elements after it.
        Put(out, " null");
      } else if (target->GetTypeCode() == 75) {
        // A page referenced by its index; null when the document has no
        // page there (a page of the import file that was not imported).
        const std::int32_t index = PageRefIndex(target);
        // A negative index never reaches PageAt. Pages are referred to without the used test that
        // the branch below applies to other objects.
        CPDFPage* page = index >= 0 ? PageAt(index) : nullptr;
        if (page) PutF(out, " %R", page->GetObjNum(), 0);
        else Put(out, " null");
      } else if (target->IsUsed() && target->GetObjNum() != 0) {
        // The %R format takes the object number and the generation, which is 0 here as it is in
        // the object headers. Unused or unnumbered targets become null instead, because a
        // reference to them would point at no object.
        PutF(out, " %R", target->GetObjNum(), 0);
      } else {
        Put(out, " null");
      }
      break;
    }
    case kkInteger:
      // The number as the file wrote it, also where it has no 32-bit form.
      if (separator) Put(out, " ");
      PutText(out, std::to_string(NodeWrittenInt(node)).c_str());
      break;
    case kkIntegerRun: {
      std::uint32_t count = 0;
      const std::int32_t* values = NodeInts(node, count);
      for (std::uint32_t i = 0; i < count; ++i) PutF(out, (i == 0 && !separator) ? "%d" : " %d", values[i]);
      break;
    }
    case kkName: {
      std::uint32_t length = 0;
      const char* name = NodeName(node, length);
      // No blank is needed ahead of a name, whose slash already ends the token before it.
      WriteNameBytes(out, name, length);
      break;
    }
    case kkNull:
      PutText(out, separator ? " null" : "null");
      break;
    case kkString: {
      std::uint32_t length = 0;
      const char* bytes = NodeBytes(node, length);
      // The key is null because it has been written above. The object number is handed down
      // unchanged through all nested containers for this call: strings are encrypted under the
      // number of the object that contains them.
      WriteLiteralKey(out, nullptr, bytes, length, number);
      separator = false;
      return;
    }
    default:
      // Kinds without a written form write nothing after their key.
      return;
  }
  // Kinds that break out of the switch end in an ordinary character, so a number or keyword after
  // them would run into them without a blank.
  separator = true;
}

// ------------------------------------------------------------- dispatcher

void CPDF::WriteObject(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) {
  // Null is accepted, so callers can pass the target of a reference without testing it.
  if (!object) return;
  // Objects copied from input files carry the type code of the resource
  // kind they stand for but write themselves as they were read.
  if (auto* imported = dynamic_cast<CPDFImportedObject*>(object)) {
    // This comes before the switch because the type code would otherwise lead to a static_cast to
    // a class the object does not have. The used and written tests below do not apply to imported
    // objects.
    imported->WriteObject(*this, out);
    WriteNestedReferences(out, ExtraKeys(object));
    return;
  }
  // An object that is unused or already written skips the switch but still has its extra keys
  // walked at the end. Cases that return skip that walk, and WriteObjectIfNeeded makes up for it
  // with WriteReferencedObjects.
  if (object->IsUsed() && !object->IsWritten()) {
    switch (object->GetType()) {
      case 37:
        static_cast<CPDFExtGState*>(object)->WriteObject(*this, out);
        return;
      case 51:
        static_cast<CPDFImage*>(object)->WriteObject(*this, out);
        return;
      case 103:
        static_cast<CPDFSoftMask*>(object)->WriteObject(*this, out);
        return;
      case 77:
        static_cast<CPDFPattern*>(object)->WriteObject(*this, out);
        return;
      case CPDFShading::kTypeCode: {
        auto* shading = static_cast<CPDFShading*>(object);
        // For axial and radial shadings, a list that is empty or holds only null entries is
        // reported in the error log. The shading is still handed to WriteObject afterwards.
        if (shading->ShadingType == stAxial || shading->ShadingType == stRadial) {
          bool function = false;
          for (const IPDFFunction* f : shading->Functions) function = function || f;
          if (!function)
            m_ErrLog.AddMessage("tarvoni/pdf_objects", 3589, "Missing PDF function in shading object!",
                                shading->GetObjNum(), -1);
        }
        shading->WriteObject(*this, out);
        return;
      }
      case CPDFGroup::kTypeCode:
        static_cast<CPDFGroup*>(object)->WriteObject(*this, out);
        return;
      case DOCDRV::otMeasureGeo:
      case DOCDRV::otMeasureRL:
        static_cast<CPDFMeasure*>(object)->WriteObject(*this, out);
        return;
      case DOCDRV::otNumberFormat:
        static_cast<CPDFNumberFormat*>(object)->WriteObject(*this, out);
        return;
      case DOCDRV::otCoordSystem:
        static_cast<CPDFCoordSystem*>(object)->WriteObject(*this, out);
        return;
      case DOCDRV::otViewport:
        static_cast<CPDFViewport*>(object)->WriteObject(*this, out);
        return;
      case 48:
        static_cast<CPDFHalftone*>(object)->WriteObject(*this, out);
        return;
      case DOCDRV::otFileSpec:
        static_cast<IPDFFileSpec*>(object)->WriteObject(*this, out);
        return;
      // An embedded file named by a file specification's /EF kept as read.
      case DOCDRV::otEmbFile:
        static_cast<CPDFEmbFile*>(object)->WriteObject(*this, out);
        return;
      // Font objects: the type code names the family, the class is checked.
      case 40:
        // If the cast fails nothing is written, and the return also leaves the extra keys
        // unwalked. The other checked casts in this switch behave the same way.
        if (auto* font = dynamic_cast<DRV_FONT::IFont*>(object)) font->WriteFontObject(*this, out);
        return;
      case 35:
        if (auto* encoding = dynamic_cast<CPDFEncoding*>(object)) encoding->WriteObject(*this, out);
        return;
      case 41:
        if (auto* descriptor = dynamic_cast<CPDFFontDescriptor*>(object)) descriptor->WriteObject(*this, out);
        return;
      case 42:
        if (auto* file = dynamic_cast<CPDFFontFile*>(object)) file->WriteObject(*this, out);
        return;
      case 79:
      case 108:
        static_cast<CPDFTemplate*>(object)->WriteFormXObject(*this, out);
        return;
      case DOCDRV::otPageTemplate: {
        // Named in the /Templates tree; the page tree does not list it.
        auto* page = static_cast<CPDFPage*>(object);
        page->WriteDict(*this, out);
        page->WriteObjects(*this, out);
        return;
      }
      case 94:
        static_cast<CPDFSeparationInfo*>(object)->WriteObject(*this, out);
        return;
      case IPDFColorSpace::kTypeCode:
        static_cast<IPDFColorSpace*>(object)->WriteObject(*this, out);
        return;
      case IPDFFunction::kTypeCode:
        static_cast<IPDFFunction*>(object)->WriteObject(*this, out);
        return;
      case CICCProfStream::kTypeCode:
        static_cast<CICCProfStream*>(object)->WriteObject(*this, out);
        return;
      case 104:
        WriteStreamObject(static_cast<DOCDRV::CStreamObj*>(object));
        return;
      // 3D objects reached from elsewhere than their annotation (an
      // imported reference, a markup annotation's external data).
      case DOCDRV::ot3DNode:
        if (auto* node = dynamic_cast<CPDF3DNode*>(object)) node->WriteObject(*this, out);
        return;
      case DOCDRV::ot3DStream:
        if (auto* artwork = dynamic_cast<CPDF3DStream*>(object)) artwork->WriteObject(*this, out);
        return;
      case DOCDRV::ot3DView:
        if (auto* view = dynamic_cast<CPDF3DView*>(object)) view->WriteObject(*this, out);
        return;
      case DOCDRV::ot3DExtData:
        if (auto* data = dynamic_cast<CPDF3DExtData*>(object)) data->WriteObject(*this, out);
        return;
      // Optional content: groups, membership dictionaries, configurations
      // and usage-application dictionaries referred to from elsewhere.
      case 63:
        static_cast<CPDFOCAppUsage*>(object)->WriteObject(*this, out);
        return;
      case 64: {
        auto* config = static_cast<CPDFOCConfig*>(object);
        // The last argument is true for the document's default configuration, recognised by its
        // address.
        config->WriteObject(*this, out, config == Doc().OptionalContent.DefaultConfig());
        return;
      }
      case 66:
        static_cast<CPDFOCGroup*>(object)->WriteObject(*this, out);
        return;
      case 68:
        static_cast<CPDFOCMD*>(object)->WriteObject(*this, out);
        return;
      case 81:
      case 113:
      case 114: {
        // Marked before anything is written, so that a chain of references leading back to this
        // object stops at the written test.
        object->SetWritten();
        const std::int32_t number = object->GetObjNum();
        WriteObjNumber(out, number, 0);
        // The value stands alone after the object line, so it starts without a blank. If it is a
        // dictionary, its brackets come from its own node.
        bool separator = false;
        // An object without any value would be an empty (invalid) object: it is null.
        if (ExtraKeys(object)) WriteKeyList(number, ExtraKeys(object), out, separator);
        else Put(out, "null");
        WriteObjEnd(out);
        // Leaves the switch instead of returning, so the objects it refers to are written next.
        // They have to wait until this object is closed, since indirect objects cannot be nested.
        break;
      }
      default:
        break;
    }
  }
  WriteNestedReferences(out, ExtraKeys(object));
}

// Unlike WriteObject, this does nothing at all for an unused or written object, and it follows the
// references in the extra keys for types whose case in the dispatcher returns early.
void CPDF::WriteObjectIfNeeded(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) {
  if (!object || !object->IsUsed() || object->IsWritten()) return;
  WriteObject(out, object);
  WriteReferencedObjects(out, object);
}

// The resource must not be null, as its type code is read at once. Type 81 goes through
// WriteObjectIfNeeded; other types are left to the dispatcher alone.
void CPDF::WriteResourceObject(DOCDRV::CStream& out, DOCDRV::CBaseResource* resource) {
  switch (resource->GetTypeCode()) {
    case 81:
      WriteObjectIfNeeded(out, resource);
      break;
    default:
      WriteObject(out, resource);
      break;
  }
}

// Walks the top level without testing or setting the walked mark, so references there are followed
// even if the list was walked before.
void CPDF::WriteReferencedObjects(DOCDRV::CStream& out, const DOCDRV::CBaseObject* object) {
  for (CPDFParsedObj* node = ExtraKeys(object); node; node = NodeNext(node)) {
    const std::uint32_t kind = NodeKind(node);
    // For a container the node itself is passed on, not its children, so the call also covers the
    // siblings after it. This loop then meets those siblings again, where a container already
    // marked returns at once.
    if (kind == kkRef) WriteObject(out, NodeTarget(node));
    else if (kind == kkArray || kind == kkDict) WriteNestedReferences(out, node);
  }
}

void CPDF::WriteNestedReferences(DOCDRV::CStream& out, CPDFParsedObj* first) {
  // Each node is walked once per document: the mark stops shared lists and cycles.
  TDepthGuard guard;
  for (CPDFParsedObj* node = first; node; node = NodeNext(node)) {
    // Ends the whole list, not just this node: the walk that set the mark goes on to the later
    // siblings itself.
    if (NodeWalked(node)) return;
    // Set before descending, so a list that leads back to this node finds the mark.
    SetNodeWalked(node);
    const std::uint32_t kind = NodeKind(node);
    // The depth guard is still held while WriteObject follows a target into its own keys, so the
    // limit of 256 covers containers and chains of references together.
    if (kind == kkArray || kind == kkDict) WriteNestedReferences(out, NodeChildren(node));
    else if (kind == kkRef) WriteObject(out, NodeTarget(node));
  }
}

// ------------------------------------------------------------------ strings

void CPDF::WriteStringKey(DOCDRV::CStream& out, const char* key, DOCDRV::CString& value, std::int32_t number) {
  // A null key is passed as an empty one of length 0, which leaves the value on its own. The
  // object number goes along for encryption, and a negative result becomes an exception.
  const std::int32_t result = WriteStringValueAt(value, key ? key : "", key ? static_cast<std::uint32_t>(std::strlen(key)) : 0,
                                                 out, &Doc().Encryption, number);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

// Takes raw bytes where WriteStringKey takes an engine string. Null bytes count as an empty string
// whatever length says, and a null key writes the value alone, as WriteValue needs.
void CPDF::WriteLiteralKey(DOCDRV::CStream& out, const char* key, const char* bytes, std::uint32_t length,
                           std::int32_t number) {
  const std::int32_t result =
      Doc().Encryption.WriteKeyAndString(out, key ? key : "", key ? static_cast<std::uint32_t>(std::strlen(key)) : 0,
                                         bytes, bytes ? length : 0, number, 0);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

// The use of the stream sets two switches for the encryption: one for embedded files, and one that
// is true only if the stream is metadata and the encryption keeps metadata plain.
void CPDF::WriteStreamBytes(DOCDRV::CStream& out, const std::uint8_t* data, std::uint32_t length,
                            std::int32_t number, TStreamUse use) {
  const DOCDRV::CEncrypt& encryption = Doc().Encryption;
  const std::int32_t result =
      encryption.WriteStreamData(out, data, length, number, 0, use == TStreamUse::EmbeddedFile,
                                 use == TStreamUse::Metadata && encryption.MetadataPlain());
  if (result < 0) throw DOCDRV::CDrvException(result);
}

void CPDF::WriteEmbeddedFileFilter(DOCDRV::CStream& out, bool flate) {
  const std::int32_t result = Doc().Encryption.WriteEmbeddedFileFilter(out, flate);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

void CPDF::WriteDateKey(DOCDRV::CStream& out, const char* key, const TPDFDate& date, std::int32_t number) {
  CPDFDocument& doc = Doc();
  // The text is formatted into the document's shared scratch buffer, so it has to be written
  // before anything else uses that buffer.
  const std::uint32_t length = FormatPDFDate(doc.Scratch, date.Time, date.UTCOffset);
  WriteLiteralKey(out, key, doc.Scratch, length, number);
}

void CPDF::WriteOutputDateKey(DOCDRV::CStream& out, const char* key, std::int32_t number) {
  // The date is kept in the document information, so objects that follow reuse it instead of
  // reading the clock again.
  CPDFDocInfo& info = Doc().DocInfo;
  // Objects flushed before the close come before the dates of the output
  // are prepared: they take the clock's date (day 0 is no date).
  if (info.CurrentDate().Time.tm_mday == 0) info.SetCurrentDate();
  WriteDateKey(out, key, info.CurrentDate(), number);
}

void CPDF::WriteXMLText(DOCDRV::CStream& out, const char* literal, std::uint32_t length,
                        DOCDRV::CString& value) {
  // The literal is written as it stands, without escaping, and also when the value turns out to be
  // empty.
  if (literal) PutBytes(out, literal, length);
  const std::uint32_t count = value.Length();
  if (count == 0 || !value.Data()) return;
  // The converters allocate this buffer and it is released with std::free on each way out. It
  // starts as null, so freeing it is valid even if a converter fails before allocating.
  char* text = nullptr;
  std::int32_t result = 0;
  // UTF-16 and 8-bit values are converted in place: the blanks that replace
  // control characters in the XML are written back into the value, so that
  // whatever else writes it (the Info dictionary) says the same.
  if (value.IsUnicode()) {
    result = DOCDRV::UTF16ToXMLText(static_cast<std::uint16_t*>(value.Data()), count, &text);
  } else if (value.Class() == DOCDRV::CString::kWinAnsi) {
    result = DOCDRV::AnsiToXMLText(static_cast<char*>(value.Data()), count, &text);
  } else {
    // Code-page text goes through the engine's 8-bit table on a copy.
    std::vector<char> bytes(static_cast<std::size_t>(count) + 1);
    const std::uint32_t ansi = value.ToAnsiBuffer(bytes.data(), count);
    result = DOCDRV::AnsiToXMLText(bytes.data(), ansi, &text);
  }
  if (result < 0) {
    std::free(text);
    throw DOCDRV::CDrvException(result);
  }
  // The buffer has no owner that would release it, so an exception from PutBytes is caught, the
  // buffer freed and the exception passed on.
  try {
    PutBytes(out, text, static_cast<std::uint32_t>(result));
  } catch (...) {
    std::free(text);
    throw;
  }
  std::free(text);
}

// ----------------------------------------------------- cross-reference section

void CPDF::WriteEncryptDict(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  // The number has to be assigned beforehand; the trailer refers to this object only if it is
  // above 0.
  WriteObjHeader(out, doc.EncryptObjNum, 0);
  const std::int32_t result = doc.Encryption.WriteEncryptDict(out);
  if (result < 0) throw DOCDRV::CDrvException(result);
  WriteDictEnd(out);
}

// Has to run after the other objects are written, because the section lists the offsets that
// WriteObjHeader and WriteObjNumber recorded. An object number on the cross-reference object
// selects the stream form, otherwise a table and a trailer are written.
void CPDF::WriteXRefAndTrailer(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  CPDFXRef& xref = *doc.XRef;
  // Taken before either form is begun, so startxref leads to the stream's object line or to the
  // start of the table.
  const auto start = static_cast<std::uint64_t>(out.Tell());
  // /Size includes entry 0 and is one above the highest number: with objects 1 to 12 it is 13.
  const auto size = static_cast<std::uint32_t>(doc.NextObjNum);
  const char* id = doc.DocID.c_str();
  if (xref.GetObjNum() > 0) {
    // Records the stream's own offset before WriteStream lists the entries. The dictionary opened
    // here gets its first keys below, and the identifier is passed to WriteStream.
    WriteObjHeader(out, xref.GetObjNum(), 0);
    PutF(out, "/Type/XRef/Size %d/Root %R/Info %R", doc.NextObjNum, doc.Catalog.GetObjNum(), 0,
         doc.DocInfo.GetObjNum(), 0);
    if (doc.EncryptObjNum > 0) PutF(out, "/Encrypt %R", doc.EncryptObjNum, 0);
    xref.WriteStream(out, size, id);
  } else {
    xref.WriteTable(out, size, out.GetFile() == nullptr);
    Put(out, "trailer\r<<");
    PutF(out, "/Size %d/Root %R/Info %R", doc.NextObjNum, doc.Catalog.GetObjNum(), 0, doc.DocInfo.GetObjNum(),
         0);
    if (doc.EncryptObjNum > 0) PutF(out, "/Encrypt %R", doc.EncryptObjNum, 0);
    // Both parts of the identifier are the same text, set in angle brackets, so it must consist of
    // hexadecimal digits.
    PutF(out, "/ID[<%s><%s>]>>\r", id, id);
  }
  // The longest tail is 10 + 20 + 6 = 36 bytes, which fits in 48.
  char tail[48];
  PutBytes(out, tail, FormatStartXRef(tail, start));
  // These bytes follow "%%EOF" directly, so they must bring their own line break.
  if (!doc.FileComments.empty())
    PutBytes(out, doc.FileComments.data(), static_cast<std::uint32_t>(doc.FileComments.size()));
}

} // namespace Tarvoni
