#include "tarvoni/rewriter/file_rewriter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "foundation/drv_flate_compress.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/reader/pdf_reader_errors.h"
#include "tarvoni/rewriter/content_rewriter.h"
#include "tarvoni/rewriter/content_writer.h"

namespace Tarvoni {

namespace {

struct TRef {
  std::uint32_t Num;
  std::uint32_t Gen;
};

// The content stream references of a page; false when one is not an
// indirect object of its own.
bool ContentRefs(CPDFFile& file, CPDFParsedObj* contents, std::vector<TRef>& refs) {
  if (!contents) return true;
  if (contents->Type() == potReference) {
    CPDFParsedObj* target = nullptr;
    try {
      target = file.GetArray(contents, false);
    } catch (const DOCDRV::CDrvException&) {
      return false;
    }
    if (!target) {
      const auto* ref = static_cast<CPDFParsedRef*>(contents);
      if (ref->Gen & 0x40000000u) return false;
      refs.push_back({ref->ObjNum, ref->Gen});
      return true;
    }
    contents = target;
  }
  if (contents->Type() != potArray) return false;
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(contents)->First; e; e = e->Next) {
    if (e->Type() != potReference) return false;
    const auto* ref = static_cast<CPDFParsedRef*>(e);
    if (ref->Gen & 0x40000000u) return false;
    refs.push_back({ref->ObjNum, ref->Gen});
  }
  return true;
}

std::uint64_t LastStartXref(const std::vector<std::uint8_t>& data) {
  const char kKey[] = "startxref";
  const std::size_t n = sizeof(kKey) - 1;
  if (data.size() < n) return 0;
  for (std::size_t i = data.size() - n + 1; i-- > 0;) {
    if (std::memcmp(data.data() + i, kKey, n) != 0) continue;
    std::size_t p = i + n;
    while (p < data.size() && data[p] <= 32) ++p;
    std::uint64_t v = 0;
    while (p < data.size() && data[p] >= '0' && data[p] <= '9') v = v * 10 + (data[p++] - '0');
    return v;
  }
  return 0;
}

void Append(std::vector<std::uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// A parsed value written back as PDF syntax (strings in hexadecimal).
void WriteValue(std::string& out, CPDFParsedObj* node, int depth) {
  if (depth > 64) {
    out += "null";
    return;
  }
  switch (node->Type()) {
    case potBool: out += static_cast<CPDFParsedBool*>(node)->Value ? "true" : "false"; break;
    case potInteger: out += std::to_string(static_cast<CPDFParsedInt*>(node)->Written); break;
    case potReal: AppendNumber(out, static_cast<CPDFParsedReal*>(node)->Value, 6); break;
    case potName: AppendName(out, static_cast<CPDFParsedName*>(node)->Text); break;
    case potString: {
      static const char kHex[] = "0123456789ABCDEF";
      const auto* str = static_cast<CPDFParsedString*>(node);
      out += '<';
      for (std::uint32_t i = 0; i < str->Length && str->Data; ++i) out += kHex[str->Data[i] >> 4], out += kHex[str->Data[i] & 15];
      out += '>';
      break;
    }
    case potReference: {
      const auto* ref = static_cast<CPDFParsedRef*>(node);
      out += std::to_string(ref->ObjNum) + " " + std::to_string(ref->Gen & 0xFFFF) + " R";
      break;
    }
    // Runs of numbers inside an array are read packed: their numbers are
    // elements of the array around them.
    case potIntArray: {
      const auto* a = static_cast<CPDFParsedIntArray*>(node);
      for (std::uint32_t i = 0; i < a->Count; ++i) out += (i ? " " : "") + std::to_string(a->Data[i]);
      break;
    }
    case potRealArray: {
      const auto* a = static_cast<CPDFParsedRealArray*>(node);
      for (std::uint32_t i = 0; i < a->Count; ++i) {
        if (i) out += ' ';
        AppendNumber(out, a->Data[i], 6);
      }
      break;
    }
    case potArray:
      out += '[';
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(node)->First; e; e = e->Next) {
        if (e != static_cast<CPDFParsedArray*>(node)->First) out += ' ';
        WriteValue(out, e, depth + 1);
      }
      out += ']';
      break;
    default:
      if (IsDictLike(node->Type())) {
        out += "<<";
        for (CPDFParsedObj* e = static_cast<CPDFParsedDict*>(node)->First; e; e = e->Next) {
          if (!e->Key) continue;
          AppendName(out, std::string(e->Key, e->KeyLength()).c_str());
          out += ' ';
          WriteValue(out, e, depth + 1);
        }
        out += ">>";
      } else {
        out += "null";
      }
      break;
  }
}

// The form XObjects listed in a resource dictionary, by their stream.
void ListForms(CPDFFile& file, CPDFParsedObj* resources, std::map<const void*, TRef>& forms) {
  CPDFParsedDict* dict = nullptr;
  CPDFParsedDict* list = nullptr;
  try {
    dict = file.GetDictObject(resources, false);
    list = dict ? file.GetDictObject(CPDFFileParser::FindKeyStr(dict->First, "/XObject"), false) : nullptr;
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    return;
  }
  for (CPDFParsedObj* e = list ? list->First : nullptr; e; e = e->Next) {
    if (e->Type() != potReference) continue;
    CPDFParsedDict* stream = nullptr;
    try {
      stream = file.GetDictObject(e, false);
    } catch (const DOCDRV::CDrvException& ex) {
      if (IsFatalError(ex.Code())) throw;
    }
    if (!stream || stream->Type() != potStream) continue;
    const auto* ref = static_cast<CPDFParsedRef*>(e);
    forms.emplace(stream, TRef{ref->ObjNum, ref->Gen & 0xFFFF});
  }
}

} // namespace

