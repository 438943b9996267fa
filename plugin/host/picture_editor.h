#pragma once
// Reading the pixels of a host picture as rows of a known layout, whatever
// kind of picture description the host can give on this kind of
// application (desktop: cairo or GDK; console and web: host bitmaps).

#include <cstdint>

#include "host/host_types.h"

// Pixel layouts presented to readers.
enum PictureLayout : std::int32_t {
  kLayoutHostBitmap = 8,  // 4 bytes: blue, green, red, unused; rows through a table
  kLayoutGdkRGB = 11,     // 3 bytes: red, green, blue
  kLayoutCairoAlpha = 14, // 4 bytes: blue, green, red, alpha
  kLayoutCairo = 15,      // 4 bytes: blue, green, red, unused
};

class PictureEditor {
 public:
  PictureEditor() = default;
  virtual ~PictureEditor() { Close(); }
  PictureEditor(const PictureEditor&) = delete;
  PictureEditor& operator=(const PictureEditor&) = delete;

  bool OpenForReading(HostPicture picture);
  // Moves to the next row; past the last row it gives the first.
  std::uint8_t* NextRow();
  // The row at an index (the first row for an index outside the picture).
  std::uint8_t* RowAt(std::int32_t index);
  void Close();

  std::int32_t bytesPerRow = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bytesPerPixel = 0;
  std::int32_t layout = 0;
  HostPictureDescription description{};
  std::uint8_t* row = nullptr;
  std::uint8_t* firstRow = nullptr;
  std::int32_t rowIndex = 0;
  HostPicture picture = nullptr;
  void* pixbuf = nullptr;
  void* surface = nullptr;
  std::uint8_t** rowTable = nullptr;
  bool hasAlphaChannel = false;
  bool openedThroughCairo = false;
  bool descriptionLocked = false;

 private:
  bool Open(HostPicture picture, bool mayCopy);
  bool OpenThroughCairo(HostPicture picture, std::int32_t layout);
  bool OpenThroughGdk(HostPicture picture);
  bool OpenHostBitmap(HostPicture picture);
  void Keep(HostPicture picture);
};

class PictureReader : public PictureEditor {
 public:
  ~PictureReader() override = default;
};

// Sets the application-kind flags once, from the host classes that exist.
void ProbeApplicationKind();
bool HostIsGraphical();
bool HostIsNonGraphical();
void ResetApplicationKindForTesting();
