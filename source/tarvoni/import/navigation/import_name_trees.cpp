// Name trees of import files (the catalog's /Names) and the embedded-file
// streams that the file specifications of the embedded-file tree carry.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Name trees are balanced and shallow; deeper nesting is damage or a loop.
constexpr std::size_t kMaxTreeDepth = 64;

// Writers that pad keys with zero characters mean the key without them:
// "abc" and "abc\0\0" name one entry.
void TrimTrailingZeros(DOCDRV::CString& key) {
  std::uint32_t n = key.Length();
  if (key.IsUnicode())
    while (n > 0 && key.Units()[n - 1] == 0) --n;
  else
    while (n > 0 && key.Bytes()[n - 1] == 0) --n;
  key.Truncate(n);
}

struct TTreeKey {
  const char* Key;
  std::int32_t Type;
};
constexpr TTreeKey kTreeKeys[] = {
    {"/AlternatePresentations", ntAlternatePresentations}, {"/AP", ntAP},           {"/Dests", ntDests},
    {"/EmbeddedFiles", ntEmbeddedFiles},                   {"/IDS", ntIDS},         {"/JavaScript", ntJavaScript},
    {"/Pages", ntPages},                                   {"/Renditions", ntRenditions}, {"/Templates", ntTemplates},
    {"/URLS", ntURLS},                                     {"/XFAImages", ntXFAImages}, {"/XFAResources", ntXFAResources},
};

} // namespace

CPDFEmbFile* CPDFFile::ImportEmbeddedFile(CPDFParsedObj* node) {
  // A file opened without the password of its encrypted embedded files
  // cannot decrypt them: their bytes would be written as if they were the
  // contents.
  if ((Flags() & FLAG_NO_DECRYPT) != 0) return nullptr;
  // Embedded files are streams, and streams are indirect objects.
  if (!node || node->Type() != potReference) return nullptr;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  if (DOCDRV::CBaseObject* known = GetRefObject(ref))
    return known->GetTypeCode() == DOCDRV::otEmbFile ? static_cast<CPDFEmbFile*>(known) : nullptr;
  CPDFParsedObj* value = Target(node, false);
  if (!value || value->Type() != potStream) return nullptr;
  auto* stream = static_cast<CPDFParsedDict*>(value);
  const TObjIdent ident{ref->ObjNum, ref->Gen & 0xFFFFu};
  std::vector<std::uint8_t> data;
  const std::int64_t size = GetStreamData(ident, stream, data);
  if (size == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
  // Data under a filter that no standard names are the file's all the same:
  // they are kept as stored, under the filters the file gives.
  const bool stored = size == ERR_UNSUPPORTED_FILTER;
  if (size < 0 && !stored) {
    Warn(__LINE__, "An embedded file cannot be decoded, it is not imported!", ref->ObjNum);
    return nullptr;
  }
  if (stored) ReadRawStream(ident, stream, data);
  CPDFEmbFile& file = m_Engine.Doc().Navigation.AddEmbeddedFile();
  SetRefObject(ref, &file);
  std::string created, modified;
  std::int64_t storedSize = -1;
  std::uint8_t checkSum[16];
  bool hasCheckSum = false;
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    if (KeyIs(e, "/Subtype")) {
      if (const char* mime = AsName(Target(e, false))) file.Subtype = mime + 1;
    } else if (KeyIs(e, "/Params")) {
      CPDFParsedDict* params = AsDict(Target(e, false));
      if (!params) continue;
      created = ReadAsciiText(FindKey(params->First, "/CreationDate", 13));
      modified = ReadAsciiText(FindKey(params->First, "/ModDate", 8));
      if (!stored) continue;
      // What the file says of data that cannot be decoded here.
      CPDFParsedObj* n = Target(FindKey(params->First, "/Size", 5), false);
      if (n && n->Type() == potInteger && static_cast<CPDFParsedInt*>(n)->Value >= 0)
        storedSize = static_cast<CPDFParsedInt*>(n)->Value;
      CPDFParsedString* sum = GetString(FindKey(params->First, "/CheckSum", 9), false);
      if (sum && sum->Data && sum->Length == sizeof checkSum) {
        std::memcpy(checkSum, sum->Data, sizeof checkSum);
        hasCheckSum = true;
      }
    } else if (KeyIs(e, "/Filter") || KeyIs(e, "/DecodeParms")) {
      // Decoded data are stored anew under the writer's filter.
      if (stored) AddExtraEntry(e, file);
    } else if (!KeyIs(e, "/Type") && !KeyIs(e, "/Length") && !KeyIs(e, "/DL") && !KeyIs(e, "/F") &&
               !KeyIs(e, "/FFilter") && !KeyIs(e, "/DP") && !KeyIs(e, "/FDecodeParms")) {
      // The length and the decoded length are the writer's; the data are
      // read into the document, not left in an external file.
      AddExtraEntry(e, file);
    }
  }
  // A file without MIME type keeps none: a conversion derives one from
  // the file name. Decoded data are stored anew: their length, size and
  // checksum are the writer's.
  if (stored) file.SetStoredData(std::move(data), storedSize, hasCheckSum ? checkSum : nullptr);
  else file.SetData(std::move(data), true);
  // Past the document's budget the data leave memory: stored bytes are read
  // again from this file, data compressed anew go to the spill file.
  MoveOutStreamData(file, stored ? stream : nullptr);
  file.SetDates(created, modified);
  return &file;
}

