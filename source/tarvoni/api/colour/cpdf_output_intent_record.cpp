// Reading an output intent of the document back into a caller record: the
// decoded ICC profile and the intent's texts, as stored.
#include <cstring>

#include "tarvoni/api/colorspace_handles.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_output_intent.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kErrStructSize;
constexpr std::int32_t kIndexMissing = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);

// Sets the pointer of the form the text is stored in; empty text stays absent.
void TextPair(const DOCDRV::CString* text, const char*& ansi, const std::uint16_t*& wide) {
  if (!text || text->IsEmpty()) return;
  if (text->IsUnicode())
    wide = text->Units();
  else
    ansi = text->Bytes();
}

}  // namespace

std::int32_t CPDF::GetOutputIntent(std::int32_t index, TPDFOutputIntent* intent) {
  static const char kName[] = "GetOutputIntent";
  if (!intent) return SetError(EngineErr::kNullPointer, kName);
  if (intent->StructSize != sizeof(TPDFOutputIntent)) return SetError(kErrStructSize, kName);
  const CPDFOutputIntent* source = HasDocument() ? Doc().OutputIntents.At(index) : nullptr;
  if (!source) return SetError(kIndexMissing, kName);
  std::memset(intent, 0, sizeof(*intent));
  intent->StructSize = sizeof(TPDFOutputIntent);
  // An intent without any profile gives nothing but success. An imported
  // profile the engine could not read is kept as a copied stream: the
  // intent's texts are given without it.
  if (!source->DestProfile()) return 0;
  auto* profile = dynamic_cast<CICCProfStream*>(source->DestProfile());
  if (profile) {
    const std::int32_t rc = DecodedStreamBytes(*profile, intent->Buffer, intent->BufSize);
    if (rc != 0) return SetError(rc, kName);
    intent->NumComponents = profile->N;
  }
  TextPair(source->Info(), intent->Info, intent->InfoW);
  TextPair(&source->OutputCondition(), intent->OutputCondition, intent->OutputConditionW);
  TextPair(&source->OutputConditionIdentifier(), intent->OutputConditionID, intent->OutputConditionIDW);
  TextPair(source->RegistryName(), intent->RegistryName, intent->RegistryNameW);
  if (!source->Subtype().empty()) intent->SubType = source->Subtype().c_str();
  return 0;
}

}  // namespace Tarvoni
