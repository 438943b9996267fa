#pragma once
// Point data (/PtData) of viewports, images and form XObjects: named
// components (LAT, LON, ALT ...) and one array of values per point.

#include <cstdint>
#include <string>
#include <vector>

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

struct CPDFPointData {
  std::string Subtype = "Cloud";              // without "/"; written when not empty
  std::vector<std::string> Names;             // /Names
  std::vector<std::vector<float>> Points;     // /XPTS, one array per point

  // The "/PtData<<...>>" entry inside the holder's dictionary.
  void Write(DOCDRV::CStream& out) const;
};

} // namespace Tarvoni
