// The named destinations of an import file as the reader resolves them for
// the importer (links and outline items that name their target), looked up
// on a reader of its own so that the engine's import file stays untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/drv_string.h"
#include "foundation/drv_unicode.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"

namespace file_named_dests {

struct TFound {
  bool Found = false;
  std::u16string Key;  // the name as the file holds it
  Tarvoni::CPDFFile::TFileDest Dest;
};

class CNamedDestReader {
 public:
  bool OpenFile(const std::string& path) {
    m_File = std::make_unique<Tarvoni::CPDFFile>(m_Engine);
    return m_File->OpenFile(path.c_str()) == 0;
  }
  bool OpenBytes(const std::string& bytes) {
    m_Bytes = bytes;
    m_File = std::make_unique<Tarvoni::CPDFFile>(m_Engine);
    return m_File->OpenBuffer(reinterpret_cast<const std::uint8_t*>(m_Bytes.data()), m_Bytes.size(), 0, nullptr, 0, 0) == 0;
  }
  std::int32_t Count() { return m_File->FileNamedDestCount(); }
  TFound Find(const std::u16string& name) {
    DOCDRV::CString key;
    key.SetUnicode(reinterpret_cast<const std::uint16_t*>(name.data()), static_cast<std::uint32_t>(name.size()));
    return Lookup(key);
  }
  // A name given as UTF-8 text.
  TFound FindUtf8(const std::string& name) {
    DOCDRV::CUnicodeBuffers buffers;
    const DOCDRV::TUnicodeSlot* wide =
        buffers.UTF8ToUTF16(name.data(), static_cast<std::uint32_t>(name.size()), nullptr);
    if (!wide) return TFound{};
    DOCDRV::CString key;
    key.SetUnicode(wide->Units(), wide->Length);
    return Lookup(key);
  }
  // An 8-bit name, read as Windows ANSI.
  TFound FindAnsi(const std::string& name) {
    DOCDRV::CString key;
    key.SetValue(name.data(), static_cast<std::uint32_t>(name.size()), DOCDRV::CString::kWinAnsi);
    return Lookup(key);
  }

 private:
  TFound Lookup(const DOCDRV::CString& key) {
    TFound out;
    DOCDRV::CString* found = m_File->FindFileNamedDest(key, out.Dest);
    if (!found) return out;
    out.Found = true;
    const char* ansi = nullptr;
    const std::uint16_t* wide = nullptr;
    const std::uint32_t n = found->GetBuffer(ansi, wide);
    for (std::uint32_t i = 0; i < n; ++i)
      out.Key += wide ? static_cast<char16_t>(wide[i]) : static_cast<char16_t>(static_cast<unsigned char>(ansi[i]));
    return out;
  }

  Tarvoni::CPDF m_Engine;
  std::unique_ptr<Tarvoni::CPDFFile> m_File;
  std::string m_Bytes;
};

} // namespace file_named_dests
