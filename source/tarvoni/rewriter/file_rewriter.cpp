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

} // namespace

std::int32_t RewriteFilePages(CPDF& engine, const std::vector<std::uint8_t>& source, std::uint8_t options,
                              std::vector<std::uint8_t>& out, std::vector<TPageRewrite>& pages) {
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
  std::string update;
  std::vector<std::pair<TRef, std::uint64_t>> offsets;
  out = source;
  if (out.empty() || (out.back() != '\n' && out.back() != '\r')) out.push_back('\n');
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
      for (const std::string& s : content.Streams) all += s;
      result.NewSize = all.size();
      // The new content is compressed with the engine's default setting.
      std::vector<std::uint8_t> packed(DOCDRV::FlateCompressEstimate(static_cast<std::uint32_t>(all.size())));
      const std::int32_t n =
          all.empty() ? 0
                      : DOCDRV::FlateCompressInto(reinterpret_cast<const std::uint8_t*>(all.data()),
                                                  static_cast<std::uint32_t>(all.size()), 1, packed.data(),
                                                  static_cast<std::uint32_t>(packed.size()));
      if (n < 0) return n;
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Content that did not compress into the estimate is written plain.
        const bool packedBody = i == 0 && n > 0, plainBody = i == 0 && n == 0;
        offsets.push_back({list[i], out.size()});
        Append(out, std::to_string(list[i].Num) + " " + std::to_string(list[i].Gen) + " obj\n<</Length " +
                        std::to_string(packedBody ? static_cast<std::size_t>(n) : (plainBody ? all.size() : 0)) +
                        (packedBody ? "/Filter/FlateDecode" : "") + ">>\nstream\n");
        if (packedBody) out.insert(out.end(), packed.begin(), packed.begin() + n);
        if (plainBody) Append(out, all);
        Append(out, "\nendstream\nendobj\n");
        if (list[i].Num > maxObj) maxObj = list[i].Num;
      }
    }
    pages.push_back(result);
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
