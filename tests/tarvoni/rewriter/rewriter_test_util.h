#pragma once
// Runs content given as text through the re-writer and gives back the
// rewritten content as one text.

#include <string>

#include "tarvoni/interpreter/content_test_util.h"
#include "tarvoni/rewriter/content_rewriter.h"
#include "tarvoni/rewriter/content_writer.h"

namespace rewriter_test {

struct TRewrite {
  DOCDRV::CErrLog Log;
  std::shared_ptr<interp_test::CTableResources> Resources = std::make_shared<interp_test::CTableResources>();
  Tarvoni::TRewrittenContent Result;
  std::int32_t Code = 0;
  Tarvoni::TContentStart Start = Tarvoni::TContentStart::InitialState;
  Tarvoni::TContentConversion* Conversion = nullptr;  // the conversion layout when set
  const Tarvoni::CContentColorTarget* Colors = nullptr;  // colours converted to its family when set

  std::string operator()(std::initializer_list<std::string> pieces, std::uint8_t options = 0) {
    Result = Tarvoni::TRewrittenContent();
    Code = Tarvoni::RewriteContent(&Log, Resources, interp_test::Pieces(pieces), options, Result, nullptr, 0, Start,
                                   Conversion, Colors);
    std::string all;
    for (const std::string& s : Result.Streams) all += s;
    return all;
  }
  bool Logged(const std::string& text) const {
    for (std::int32_t i = 0; i < Log.Count(); ++i)
      if (Log.Entry(i) && std::string(Log.Entry(i)->Message).find(text) != std::string::npos) return true;
    return false;
  }
};

} // namespace rewriter_test
