#pragma once
// Forms Data Format input: an FDF file read with the importer and merged
// into the document: the values, flags, options, actions and appearances
// of the form's fields it names (FDF never creates fields: entries are
// matched with the form's fields by partial name), signature values, and
// annotations for the document's pages.

#include <cstdint>
#include <string>

#include "foundation/drv_string.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

class CPDFAcroForm;
class CPDFBaseField;
class CPDFCheckBox;

class CFDFFile : public CPDFFile {
 public:
  explicit CFDFFile(CPDF& engine);

  // Reads header, cross-reference data (or scans a file without), trailer
  // and the /FDF dictionary of a buffer that outlives the reader. 0 or a
  // reader error code.
  std::int32_t Open(const std::uint8_t* data, std::uint64_t size, const char* password);
  // Merges the FDF dictionary into the document: /Fields into the form,
  // /Annots onto the pages they name, /ID and /Encoding kept; 0 or an
  // error code. Entries naming no field are logged and skipped.
  std::int32_t ImportData(CPDFAcroForm& form);

  // /UF or /F of the FDF dictionary: the document the data belongs to.
  const DOCDRV::CString& FileName() const { return m_FileName; }
  std::int32_t FieldsImported() const { return m_Imported; }
  std::int32_t AnnotsImported() const { return m_AnnotsImported; }
  // /Encoding of the FDF dictionary, without "/"; empty when absent.
  const std::string& Encoding() const { return m_Encoding; }
  // The two file identifiers of /ID.
  const DOCDRV::CString& FileID(int which) const { return m_FileID[which ? 1 : 0]; }

 private:
  void ImportField(CPDFAcroForm& form, CPDFParsedObj* node, CPDFBaseField* parent, int depth);
  void ImportValue(CPDFAcroForm& form, CPDFBaseField& field, CPDFParsedObj* value);
  // Radio groups and parents of same-named check boxes: the button whose
  // on-state name (or export value) the value names is checked.
  void ImportGroupValue(CPDFBaseField& group, CPDFParsedObj* value);
  // The index of an export value of a radio group (its own list, or the
  // /Opt it was imported with), or -1.
  std::int32_t ExportValueIndex(const CPDFCheckBox& group, const DOCDRV::CString& text);
  void ImportOptions(CPDFAcroForm& form, CPDFBaseField& field, CPDFParsedObj* value);
  // The annotations of /Annots onto the document pages their /Page names.
  void ImportAnnots(CPDFParsedObj* node);
  void ImportFileID(CPDFParsedObj* node);
  // /Encoding: strings without a byte order mark are read in it.
  void SetEncoding(const std::string& name);
  // A warning of the FDF reader in the document's error log.
  void Warn(int line, const char* message);
  // A string object as field text; false for other objects.
  bool ReadFieldText(CPDFParsedObj* node, DOCDRV::CString& out);

  CPDFParsedDict* m_FDF = nullptr;
  DOCDRV::CString m_FileName;
  std::string m_Encoding;
  DOCDRV::CString m_FileID[2];
  std::int32_t m_Imported = 0;
  std::int32_t m_AnnotsImported = 0;
};

} // namespace Tarvoni
