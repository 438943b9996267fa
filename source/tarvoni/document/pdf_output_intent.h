#pragma once

#include <cstdint>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

class IObjectWriter;

// An output intent: the printing condition a document is prepared for, with
// the ICC profile of that condition.
class CPDFOutputIntent : public DOCDRV::CBaseObject {
 public:
  CPDFOutputIntent();
  ~CPDFOutputIntent() override;
  CPDFOutputIntent(const CPDFOutputIntent&) = delete;
  CPDFOutputIntent& operator=(const CPDFOutputIntent&) = delete;

  // The profile stream belongs to the document's object list; the intent
  // is one of the holders its use count counts.
  void SetDestProfile(DOCDRV::CBaseObject* profile) noexcept { m_DestProfile = profile; }
  DOCDRV::CBaseObject* DestProfile() const noexcept { return m_DestProfile; }
  // Empty or null text removes Info and RegistryName; OutputCondition and
  // OutputConditionIdentifier are always present (possibly empty).
  void SetInfo(const char* text);
  void SetOutputCondition(const char* text);
  void SetOutputConditionIdentifier(const char* text);
  void SetRegistryName(const char* text);
  // The subtype name with or without its leading "/"; empty clears it.
  void SetSubtype(const char* name);

  // Null when absent.
  // The texts to fill in place (an imported intent's strings as read);
  // Info and RegistryName are made on first use.
  DOCDRV::CString& InfoText();
  DOCDRV::CString& RegistryNameText();
  DOCDRV::CString& OutputConditionText() noexcept { return m_OutputCondition; }
  DOCDRV::CString& OutputConditionIdentifierText() noexcept { return m_OutputConditionIdentifier; }
  const DOCDRV::CString* Info() const noexcept { return m_Info; }
  const DOCDRV::CString* RegistryName() const noexcept { return m_RegistryName; }
  const DOCDRV::CString& OutputCondition() const noexcept { return m_OutputCondition; }
  const DOCDRV::CString& OutputConditionIdentifier() const noexcept { return m_OutputConditionIdentifier; }
  // Without its slash; empty when not set.
  const std::string& Subtype() const noexcept { return m_Subtype; }

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  DOCDRV::CBaseObject* m_DestProfile = nullptr;
  DOCDRV::CString* m_Info = nullptr;
  DOCDRV::CString m_OutputCondition;
  DOCDRV::CString m_OutputConditionIdentifier;
  DOCDRV::CString* m_RegistryName = nullptr;
  std::string m_Subtype;  // without the leading "/"
};

} // namespace Tarvoni