void CPDFFile::WalkNameTree(CPDFParsedObj* root,
                            const std::function<void(const DOCDRV::CString&, CPDFParsedObj*)>& visit,
                            bool quiet) {
  struct TFrame {
    CPDFParsedObj* Node;
    std::size_t Depth;
  };
  std::vector<TFrame> stack{{root, 0}};
  std::unordered_set<const CPDFParsedObj*> seen;
  while (!stack.empty()) {
    const TFrame frame = stack.back();
    stack.pop_back();
    CPDFParsedDict* node = AsDict(Target(frame.Node, false));
    if (!node) continue;
    if (!seen.insert(node).second) {
      if (!quiet) WarnStreamImport(__LINE__, "A name tree refers to a node twice (a loop), it is skipped!", -1);
      continue;
    }
    if (CPDFParsedArray* kids = AsArray(Target(FindKey(node->First, "/Kids", 5), false))) {
      if (frame.Depth >= kMaxTreeDepth) {
        if (!quiet) WarnStreamImport(__LINE__, "A name tree is nested too deeply, a branch is skipped!", -1);
        continue;
      }
      // Pushed in reverse: the kids are read in their order.
      std::vector<CPDFParsedObj*> list;
      for (CPDFParsedObj* k = kids->First; k; k = k->Next) list.push_back(k);
      for (auto k = list.rbegin(); k != list.rend(); ++k) stack.push_back({*k, frame.Depth + 1});
    }
    CPDFParsedArray* names = AsArray(Target(FindKey(node->First, "/Names", 6), false));
    for (CPDFParsedObj* k = names ? names->First : nullptr; k; k = k->Next ? k->Next->Next : nullptr) {
      if (!k->Next) {
        if (!quiet) WarnStreamImport(__LINE__, "Missing object in name tree!", -1);
        break;
      }
      DOCDRV::CString key;
      if (!ReadText(k, key)) continue;
      TrimTrailingZeros(key);
      visit(key, k->Next);
    }
  }
}

