// Reading host picture pixels through the description kinds a host offers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_pictures.h"
#include "host/picture_editor.h"
#include "host_fixture.h"

namespace picture_editor_test {

namespace {

// The application kind is remembered outside the fixture, so it is reset before and after each
// test; otherwise a desktop test would decide how the next one reads pictures.
class PictureEditorTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ResetApplicationKindForTesting();
  }
  void TearDown() override {
    ResetApplicationKindForTesting();
    ExpectBalanced();
    HostFixture::TearDown();
  }
  // A 3 x 2 picture whose pixel (x, y) is 0xAARRGGBB with R = x, G = y.
  simhost::Object* Picture(bool alpha) {
    // Unlike an owned picture, this reference belongs to the calling test, which must unlock it
    // before TearDown checks the balance.
    simhost::Object* p = rt.NewPicture(3, 2, alpha);
    std::uint32_t* pixels = rt.PicturePixels(p);
    // Position is coded in the colour: pixel (2, 1) is 0xFF020177, so red and green tell which
    // pixel was really read.
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < 3; ++x) pixels[y * 3 + x] = 0xFF000000u | (x << 16) | (y << 8) | 0x77;
    return p;
  }
  // Red and green of pixel x of a row in the editor's layout.
  static std::pair<int, int> RedGreen(const PictureEditor& e, const std::uint8_t* row, int x) {
    // A 32-bit pixel 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, which
    // puts red at byte 2. The GdkRGB layout starts with red instead.
    const std::uint8_t* p = row + x * e.bytesPerPixel;
    return e.layout == kLayoutGdkRGB ? std::pair<int, int>{p[0], p[1]} : std::pair<int, int>{p[2], p[1]};
  }
};

TEST_F(PictureEditorTest, ConsoleHostsAreReadThroughHostBitmaps) {
  for (bool alpha : {false, true}) {
    simhost::Object* picture = Picture(alpha);
    {
      PictureReader reader;
      ASSERT_TRUE(reader.OpenForReading(Obj(picture)));
      EXPECT_TRUE(HostIsNonGraphical());
      EXPECT_EQ(reader.layout, kLayoutHostBitmap);
      EXPECT_EQ(reader.bytesPerPixel, 4);
      EXPECT_EQ(reader.bytesPerRow, 12);
      EXPECT_EQ(reader.width, 3);
      EXPECT_EQ(reader.height, 2);
      EXPECT_EQ(reader.hasAlphaChannel, alpha);
      EXPECT_EQ(RedGreen(reader, reader.row, 2), std::make_pair(2, 0));
      // NextRow advances the reader from row 0 to row 1 and returns the new row.
      std::uint8_t* second = reader.NextRow();
      EXPECT_EQ(RedGreen(reader, second, 1), std::make_pair(1, 1));
      // The picture has rows 0 and 1, so asking for row 2 gives the first row, not an address past
      // the pixels.
      EXPECT_EQ(reader.RowAt(2), reader.firstRow);
      // The description stays locked and a second reference is held while the reader lives. The
      // inner block ends before the next checks so that its destructor has released both.
      EXPECT_TRUE(rt.PictureDescriptionLocked(picture));
      EXPECT_EQ(rt.RefCount(picture), 2);
    }
    EXPECT_FALSE(rt.PictureDescriptionLocked(picture));
    EXPECT_EQ(rt.RefCount(picture), 1);
    rt.Unlock(picture);
  }
}

// A host bitmap record as hosts lay it out: the 32-bit word at byte 7224
// marks it valid and the row table's address follows at byte 7228.
std::vector<std::uint8_t> gRecord;
// The row table below stores addresses inside this vector, so it must not be resized, and it must
// stay defined before the table.
std::vector<std::uint32_t> gPixels(6, 0xFF000000u);
std::uint32_t* gRows[2] = {gPixels.data(), gPixels.data() + 3};
unsigned char LockHandMadeBitmap(simhost::Object*, simhost::PictureDescription* d, simhost::Word kind) {
  // Kinds other than 10 are refused, which leaves the reader only the host bitmap.
  if (kind != 10) return 0;
  gRecord.assign(7300, 0);
  const std::int32_t valid = 1;
  std::memcpy(&gRecord[7224], &valid, sizeof valid);
  std::uint32_t** rows = gRows;
  // What goes into the record is the address of the table, not of a row. It is copied bytewise
  // because 7228 is not a multiple of 8 and the pointer would be misaligned there.
  std::memcpy(&gRecord[7228], &rows, sizeof rows);
  d->kind = 10;
  d->data = gRecord.data();
  d->width = 3;
  d->height = 2;
  return 1;
}

