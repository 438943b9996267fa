// Type 1 programs of the font folders: their clear text gives the names,
// the style and the lengths of the two parts the font object needs later.
#include <memory>
#include <new>

#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

void CHostFontList::ReadType1File(const std::string& path, std::uint32_t fileSize) {
  DRV_FONT::CType1 reader;
  DRV_FONT::TType1Names names;
  try {
    if (reader.LoadFromFile(path.c_str()) != 0 || reader.ReadFontNames(names) != 0) return;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  m_Current = std::make_unique<CHostFont>();
  CHostFont& record = *m_Current;
  record.BaseType = fbtType1;
  record.FileType = 4;
  record.DataOffset = 0;
  record.FileSize = fileSize;
  record.FilePath = path;
  for (const std::string& name : names.FamilyNames) record.FamilyNames.AddName(DRV_FONT::CFontString::FromAnsi(name.c_str()));
  for (const std::string& name : names.FullNames) record.FullNames.AddName(DRV_FONT::CFontString::FromAnsi(name.c_str()));
  record.PostScriptName = DRV_FONT::CFontString::FromAnsi(names.PostScriptName.c_str());
  record.PostScriptNameA = names.PostScriptName;
  record.FixedPitch = names.FixedPitch ? 1 : 0;
  record.Style = names.Style;
  record.Embedding = names.Length1;
  record.Length2 = names.Length2;
  FileCurrent();
}

} // namespace Tarvoni