void CPDFFile::ImportNameTree(CPDFParsedObj* root, std::int32_t treeType, const std::string& keyName) {
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  CPDFNameTree* tree = nullptr;
  std::int32_t dropped = 0;
  const std::uint32_t destsLeftOut = m_DestsLeftOut;
  WalkNameTree(root, [&](const DOCDRV::CString& key, CPDFParsedObj* valueNode) {
    if (!tree) tree = &nav.NameTrees.Get(treeType, keyName);
    // What the document has under a name keeps it.
    if (tree->IndexOf(key) >= 0) return;
    DOCDRV::CBaseObject* value = nullptr;
    switch (treeType) {
      case ntDests: value = ImportDestOrAction(valueNode); break;
      // A document script is a JavaScript action: ifJavaScript takes the
      // tree, ifJSActions the scripts in it, as for every other action.
      case ntJavaScript: value = ImportAction(valueNode, 0); break;
      case ntEmbeddedFiles: value = ImportFileSpec(valueNode); break;
      case ntPages: {
        // A page of this file names the document page it went to.
        const std::int32_t docPage = DocPageOf(Target(valueNode, false));
        value = docPage >= 0 ? m_Engine.PageAt(docPage) : nullptr;
        break;
      }
      case ntTemplates: value = ImportTemplatePage(valueNode); break;
      default:
        if (valueNode->Type() == potReference)
          value = ImportReferenced(static_cast<CPDFParsedRef*>(valueNode), DOCDRV::otUnknownObj, 0);
        else if (IsDictLike(valueNode->Type()) || valueNode->Type() == potArray)
          value = ImportPassThrough(valueNode, nullptr);
        else if (valueNode->Type() != potNull) {
          // A number, string or name given in place is a value as well.
          value = CopyDirectValue(valueNode, DOCDRV::otUnknownObj, 0);
          value->SetUsed();
        }
        break;
    }
    if (!value) {
      ++dropped;
      return;
    }
    CPDFNameTree::TEntry& entry = tree->Append(value);
    if (key.IsUnicode()) tree->SetKeyW(entry, key.Units(), key.Length());
    else tree->SetKey(entry, key.Bytes(), key.Length(), key.Class());
  });
  // Entries dropped for a page left out, and those of the other trees, are
  // noted in the log: the caller should learn that names of the file did
  // not come along. A destination value that is no destination at all is
  // dropped quietly.
  if (treeType == ntDests) {
    if (m_DestsLeftOut != destsLeftOut)
      WarnOnce(0x2, __LINE__, "A named destination leads to a page that was not imported, it is dropped!", -1);
  } else if (dropped > 0)
    WarnStreamImport(__LINE__, "Name tree entries that cannot be imported are dropped!", -1);
  if (tree && tree->Count() == 0) nav.NameTrees.Delete(tree);
}

void CPDFFile::ImportNameTrees() {
  CPDFParsedDict* names = m_Names;
  if (!names) return;
  for (CPDFParsedObj* e = names->First; e; e = e->Next) {
    if (!e->Key || e->KeyLength() < 2 || KeyIs(e, "/IDTree")) continue;
    std::int32_t type = ntCustom;
    for (const TTreeKey& k : kTreeKeys)
      if (KeyIs(e, k.Key)) type = k.Type;
    // The named destinations came with the destination table.
    if (type == ntDests && m_NamedDestsImported) continue;
    // A tree the format does not list is kept under its own key.
    if (type == ntCustom) {
      ImportNameTree(e, ntCustom, std::string(e->Key + 1, e->KeyLength() - 1));
      continue;
    }
    // Named pages and page templates are the pages that forms spawn; the
    // appearance and XFA trees serve the form too.
    const bool ofForm = type == ntPages || type == ntTemplates || type == ntAP || type == ntXFAImages ||
                        type == ntXFAResources;
    if (ofForm && !(ImportFlags & ifFormFields)) continue;
    if (type == ntTemplates) {
      if (m_TemplatesImported) continue;
      m_TemplatesImported = true;
    }
    // A document script is a JavaScript action: without ifJSActions there
    // is nothing to put in the tree.
    if (type == ntJavaScript && (ImportFlags & (ifJavaScript | ifJSActions)) != (ifJavaScript | ifJSActions)) continue;
    if (type == ntEmbeddedFiles && !(ImportFlags & ifEmbeddedFiles)) continue;
    ImportNameTree(e, type);
  }
}

} // namespace Tarvoni
