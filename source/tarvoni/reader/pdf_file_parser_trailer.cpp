// Trailer entries (file IDs, encryption, document information, catalog) and
// the catalog entries kept in document-level slots, with the page count and
// the document version.

#include <cstdlib>
#include <cstring>

#include "tarvoni/reader/pdf_file_parser.h"

namespace Tarvoni {

// Reads a document's trailer entries and then the catalog they lead to, as the last step of
// opening once the cross-reference entries are in place. The trailer pass leaves the catalog in
// m_Catalog, and the catalog pass walks that dictionary, so the order is fixed and a negative
// result from the first pass skips the second. Errors travel both as negative return codes and as
// exceptions, which Open turns into codes.
std::int32_t CPDFFileParser::FinishOpen(bool ownerPassword, const char* password, std::int32_t opt1,
                                        std::int32_t opt2) {
  std::int32_t r = ReadTrailer(ownerPassword, password, opt1, opt2);
  if (r < 0) return r;
  r = ReadCatalog();
  return r < 0 ? r : 0;
}

std::int32_t CPDFFileParser::ReadTrailer(bool ownerPassword, const char* password, std::int32_t opt1,
                                         std::int32_t opt2) {
  (void)opt1;
  (void)opt2;
  // PDF's standard security handler, up to revision 4, derives its key from the first ID string,
  // so the IDs are read before /Encrypt. A missing second ID is only logged.
  if (CPDFParsedObj* idNode = FindTrailerKey("/ID", 3)) {
    if (CPDFParsedArray* ids = GetArray(idNode, false)) {
      m_FileID[0] = GetString(ids->First, false);
      if (m_FileID[0] != nullptr) {
        m_FileID[1] = ids->First->Next != nullptr ? GetString(ids->First->Next, false) : nullptr;
        if (m_FileID[1] == nullptr) Log(__LINE__, "Invalid File ID!", -1, -1);
      }
    }
  }
  // OpenFromParser sets this flag after copying the other reader's security state and then passes
  // a null password, so running this block would reset m_Decrypting and discard that state.
  if ((m_Flags & FLAG_SECURITY_COPIED) == 0) {
    m_Decrypting = false;
    if (CPDFParsedObj* enc = FindTrailerKey("/Encrypt", 8)) {
      if (enc->Type() == potReference) m_EncryptObjNum = static_cast<CPDFParsedRef*>(enc)->ObjNum;
      if (CPDFParsedDict* d = GetDictionary(enc, false, true)) {
        d->SetType(potEncrypt);
        const std::int32_t r = ReadEncryptDict(d, ownerPassword, password);
        if (r < 0) return r;
      }
    }
  }
  if (CPDFParsedObj* info = FindTrailerKey("/Info", 5)) {
    CPDFParsedDict* d = nullptr;
    try {
      d = GetDictionary(info, false, true);
    } catch (const DOCDRV::CDrvException&) {
      // Outside repair mode the exception goes on to Open, whose error code can start the repair
      // scan. During repair the document opens without its information dictionary.
      if (!InRepairMode()) throw;
      Log(__LINE__, "Error reading document info dictionary", -1, -1);
    }
    if (d != nullptr) {
      m_Info = d;
      d->SetType(potInfo);
    }
  }
  CPDFParsedObj* root = FindTrailerKey("/Root", 5);
  if (root == nullptr) return ERR_READ_TRAILER;
  CPDFParsedDict* catalog = GetDictionary(root, true, true);
  // A catalog without /Type is accepted, and so is the misnomer /Root. Any other value fails
  // before m_Catalog is set.
  if (CPDFParsedObj* type = FindKey(catalog->First, "/Type", 5)) {
    CPDFParsedObj* t = Target(type, true);
    if (t->Type() != potName) return ERR_READ_TRAILER;
    const char* text = static_cast<CPDFParsedName*>(t)->Text;
    if (std::strcmp(text, "/Root") == 0)
      Log(__LINE__, "The type of the Catalog object must be Catalog and not Root!", -1, -1);
    else if (std::strcmp(text, "/Catalog") != 0)
      return ERR_READ_TRAILER;
  }
  m_Catalog = catalog;
  catalog->SetType(potCatalog);
  return 0;
}

std::int32_t CPDFFileParser::ReadCatalog() {
  if (m_Catalog == nullptr) return ERR_READ_TRAILER;
  for (CPDFParsedObj* e = m_Catalog->First; e != nullptr; e = e->Next) {
    const char* k = e->Key;
    if (k == nullptr) continue;
    if (std::strcmp(k, "/Pages") == 0) {
      // The first /Pages entry wins, whereas a repeated key among the slots below can replace the
      // earlier value.
      if (m_PageRoot != nullptr) continue;
      CPDFParsedDict* root = GetDictionaryStrict(e);
      m_PageRoot = root;
      std::int32_t count = 0;
      if (GetIntKey(root->First, "/Count", 6, count)) {
        root->SetType(potPages);
        // A count of 0 is stored as 1.
        m_PageCount = count != 0 ? static_cast<std::uint32_t>(count) : 1;
      } else if (IsName(FindKey(root->First, "/Type", 5), "/Page")) {
        root->SetType(potPage);
        m_PageCount = 1;
      } else {
        // A page-tree root that neither counts its pages nor is a page
        // itself is no page tree.
        return ERR_PAGE_TREE;
      }
      continue;
    }
    if (std::strcmp(k, "/Version") == 0) {
      ReadVersion(e);
      continue;
    }
    // Wrongly typed entries leave their slot empty.
    try {
      if (std::strcmp(k, "/AcroForm") == 0) {
        // The lookup only checks the type here: the slot keeps the catalog entry itself, while
        // slots such as m_Names keep the resolved dictionary.
        if (GetDictionary(e, false, true)) m_AcroForm = e;
      } else if (std::strcmp(k, "/Collection") == 0) {
        if (GetDictionary(e, false, true)) m_Collection = e;
      } else if (std::strcmp(k, "/MarkInfo") == 0) {
        m_MarkInfo = GetDictionary(e, false, true);
      } else if (std::strcmp(k, "/Metadata") == 0) {
        // Stored without a type check, unlike its neighbours.
        m_Metadata = e;
      } else if (std::strcmp(k, "/Names") == 0) {
        m_Names = GetDictionary(e, false, true);
      } else if (std::strcmp(k, "/OCProperties") == 0) {
        m_OCProperties = GetDictionary(e, false, true);
      } else if (std::strcmp(k, "/Outlines") == 0) {
        if (GetDictionary(e, false, true)) m_Outlines = e;
      } else if (std::strcmp(k, "/PageLabels") == 0) {
        if (GetDictionary(e, false, true)) m_PageLabels = e;
      } else if (std::strcmp(k, "/StructTreeRoot") == 0) {
        if (GetDictionary(e, false, true)) m_StructTreeRoot = e;
      } else if (std::strcmp(k, "/Threads") == 0) {
        m_Threads = GetArray(e, false);
      } else if (std::strcmp(k, "/ViewerPreferences") == 0) {
        m_ViewerPreferences = GetDictionary(e, false, true);
      }
    } catch (const DOCDRV::CDrvException& ex) {
      // A non-fatal error costs just this entry, and the loop goes on with the next one.
      if (IsFatalError(ex.Code())) throw;
    }
  }
  return 0;
}

void CPDFFileParser::ReadVersion(CPDFParsedObj* node) {
  CPDFParsedObj* n = GetName(node, false);
  if (n == nullptr || n->Type() != potName) return;
  // Skips the leading slash of the name, so "/1.7" is parsed as 1.7.
  const char* text = static_cast<CPDFParsedName*>(n)->Text + 1;
  char* end = nullptr;
  double x = std::strtod(text, &end);
  // The negated range test also rejects NaN, and the bound of 256 keeps the major number within
  // eight bits.
  if (end == text || !(x >= 0 && x < 256)) return;
  auto major = static_cast<std::uint8_t>(x);
  // Adding 0.5 rounds: 1.7 - 1 is slightly below 0.7 in binary, so plain truncation would give 6
  // instead of 7.
  auto minor = static_cast<std::uint8_t>((x - major) * 10 + 0.5);
  // The catalog can only raise the version: with 1.4 from the header, /1.7 is taken and /1.3 is
  // ignored.
  if (major > m_VersionMajor || (major == m_VersionMajor && minor > m_VersionMinor)) {
    m_VersionMajor = major;
    m_VersionMinor = minor;
  }
}

} // namespace Tarvoni
