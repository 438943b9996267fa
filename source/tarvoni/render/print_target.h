#pragma once

// Where printed pages go. The platform's print system sits behind this
// interface: the engine renders every page of a document into a picture of
// the sheet's printable area and hands the pictures over one by one.

#include <cstdint>

namespace Tarvoni {

class IPrintTarget {
 public:
  virtual ~IPrintTarget() = default;
  // Starts a job; gives the printable area in pixels and its resolution.
  // False when no printer takes the job.
  virtual bool BeginJob(const char* docName, std::int32_t& width, std::int32_t& height, std::int32_t& dpi) = 0;
  // One sheet: RGB rows from the top, stride bytes each. False stops the job.
  virtual bool PrintPage(const std::uint8_t* const* rows, std::uint32_t width, std::uint32_t height,
                         std::int32_t stride) = 0;
  // Ends the job; completed is false after a failure or an abort.
  virtual void EndJob(bool completed) = 0;
};

} // namespace Tarvoni