TEST_F(PictureEditorTest, HostBitmapRowTableFollowsTheValidWord) {
  rt.DefineEntry("OMBRLockPictureDescription", reinterpret_cast<void*>(&LockHandMadeBitmap));
  // Index 4 is row 1, column 1, since 1 * 3 + 1 = 4; red is 0x12 and green 0x34.
  gPixels[4] = 0xFF123456u;
  simhost::Object* picture = Picture(false);
  {
    PictureReader reader;
    ASSERT_TRUE(reader.OpenForReading(Obj(picture)));
    EXPECT_EQ(reader.layout, kLayoutHostBitmap);
    EXPECT_EQ(reader.firstRow, reinterpret_cast<std::uint8_t*>(gPixels.data()));
    std::uint8_t* second = reader.NextRow();
    ASSERT_EQ(second, reinterpret_cast<std::uint8_t*>(gPixels.data() + 3));
    EXPECT_EQ(RedGreen(reader, second, 1), std::make_pair(0x12, 0x34));
  }
  rt.Unlock(picture);
}

TEST_F(PictureEditorTest, DesktopHostsAreReadThroughCairo) {
  rt.SetDesktop(true);
  for (bool alpha : {true, false}) {
    simhost::Object* picture = Picture(alpha);
    PictureEditor editor;
    ASSERT_TRUE(editor.OpenForReading(Obj(picture)));
    EXPECT_TRUE(HostIsGraphical());
    EXPECT_TRUE(editor.openedThroughCairo);
    EXPECT_EQ(editor.layout, alpha ? kLayoutCairoAlpha : kLayoutCairo);
    EXPECT_EQ(editor.bytesPerRow, 12);
    EXPECT_EQ(RedGreen(editor, editor.RowAt(1), 2), std::make_pair(2, 1));
    // The editor is still in scope, so it has to be closed by hand before the lock is checked.
    editor.Close();
    EXPECT_FALSE(rt.PictureDescriptionLocked(picture));
    rt.Unlock(picture);
  }
}

TEST_F(PictureEditorTest, ADesktopHostWithoutDrawingKindsTriesOneFlatCopy) {
  rt.SetDesktop(true);
  rt.RefusePictureKind(12);
  simhost::Object* picture = Picture(false);
  // Counted after the picture exists, so a flat copy that was not released would make the number
  // differ.
  std::size_t before = rt.LiveObjects();
  PictureEditor editor;
  // The copy cannot be described either; the attempt stops after one copy
  // and leaves nothing behind.
  EXPECT_FALSE(editor.OpenForReading(Obj(picture)));
  EXPECT_EQ(rt.LiveObjects(), before);
  EXPECT_FALSE(rt.PictureDescriptionLocked(picture));
  rt.Unlock(picture);
}

TEST_F(PictureEditorTest, AHostNotYetKnownAsDesktopFallsBackToHostBitmaps) {
  rt.RemoveHostClass("ConsoleApplication");  // the host tells nothing
  rt.RefusePictureKind(12);
  simhost::Object* picture = Picture(false);
  PictureEditor editor;
  ASSERT_TRUE(editor.OpenForReading(Obj(picture)));
  EXPECT_EQ(editor.layout, kLayoutHostBitmap);
  // The editor's picture is now the copy, which Close must give back. The original stays with the
  // test and is unlocked separately.
  EXPECT_NE(editor.picture, Obj(picture));  // the flat copy is read
  EXPECT_EQ(RedGreen(editor, editor.RowAt(1), 2), std::make_pair(2, 1));
  editor.Close();
  rt.Unlock(picture);
}

