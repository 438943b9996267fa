#pragma once

#include <cstdint>

namespace Tarvoni {

// Option bit of the engine object, set only while an operation reports a
// refusal: a failure found before the operation changed anything. The error
// is reported as usual (message, callback or log, result code), but the
// document stays in memory whatever the error's category, so that the
// caller can remove the cause and call again; nor does the stored code stay
// sticky, so that later failures are reported. A callback that asks for an
// abort still gets it.
constexpr std::uint32_t kOptReportingRefusal = 0x02000000;

} // namespace Tarvoni
