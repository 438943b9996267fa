#pragma once

// Rewrites the page content of an existing PDF file and appends the new
// content streams to it as an incremental update: each page's content goes
// into its first content stream object, further ones become empty. Pages
// whose content streams are shared with other pages, or that cannot be
// read, keep their content.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvoni {

class CPDF;

struct TPageRewrite {
  std::int32_t Page = 0;
  std::int32_t Result = 0;      // 0 rewritten, else why not (engine error code or kPageKept)
  std::uint64_t SourceSize = 0;  // decoded content bytes read
  std::uint64_t NewSize = 0;     // content bytes written
  bool Repaired = false;
};

// Result of a page left as it was because its content is shared or not
// made of indirect streams.
constexpr std::int32_t kPageKept = 1;

// source: the file's bytes. out receives the file with the update appended.
// options as for RewriteContent. The form XObjects that rewritten content
// draws (and the forms they draw) are rewritten too, once each, in place of
// their objects; formCount receives how many. Returns 0 or an engine error
// code (an encrypted or unreadable file).
std::int32_t RewriteFilePages(CPDF& engine, const std::vector<std::uint8_t>& source, std::uint8_t options,
                              std::vector<std::uint8_t>& out, std::vector<TPageRewrite>& pages,
                              std::int32_t* formCount = nullptr);

} // namespace Tarvoni
