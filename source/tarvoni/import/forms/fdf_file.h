#pragma once
// Forms Data Format input: an FDF file read with the PDF reader and merged
// into the fields of the form it names. FDF never creates fields: entries
// are matched with the form's fields by partial name.

#include <cstdint>
#include <string>

#include "foundation/drv_string.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace Tarvoni {

class CPDFAcroForm;
class CPDFBaseField;

class CFDFFile : public CPDFFileParser {
 public:
  explicit CFDFFile(DOCDRV::CErrLog* errLog) : CPDFFileParser(errLog) {}

  // Reads header, cross-reference data (or scans a file without), trailer
  // and the /FDF dictionary of a buffer that outlives the reader. 0 or a
  // reader error code.
  std::int32_t Open(const std::uint8_t* data, std::uint64_t size, const char* password);
  // Merges the field entries into the form; 0 or an error code. Entries
  // naming no field are logged and skipped.
  std::int32_t ImportData(CPDFAcroForm& form);

  // /UF or /F of the FDF dictionary: the document the data belongs to.
  const DOCDRV::CString& FileName() const { return m_FileName; }
  std::int32_t FieldsImported() const { return m_Imported; }

 private:
  void ImportField(CPDFAcroForm& form, CPDFParsedObj* node, CPDFBaseField* parent, int depth);
  void ImportValue(CPDFAcroForm& form, CPDFBaseField& field, CPDFParsedObj* value);
  // Radio groups and parents of same-named check boxes: the button whose
  // on-state name (or export value) the value names is checked.
  void ImportGroupValue(CPDFBaseField& group, CPDFParsedObj* value);
  void ImportOptions(CPDFAcroForm& form, CPDFBaseField& field, CPDFParsedObj* value);
  // A string object as field text; false for other objects.
  bool ReadText(CPDFParsedObj* node, DOCDRV::CString& out);

  CPDFParsedDict* m_FDF = nullptr;
  DOCDRV::CString m_FileName;
  std::int32_t m_Imported = 0;
};

} // namespace Tarvoni
