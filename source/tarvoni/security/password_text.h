#pragma once

// Password text as the standard security handler needs it: strict UTF-8 and
// SASLprep (RFC 4013, the stringprep profile over Unicode 3.2), with which
// other writers prepare AES-256 passwords.

#include <cstdint>
#include <vector>

namespace DOCDRV {

// Decodes UTF-8 into code points; false for malformed text (overlong forms,
// surrogates, code points above U+10FFFF, cut sequences).
bool DecodeUTF8(const std::uint8_t* text, std::uint32_t length, std::vector<std::uint32_t>& out);
// Appends the UTF-8 bytes of code points.
void EncodeUTF8(const std::vector<std::uint32_t>& text, std::vector<std::uint8_t>& out);

// Prepares a password with SASLprep in place: non-ASCII spaces become
// spaces, characters mapped to nothing go, the text is normalised to NFKC,
// and prohibited characters or a broken bidirectional rule refuse it (false).
// A password being set (stored) also refuses code points that Unicode 3.2
// leaves unassigned; one being checked (a query) accepts them.
bool SaslPrep(std::vector<std::uint32_t>& text, bool stored);

} // namespace DOCDRV