std::int32_t RewriteFilePages(CPDF& engine, const std::vector<std::uint8_t>& source, std::uint8_t options,
                              std::vector<std::uint8_t>& out, std::vector<TPageRewrite>& pages,
                              std::int32_t* formCount) {
  std::int32_t formsRewritten = 0;
  struct TCount {
    std::int32_t* Target;
    std::int32_t& Value;
    ~TCount() {
      if (Target) *Target = Value;
    }
  } countOut{formCount, formsRewritten};
  CPDFFile file(engine);
  std::int32_t rc = file.OpenBuffer(source.data(), source.size(), ptOpen, nullptr, 0, 0);
  if (rc < 0) return rc;
  if (file.IsEncrypted()) return ERR_UNKNOWN;
  const std::int32_t count = file.ImportPageCount();
  if (count < 0) return count;
  // Content streams drawn by more than one page stay as they are.
  std::vector<std::vector<TRef>> refs(static_cast<std::size_t>(count));
  std::vector<bool> usable(static_cast<std::size_t>(count), false);
  std::map<std::uint32_t, int> uses;
  for (std::int32_t p = 1; p <= count; ++p) {
    TImportPage* page = file.FindPage(p);
    if (!page || !page->Dict) continue;
    auto& list = refs[static_cast<std::size_t>(p - 1)];
    usable[static_cast<std::size_t>(p - 1)] =
        ContentRefs(file, CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents"), list) && !list.empty();
    for (const TRef& r : list) ++uses[r.Num];
  }
  std::uint32_t maxObj = 0;
  std::vector<std::pair<TRef, std::uint64_t>> offsets;
  out = source;
  if (out.empty() || (out.back() != '\n' && out.back() != '\r')) out.push_back('\n');
  // Writes a stream object of the update: entries (dictionary text without
  // the stream keys) and the content, Flate-compressed with the engine's
  // default setting (written plain when it does not compress into the estimate).
  auto writeStream = [&](const TRef& ref, const std::string& entries, const std::string& body) -> std::int32_t {
    std::vector<std::uint8_t> packed(DOCDRV::FlateCompressEstimate(static_cast<std::uint32_t>(body.size())));
    const std::int32_t n = body.empty() ? 0
                                        : DOCDRV::FlateCompressInto(reinterpret_cast<const std::uint8_t*>(body.data()),
                                                                    static_cast<std::uint32_t>(body.size()), 1,
                                                                    packed.data(), static_cast<std::uint32_t>(packed.size()));
    if (n < 0) return n;
    offsets.push_back({ref, out.size()});
    Append(out, std::to_string(ref.Num) + " " + std::to_string(ref.Gen) + " obj\n<<" + entries + "/Length " +
                    std::to_string(n > 0 ? static_cast<std::size_t>(n) : body.size()) +
                    (n > 0 ? "/Filter/FlateDecode" : "") + ">>\nstream\n");
    if (n > 0) out.insert(out.end(), packed.begin(), packed.begin() + n);
    else Append(out, body);
    Append(out, "\nendstream\nendobj\n");
    if (ref.Num > maxObj) maxObj = ref.Num;
    return 0;
  };
  // Forms drawn by rewritten content, rewritten once each afterwards.
  struct TPendingForm {
    TNestedContent Form;
    std::shared_ptr<IContentResources> CallerResources;
    CPDFParsedObj* CallerResourceNode;
    int Depth;
  };
  std::vector<TPendingForm> queue;
  std::map<const void*, TRef> known;
  for (std::int32_t p = 1; p <= count; ++p) {
    TPageRewrite result;
    result.Page = p;
    const auto& list = refs[static_cast<std::size_t>(p - 1)];
    bool shared = false;
    for (const TRef& r : list) shared = shared || uses[r.Num] > 1;
    if (!usable[static_cast<std::size_t>(p - 1)] || shared) {
      result.Result = kPageKept;
      pages.push_back(result);
      continue;
    }
    TImportPage* page = file.FindPage(p);
    TContentPieces pieces;
    CImportedResources::ReadContents(file, CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents"), pieces);
    for (const auto& piece : pieces) result.SourceSize += piece.size();
    auto resources = std::make_shared<CImportedResources>(file, file.Fonts(), page->Resources);
    TRewrittenContent content;
    result.Result = RewriteContent(&engine.ErrLog(), resources, std::move(pieces), options, content);
    result.Repaired = content.Repaired;
    if (result.Result == 0) {
      std::string all;
      for (const std::string& text : content.Streams) all += text;
      result.NewSize = all.size();
      for (std::size_t i = 0; i < list.size(); ++i) {
        rc = writeStream(list[i], "", i == 0 ? all : std::string());
        if (rc < 0) return rc;
      }
      ListForms(file, page->Resources, known);
      for (TNestedContent& form : content.Forms)
        queue.push_back({std::move(form), resources, page->Resources, 1});
    }
    pages.push_back(result);
  }
  std::map<const void*, bool> done;
  while (!queue.empty() && done.size() < 10000) {
    TPendingForm pending = std::move(queue.back());
    queue.pop_back();
    const void* identity = pending.Form.Identity;
    auto ref = known.find(identity);
    if (!identity || ref == known.end() || done.count(identity)) continue;
    done[identity] = true;
    const auto* stream = static_cast<const CPDFParsedDict*>(identity);
    CPDFParsedObj* ownNode = CPDFFileParser::FindKeyStr(stream->First, "/Resources");
    auto resources = pending.Form.Resources ? pending.Form.Resources : pending.CallerResources;
    CPDFParsedObj* resourceNode = ownNode ? ownNode : pending.CallerResourceNode;
    TRewrittenContent content;
    if (RewriteContent(&engine.ErrLog(), resources, std::move(pending.Form.Pieces), options, content, nullptr, 0,
                       TContentStart::InheritedState) != 0)
      continue;
    std::string all, entries;
    for (const std::string& text : content.Streams) all += text;
    for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
      if (!e->Key) continue;
      const std::string key(e->Key, e->KeyLength());
      if (key == "/Length" || key == "/Filter" || key == "/DecodeParms" || key == "/DL") continue;
      AppendName(entries, key.c_str());
      entries += ' ';
      WriteValue(entries, e, 0);
    }
    rc = writeStream(ref->second, entries, all);
    if (rc < 0) return rc;
    ++formsRewritten;
    if (pending.Depth >= 32) continue;
    ListForms(file, resourceNode, known);
    for (TNestedContent& form : content.Forms)
      queue.push_back({std::move(form), resources, resourceNode, pending.Depth + 1});
  }
  if (offsets.empty()) return 0;
  // The update: a cross-reference section with one subsection per object.
  std::int64_t size = 0;
  if (CPDFParsedObj* s = file.FindTrailerKey("/Size", 5)) {
    if (s->Type() == potInteger) size = static_cast<CPDFParsedInt*>(s)->Value;
  }
  if (size < static_cast<std::int64_t>(maxObj) + 1) size = static_cast<std::int64_t>(maxObj) + 1;
  CPDFParsedObj* root = file.FindTrailerKey("/Root", 5);
  if (!root || root->Type() != potReference) return ERR_UNKNOWN;
  const auto* rootRef = static_cast<CPDFParsedRef*>(root);
  const std::uint64_t xref = out.size();
  std::string text = "xref\n";
  char line[64];
  for (const auto& o : offsets) {
    std::snprintf(line, sizeof(line), "%u 1\n%010llu %05u n \n", o.first.Num, static_cast<unsigned long long>(o.second),
                  o.first.Gen);
    text += line;
  }
  text += "trailer\n<</Size " + std::to_string(size) + "/Root " + std::to_string(rootRef->ObjNum) + " " +
          std::to_string(rootRef->Gen & 0xFFFF) + " R/Prev " + std::to_string(LastStartXref(source)) +
          ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  Append(out, text);
  return 0;
}

} // namespace Tarvoni
