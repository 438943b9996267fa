/*
 * Writes certificate times as DER elements and turns decoded ones into text, seconds or an
 * ordering. Broken-down times are taken as UTC throughout, so the local time zone has no
 * influence. The element helpers parse with CertReadTime and then pass the result to the helpers
 * for broken-down times.
 */
#include "crypto/x509/cert_time.h"

#include <cstdio>

#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

int CertWriteTime(const std::tm& t, Bytes& out) {
  const int year = t.tm_year + 1900;
  if (year < 0 || year > 9999) {
    CryptoSetError(kErrBadParameter, kModX509, 0x21, 0);
    return -1;
  }
  // Room for any int in each field, although the checks above keep the
  // text at 15 characters.
  char text[80];
  // UTCTime's two digits stand for 1950 to 2049 only.
  const bool utc = t.tm_year >= 50 && t.tm_year < 150;
  // 2049-12-31 23:59:59 (tm_year 149) becomes UTCTime 491231235959Z; one second later tm_year is
  // 150 and the text is GeneralizedTime 20500101000000Z.
  std::snprintf(text, sizeof(text), utc ? "%.2d%.2d%.2d%.2d%.2d%.2dZ" : "%.4d%.2d%.2d%.2d%.2d%.2dZ",
                utc ? year % 100 : year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string s(text);
  Asn1SetTLV(out, utc ? kTagUtcTime : kTagGeneralizedTime,
             reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return 0;
}

std::time_t TimeUtcSeconds(const std::tm& time) {
  // timegm normalises its argument in place, so it works on a copy.
  std::tm copy = time;
  return timegm(&copy);
}

std::string TimeToText(const std::tm& time, bool longForm) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t = time;
  const char* zone = "";
  const std::time_t seconds = timegm(&t);
  if (seconds == static_cast<std::time_t>(-1) || !gmtime_r(&seconds, &t)) {
    // The calls above may have changed t, so the decoded fields are restored before they are
    // shown.
    t = time;
    zone = "UTC";
  }
  char text[64];
  // The double modulo keeps the month index within 0 to 11 even for a time left unnormalised:
  // tm_mon -1 gives 11, "Dec".
  if (longForm)
    std::snprintf(text, sizeof(text), "%s %.2d %.2d:%.2d:%.2d %.4d %s", kMonths[((t.tm_mon % 12) + 12) % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900, zone);
  else
    std::snprintf(text, sizeof(text), "%.2d/%.2d/%.2d %.2d:%.2d %s", (t.tm_year + 1900) % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, zone);
  return text;
}

bool TimeElementToText(const std::uint8_t* element, const std::uint8_t* end, bool longForm, std::string* text) {
  std::int32_t kind = 0, size = 0;
  std::tm time{};
  if (!element || !CertReadTime(element, end, &kind, &time, &size)) return false;
  *text = TimeToText(time, longForm);
  return true;
}

std::time_t TimeToSeconds(const std::uint8_t* element, const std::uint8_t* end) {
  std::int32_t kind = 0, size = 0;
  std::tm time{};
  if (!element || !CertReadTime(element, end, &kind, &time, &size)) return -1;
  return TimeUtcSeconds(time);
}

// The sign is positive when b is the later time: 2024 against 2025 gives 1.
int TimeCompare(const std::tm& a, const std::tm& b) {
  const int fields[][2] = {{a.tm_year, b.tm_year}, {a.tm_mon, b.tm_mon}, {a.tm_mday, b.tm_mday},
                           {a.tm_hour, b.tm_hour}, {a.tm_min, b.tm_min}, {a.tm_sec, b.tm_sec}};
  for (const auto& f : fields)
    if (f[0] != f[1]) return f[1] - f[0];
  return 0;
}

}  // namespace DOCDRV
