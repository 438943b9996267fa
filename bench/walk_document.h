#pragma once
// Loads a PDF whole through the reader: opens it, parses every object and
// decodes every stream, handing each to a visitor. Used to time the reader
// and to compare what it decodes with other tools.
#include <cstdint>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace walk_document {

// What the visitor sees of an object: its number, the parsed object (null
// when it could not be parsed, err then holds the code) and for streams the
// decoded size (or a negative code) and bytes.
struct TVisit {
  std::uint32_t Number = 0;
  Tarvoni::CPDFParsedObj* Object = nullptr;
  std::int32_t Error = 0;
  bool IsStream = false;
  std::int64_t Decoded = 0;
  const std::vector<std::uint8_t>* Data = nullptr;
};

struct TWalk {
  std::int32_t OpenResult = 0;  // negative: the file did not open
  std::uint32_t Pages = 0;
  bool Repaired = false;
  std::int32_t LogCount = 0;
  std::size_t Objects = 0, Streams = 0, Bytes = 0;
};

template <typename Visitor>
TWalk Walk(const char* path, Visitor visit) {
  TWalk walk;
  DOCDRV::CErrLog log;
  Tarvoni::CPDFFileParser parser(&log);
  walk.OpenResult = parser.OpenFile(path);
  if (walk.OpenResult < 0) return walk;
  walk.Pages = parser.PageCount();
  walk.Repaired = parser.InRepairMode();
  std::vector<std::uint8_t> data;
  for (std::uint32_t i = 1; i < parser.EntryCount(); ++i) {
    const std::uint32_t kind = parser.Entries()[i].KindDetail & Tarvoni::XREF_KIND_MASK;
    if (kind != Tarvoni::XREF_IN_USE && kind != Tarvoni::XREF_COMPRESSED) continue;
    if (kind == Tarvoni::XREF_IN_USE && parser.Entries()[i].Offset == 0) continue;
    TVisit v;
    v.Number = i;
    v.Object = parser.GetObject(i, &v.Error);
    ++walk.Objects;
    if (v.Object != nullptr &&
        (v.Object->Type() == Tarvoni::potStream || v.Object->Type() == Tarvoni::potObjStream)) {
      ++walk.Streams;
      v.IsStream = true;
      try {
        v.Decoded = parser.GetStreamData(Tarvoni::TObjIdent{i, 0}, static_cast<Tarvoni::CPDFParsedDict*>(v.Object),
                                         data);
      } catch (const DOCDRV::CDrvException& e) {
        v.Decoded = e.Code();
      }
      if (v.Decoded > 0) walk.Bytes += static_cast<std::size_t>(v.Decoded);
      v.Data = &data;
    }
    visit(v);
  }
  walk.LogCount = log.Count();
  return walk;
}

} // namespace walk_document