TEST_F(PictureEditorTest, NothingToOpenOrClose) {
  PictureEditor editor;
  editor.Close();
  EXPECT_FALSE(editor.OpenForReading(nullptr));
  // On a console host, refusing kind 10 leaves no description to read. The failed open must also
  // drop any reference it took, so the count is back at 1.
  rt.RefusePictureKind(10);
  simhost::Object* picture = Picture(false);
  EXPECT_FALSE(editor.OpenForReading(Obj(picture)));
  EXPECT_EQ(rt.RefCount(picture), 1);
  rt.Unlock(picture);
}

// An editor that holds no picture hands nothing back to the host, neither
// on Close nor at the start of an Open.
TEST_F(PictureEditorTest, AnEditorWithoutPictureUnlocksNothing) {
  // Static, so that the lambda can use it without a capture; only a lambda without captures
  // converts to a plain function pointer.
  static int nilUnlocks = 0;
  nilUnlocks = 0;
  // The plus sign forces that conversion, which the cast needs. Real objects are still unlocked,
  // so the reference counts stay true and only null calls are counted.
  rt.DefineEntry("OMBRUnlockObject", reinterpret_cast<void*>(+[](simhost::Object* o) {
                   if (!o) ++nilUnlocks;
                   else simhost::Runtime::Current()->Unlock(o);
                 }));
  simhost::Object* picture = Picture(false);
  {
    PictureEditor editor;
    editor.Close();
    EXPECT_EQ(nilUnlocks, 0);
    ASSERT_TRUE(editor.OpenForReading(Obj(picture)));
    EXPECT_EQ(nilUnlocks, 0);
  }
  EXPECT_EQ(nilUnlocks, 0);
  EXPECT_EQ(rt.RefCount(picture), 1);
  rt.Unlock(picture);
}

// The host is asked for all three application classes before the kind is
// decided.
TEST_F(PictureEditorTest, TheApplicationKindIsProbedWithAllThreeClasses) {
  static std::vector<std::string> asked;
  static void* (*objectType)(const char*) = nullptr;
  // The real entry is fetched before it is replaced. Resolving it afterwards would return the
  // replacement, which would then call itself without end.
  objectType = reinterpret_cast<void* (*)(const char*)>(rt.Resolve("pluginObjectType"));
  rt.DefineEntry("pluginObjectType", reinterpret_cast<void*>(+[](const char* name) {
                   asked.push_back(name ? name : "");
                   return objectType(name);
                 }));
  for (bool desktop : {true, false}) {
    rt.SetDesktop(desktop);
    // The remembered kind is dropped so that the second pass decides anew for a console host.
    ResetApplicationKindForTesting();
    asked.clear();
    ProbeApplicationKind();
    // The order counts as well, and the list is the same for both kinds, so the probe may not stop
    // at the first class that settles the answer.
    EXPECT_EQ(asked, (std::vector<std::string>{"Application", "WebApplication", "ConsoleApplication"}));
    EXPECT_EQ(HostIsGraphical(), desktop);
    EXPECT_EQ(HostIsNonGraphical(), !desktop);
  }
}

TEST_F(PictureEditorTest, FlatCopiesKeepPixelsAndAlpha) {
  simhost::Object* picture = Picture(true);
  HostPicture copy = CopyHostPictureFlat(Obj(picture));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(PictureHasAlphaChannel(copy));
  EXPECT_EQ(PictureWidth(copy), 3);
  // Index 5 is the last pixel, (2, 1), so a copy that stops short would show here.
  EXPECT_EQ(rt.PicturePixels(Sim(copy))[5], rt.PicturePixels(picture)[5]);
  host::OMBRUnlockObject(copy);
  Bind(2011.0);  // no pictures with alpha channel before 2011.04
  // The alpha picture made earlier is still there, but the copy is refused instead of being made
  // without its alpha.
  EXPECT_EQ(CopyHostPictureFlat(Obj(picture)), nullptr);
  rt.Unlock(picture);
}

}  // namespace

}  // namespace picture_editor_test
