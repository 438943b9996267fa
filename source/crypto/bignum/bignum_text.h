#pragma once
// Big numbers as the diagnostic printers show them.

#include <string>

#include "crypto/bignum/bignum.h"

namespace DOCDRV {

// The magnitude's significant 32-bit words, each as four lower-case
// hexadecimal bytes followed by a colon ("00:01:00:01:" for 65537), five
// words to a line, each line indented by `indent` spaces and ended by a
// line feed.
std::string BnBytesText(const BigNum& n, int indent = 2);
// "+0x" or "-0x", the used words most significant first as eight digits
// each, then ", t=<used words>" and a line feed.
std::string BnWordsText(const BigNum& n);
// The used words most significant first, each as "0x%.8x,", then
// ", t=<used words>" and a line feed.
std::string BnWordListText(const BigNum& n);

}  // namespace DOCDRV
