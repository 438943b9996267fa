#pragma once
// Certificate times: writing them (UTCTime for the years 1950 to 2049,
// GeneralizedTime for all others, RFC 5280 4.1.2.5), and the helpers that
// show, count and compare decoded times. Decoded times are UTC.

#include <ctime>
#include <string>

#include "crypto/asn1/der.h"

namespace DOCDRV {

// Appends the time element of a broken-down UTC time; 0, or -1 for a year
// outside 0..9999.
int CertWriteTime(const std::tm& time, Bytes& out);

// Seconds since 1970 of a broken-down UTC time; -1 when it has none.
std::time_t TimeUtcSeconds(const std::tm& time);
// The time normalised, as "yy/mm/dd hh:mm " (short) or "Mon dd hh:mm:ss yyyy "
// (long); a time that cannot be normalised is shown as decoded, with "UTC"
// at the end instead.
std::string TimeToText(const std::tm& time, bool longForm);
// The same for a UTCTime or GeneralizedTime element; false when it is not
// one.
bool TimeElementToText(const std::uint8_t* element, const std::uint8_t* end, bool longForm, std::string* text);
// Seconds since 1970 of a time element; -1 when it is not a time.
std::time_t TimeToSeconds(const std::uint8_t* element, const std::uint8_t* end);
// Compares year, month, day, hour, minute and second in turn: b's field
// minus a's at the first that differs, else 0.
int TimeCompare(const std::tm& a, const std::tm& b);

}  // namespace DOCDRV
