// Document information of the import file: queries and taking it over into
// the document being built.
#include <cstring>
#include <string>

#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kErrNoImportFile;  // "No open import file!"

struct TInfoKey {
  const char* Key;
  std::int32_t Code;
};
// Keys of the document information and their codes; any other key is a
// custom entry (8).
constexpr TInfoKey kInfoKeys[] = {
    {"/Author", diAuthor},        {"/Company", diCompany},     {"/CreationDate", 10},
    {"/Creator", diCreator},      {"/GTS_PDFXConformance", 9}, {"/GTS_PDFXVersion", 7},
    {"/Keywords", diKeywords},    {"/ModDate", 11},            {"/Producer", diProducer},
    {"/SourceModified", diCustom}, {"/Subject", diSubject},    {"/Title", diTitle},
};

std::int32_t CodeOfKey(const CPDFParsedObj* entry) {
  for (const TInfoKey& k : kInfoKeys) {
    const std::size_t n = std::strlen(k.Key);
    if (entry->KeyLength() == n && std::memcmp(entry->Key, k.Key, n) == 0) return k.Code;
  }
  return diCustom;
}

void AppendUTF8(std::u16string& out, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    std::uint32_t c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (len > 1) c &= 0x3Fu >> (len - 1);
    for (std::size_t j = 1; j < len; ++j) c = (c << 6) | (p[i + j] & 0x3Fu);
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
}
// A text string of the file as UTF-16: with a byte order mark UTF-16 (or
// UTF-8), otherwise PDFDocEncoding.
void DecodeTextString(const CPDFParsedString* s, std::u16string& out) {
  out.clear();
  const std::uint8_t* p = s && s->Data ? s->Data : nullptr;
  const std::size_t n = p ? s->Length : 0;
  if (n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
    const bool big = p[0] == 0xFE;
    for (std::size_t i = 2; i + 1 < n; i += 2)
      out += static_cast<char16_t>(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]));
    return;
  }
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    AppendUTF8(out, p + 3, n - 3);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t c = DOCDRV::PDFDocToUnicode[p[i]];
    out += static_cast<char16_t>(c ? c : 0xFFFD);
  }
}
} // namespace

std::int32_t CPDF::GetInDocInfoCount() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInDocInfoCount");
  try {
    CPDFParsedDict* info = m_ImportFile->DocInfo();
    std::int32_t count = 0;
    for (CPDFParsedObj* e = info ? info->First : nullptr; e; e = e->Next)
      if (m_ImportFile->GetObjType(e) == potString) ++count;
    return count;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInDocInfoCount");
  }
}

std::int32_t CPDF::GetInDocInfo(std::int32_t key, const std::uint16_t** value) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInDocInfo");
  if (!value) return SetError(DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 232), "GetInDocInfo");
  *value = nullptr;
  if (key < 0 || key == diCustom || key > 11) return 0;
  try {
    CPDFParsedDict* info = m_ImportFile->DocInfo();
    for (CPDFParsedObj* e = info ? info->First : nullptr; e; e = e->Next) {
      if (CodeOfKey(e) != key) continue;
      CPDFParsedString* text = m_ImportFile->GetString(e, false);
      DecodeTextString(text, m_ImportText);
      if (m_ImportText.empty()) return 0;
      *value = reinterpret_cast<const std::uint16_t*>(m_ImportText.c_str());
      return static_cast<std::int32_t>(m_ImportText.size());
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetInDocInfo");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInDocInfo");
  }
}

std::int32_t CPDF::GetInDocInfoEx(std::int32_t index, std::int32_t* key, const char** keyName, const void** value,
                                  std::int32_t* unicode) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInDocInfoEx");
  if (!key || !keyName || !value || !unicode)
    return SetError(DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 232), "GetInDocInfoEx");
  *unicode = 0;
  if (index < 0) return 0;
  try {
    CPDFParsedDict* info = m_ImportFile->DocInfo();
    std::int32_t seen = 0;
    for (CPDFParsedObj* e = info ? info->First : nullptr; e; e = e->Next) {
      // Entries of other types are not counted, as in GetInDocInfoCount.
      if (m_ImportFile->GetObjType(e) != potString || seen++ != index) continue;
      const bool trapped = e->KeyLength() == 8 && std::memcmp(e->Key, "/Trapped", 8) == 0;
      if (!trapped) *key = CodeOfKey(e);
      const bool named = e->Key && e->KeyLength() > 1;
      m_ImportKey.assign(named ? e->Key + 1 : "", named ? e->KeyLength() - 1 : 0);
      *keyName = named ? m_ImportKey.c_str() : nullptr;
      DecodeTextString(m_ImportFile->GetString(e, false), m_ImportText);
      // An empty entry has no value, as in GetInDocInfo.
      if (m_ImportText.empty()) {
        *value = nullptr;
        return 0;
      }
      *value = m_ImportText.c_str();
      *unicode = 1;
      return static_cast<std::int32_t>(m_ImportText.size());
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetInDocInfoEx");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInDocInfoEx");
  }
}

std::int32_t CPDF::ImportDocInfo() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "ImportDocInfo");
  DOCDRV::CLockGuard lock(LockBlock());
  // Asked for by name, the information comes whatever the import flags say.
  try {
    return ImportDocInfoEntries();
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportDocInfo");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ImportDocInfo");
  }
}

std::int32_t CPDF::ImportDocInfoEntries() {
  CPDFParsedDict* info = m_ImportFile->DocInfo();
  CPDFDocInfo& present = Doc().DocInfo;
  std::u16string text;
  for (CPDFParsedObj* e = info ? info->First : nullptr; e; e = e->Next) {
    if (!e->Key || e->KeyLength() < 2) continue;
    // /Trapped is a name the document writes from its own setting.
    if (e->KeyLength() == 8 && std::memcmp(e->Key, "/Trapped", 8) == 0) continue;
    const std::int32_t code = CodeOfKey(e);
    const std::string name(e->Key + 1, e->KeyLength() - 1);
    // What the document has already keeps its value.
    if (code == diCustom ? present.FindEntryByName(diCustom, name.c_str()) != nullptr
                         : present.FindEntry(code) != nullptr)
      continue;
    if (m_ImportFile->GetObjType(e) != potString) {
      // A standard key needs text; a key of the file's own keeps its value.
      if (code == diCustom) m_ImportFile->KeepCustomInfoEntry(e, present);
      continue;
    }
    DecodeTextString(m_ImportFile->GetString(e, false), text);
    // An empty text would only delete the entry.
    if (text.empty()) continue;
    const auto* units = reinterpret_cast<const std::uint16_t*>(text.c_str());
    // The dates and the PDF/X entries come in as entries too: the creation
    // date of the file is the one the document is written with, the others
    // are written from the document's own state.
    const std::int32_t rc = code == diCustom ? SetDocInfoExW(diCustom, name.c_str(), units)
                                             : SetDocInfoUnicode("ImportDocInfo", code, nullptr, units);
    if (rc < 0 && DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR) return rc;
  }
  return 0;
}

} // namespace Tarvoni
