// Navigation nodes (/PresSteps) of imported pages as engine nodes, linked
// through /Next and /Prev, with their actions.
#include <memory>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_pres_steps.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
// Presentations longer than this are damage; the rest is left out.
constexpr int kMaxNavNodeDepth = 256;
} // namespace

CPDFPresSteps* CPDFFile::ImportNavNode(CPDFParsedObj* node, int depth) {
  CPDFParsedRef* ref = node && node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  // A node reached again (the /Prev of its /Next) is the one imported.
  if (ref)
    if (auto* known = dynamic_cast<CPDFPresSteps*>(GetRefObject(ref))) return known;
  if (depth > kMaxNavNodeDepth) {
    Warn(__LINE__, "Navigation nodes are nested too deeply, the rest is left out!", ref ? ref->ObjNum : -1);
    return nullptr;
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return nullptr;
  auto* steps = static_cast<CPDFPresSteps*>(m_Engine.AdoptObject(new CPDFPresSteps()));
  if (ref) SetRefObject(ref, steps);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/Dur") && IsNumber(v)) steps->Duration = static_cast<float>(AsNumber(v));
    else if (KeyIs(e, "/NA")) steps->NextAction = ImportAction(e, 0);
    else if (KeyIs(e, "/PA")) steps->PrevAction = ImportAction(e, 0);
    else if (KeyIs(e, "/Next")) steps->Next = ImportNavNode(e, depth + 1);
    else if (KeyIs(e, "/Prev")) steps->Prev = ImportNavNode(e, depth + 1);
    else AddExtraEntry(e, *steps);
  }
  return steps;
}

} // namespace Tarvoni
