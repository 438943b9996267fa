// Copies of host pictures with and without their masks, and drawing one
// picture into another with or without the host's drawing method.
#include <gtest/gtest.h>

#include <vector>

#include "host/host_pictures.h"
#include "host_fixture.h"

namespace host_pictures_test {

namespace {

// The complete declaration, defaults included, is the key by which the scaled drawing test removes
// this method from the runtime.
constexpr const char* kDrawPicture =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, sx as Integer = 0, "
    "sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";

// Pictures a test creates or receives go through Own, which leaves one reference for TearDown to
// give back. A reference gained beyond that, such as a picture returned to the test a second time,
// must be unlocked in the test itself.
class HostPicturesTest : public HostFixture {
 protected:
  void TearDown() override {
    // The owned references go back first, so that the balance check sees the runtime after the
    // test has let go of its pictures.
    for (simhost::Object* o : owned_) rt.Unlock(o);
    ExpectBalanced();
    HostFixture::TearDown();
  }
  // A picture whose pixel i holds base + i; with a mask whose pixel i holds
  // 0x100 + i when asked.
  simhost::Object* Picture(int w, int h, std::uint32_t base, bool masked = false, bool alpha = false) {
    // The fixture owns the result, so callers must not unlock the reference they get here.
    simhost::Object* p = Own(rt.NewPicture(w, h, alpha));
    Fill(p, base);
    // Passing true creates the mask when there is none. The tests pass false to look only, which
    // gives null for a picture without a mask.
    if (masked) Fill(rt.PictureMask(p, true), 0x100);
    return p;
  }
  // Consecutive values make a misplaced pixel visible: a 4 by 3 picture with base 0x10 holds 0x10
  // to 0x1B.
  void Fill(simhost::Object* p, std::uint32_t base) {
    std::uint32_t* pixels = rt.PicturePixels(p);
    for (std::size_t i = 0; i < Count(p); ++i) pixels[i] = base + std::uint32_t(i);
  }
  // The size is read through the plug-in layer, so Fill and Pixels depend on its width and height
  // being right.
  std::size_t Count(simhost::Object* p) {
    return std::size_t(PictureWidth(Obj(p))) * std::size_t(PictureHeight(Obj(p)));
  }
  std::vector<std::uint32_t> Pixels(simhost::Object* p) {
    const std::uint32_t* pixels = rt.PicturePixels(p);
    return std::vector<std::uint32_t>(pixels, pixels + Count(p));
  }
  simhost::Object* Own(simhost::Object* o) {
    // Null is not recorded, so a test can wrap a call that may fail and assert on the result
    // afterwards. The same picture recorded twice would be unlocked twice.
    if (o) owned_.push_back(o);
    return o;
  }
  simhost::Object* Own(HostPicture p) { return Own(Sim(p)); }

  std::vector<simhost::Object*> owned_;
};

TEST_F(HostPicturesTest, CopiesKeepTheSourceMaskAndCarryItOnlyWhenAsked) {
  simhost::Object* picture = Picture(4, 3, 0x10, true);
  simhost::Object* mask = rt.PictureMask(picture, false);
  for (bool withMask : {false, true}) {
    SCOPED_TRACE(withMask);
    simhost::Object* copy =
        Own(withMask ? CopyHostPicture(Obj(picture)) : CopyHostPictureWithoutMask(Obj(picture)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Pixels(copy), Pixels(picture));
    EXPECT_EQ(rt.PictureMask(picture, false), mask);  // the source keeps its own mask
    simhost::Object* copyMask = rt.PictureMask(copy, false);
    if (withMask) {
      ASSERT_NE(copyMask, nullptr);
      // The copy needs a mask object of its own with equal pixels; sharing the source's mask would
      // let a change to one picture show in the other.
      EXPECT_NE(copyMask, mask);
      EXPECT_EQ(Pixels(copyMask), Pixels(mask));
    } else {
      EXPECT_EQ(copyMask, nullptr);
    }
  }
  // This variant is given the size by the caller, here the picture's own 4 by 3.
  simhost::Object* viaCopyMask = Own(CopyPictureWithMaskCopy(Obj(picture), 4, 3));
  ASSERT_NE(viaCopyMask, nullptr);
  ASSERT_NE(rt.PictureMask(viaCopyMask, false), nullptr);
  EXPECT_EQ(Pixels(rt.PictureMask(viaCopyMask, false)), Pixels(mask));
}

TEST_F(HostPicturesTest, ANewMaskReplacesTheSourceMaskInTheCopyOnly) {
  simhost::Object* picture = Picture(2, 2, 0x10, true);
  simhost::Object* own = rt.PictureMask(picture, false);
  // The values are saved because comparing mask addresses alone would miss a mask that was
  // overwritten in place.
  const std::vector<std::uint32_t> ownPixels = Pixels(own);
  simhost::Object* other = Picture(2, 2, 0x500);
  simhost::Object* copy = Own(CopyPictureWithNewMaskOwnSize(Obj(picture), Obj(other)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Pixels(copy), Pixels(picture));
  EXPECT_EQ(Pixels(rt.PictureMask(copy, false)), Pixels(other));
  EXPECT_EQ(rt.PictureMask(picture, false), own);
  EXPECT_EQ(Pixels(own), ownPixels);
}

TEST_F(HostPicturesTest, CombiningWithoutMaskGivesThePictureWithOneMoreReference) {
  simhost::Object* picture = Picture(2, 2, 0x10);
  const int refs = rt.RefCount(picture);
  // Without a mask there is nothing to combine, so even with copy set to true the same picture
  // comes back. The caller gets one more reference and has to unlock it.
  HostPicture same = CombinePictureAndMaskOwnSize(Obj(picture), nullptr, true);
  EXPECT_EQ(Sim(same), picture);
  EXPECT_EQ(rt.RefCount(picture), refs + 1);
  rt.Unlock(picture);

  simhost::Object* mask = Picture(2, 2, 0x900);
  // Without copy the mask goes into the picture's own mask.
  HostPicture inPlace = CombinePictureAndMaskOwnSize(Obj(picture), Obj(mask), false);
  EXPECT_EQ(Sim(inPlace), picture);
  // The in-place result also carries a reference of its own. It is given back by hand because the
  // fixture holds just the one from Picture.
  rt.Unlock(picture);
  ASSERT_NE(rt.PictureMask(picture, false), nullptr);
  EXPECT_EQ(Pixels(rt.PictureMask(picture, false)), Pixels(mask));
  // With copy a new picture carries both.
  simhost::Object* combined = Own(CombinePictureAndMask(Obj(picture), Obj(mask), true, 2, 2));
  ASSERT_NE(combined, nullptr);
  EXPECT_NE(combined, picture);
  EXPECT_EQ(Pixels(combined), Pixels(picture));
  EXPECT_EQ(Pixels(rt.PictureMask(combined, false)), Pixels(mask));
}

TEST_F(HostPicturesTest, NewPicturesStayWithinTheHostLimits) {
  // A side of 32768 is one more than the largest accepted, 32767, which the plain picture below
  // uses. A height of 0 is refused too.
  EXPECT_EQ(NewHostPicture(32768, 10, false), nullptr);
  EXPECT_EQ(NewHostPicture(10, 0, false), nullptr);
  simhost::Object* alpha = Own(NewHostPicture(5, 4, true));
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(PictureHasAlphaChannel(Obj(alpha)));
  simhost::Object* plain = Own(NewHostPicture(32767, 1, false));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(PictureHasAlphaChannel(Obj(plain)));
}

TEST_F(HostPicturesTest, OldHostsCannotCopyAlphaPictures) {
  Bind(2010.0);
  // The runtime makes this alpha picture directly, so the plug-in layer meets one although its
  // version rules out creating it.
  simhost::Object* alpha = Picture(2, 2, 0x10, false, true);
  EXPECT_EQ(CopyHostPictureWithoutMask(Obj(alpha)), nullptr);
  EXPECT_EQ(CopyHostPicture(Obj(alpha)), nullptr);
  // Without alpha pictures a new picture wanted with alpha is a plain one.
  simhost::Object* plain = Own(NewHostPicture(3, 3, true));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(PictureHasAlphaChannel(Obj(plain)));
}

TEST_F(HostPicturesTest, ScaledDrawingNeedsTheHostMethod) {
  simhost::Object* source = Picture(2, 2, 0x10);
  simhost::Object* target = Picture(4, 4, 0);
  // With the host's method the source is scaled up into the target.
  ASSERT_TRUE(DrawPictureIntoPicture(Obj(target), Obj(source), 0, 0, 4, 4, 0, 0, 2, 2));
  // The call count shows that the host's method did the drawing and not the pixel copy used when
  // it is missing.
  EXPECT_EQ(rt.PictureDrawCalls(target), 1);
  EXPECT_EQ(rt.PicturePixels(target)[0], 0x10u);
  // Doubling 2 by 2 to 4 by 4 maps target index 3, at (3, 0), to source (1, 0), which is 0x11.
  // Index 15, at (3, 3), maps to source (1, 1), which is 0x13.
  EXPECT_EQ(rt.PicturePixels(target)[3], 0x11u);
  EXPECT_EQ(rt.PicturePixels(target)[15], 0x13u);
  // Without it only an unscaled copy of equal sizes is possible.
  rt.UndefineObjectMethod(kDrawPicture);
  EXPECT_FALSE(DrawPictureIntoPicture(Obj(target), Obj(source), 0, 0, 4, 4, 0, 0, 2, 2));
  simhost::Object* twin = Picture(2, 2, 0);
  EXPECT_TRUE(DrawPictureIntoPicture(Obj(twin), Obj(source), 0, 0, 2, 2, 0, 0, 2, 2));
  EXPECT_EQ(Pixels(twin), Pixels(source));
}

TEST_F(HostPicturesTest, MaskDrawingNeedsAPictureAndASize) {
  simhost::Object* picture = Picture(2, 2, 0x10);
  simhost::Object* source = Picture(2, 2, 0x40);
  EXPECT_FALSE(DrawIntoPictureMask(nullptr, Obj(source), 2, 2));
  EXPECT_FALSE(DrawIntoPictureMask(Obj(picture), Obj(source), 0, 2));
  // A null source counts as success with nothing to draw, and the next check makes sure that no
  // mask was created on the way.
  EXPECT_TRUE(DrawIntoPictureMask(Obj(picture), nullptr, 2, 2));
  EXPECT_EQ(rt.PictureMask(picture, false), nullptr);
  EXPECT_TRUE(SetPictureMaskFrom(Obj(picture), Obj(source)));
  EXPECT_EQ(Pixels(rt.PictureMask(picture, false)), Pixels(source));
  // Clearing the mask through the host's method.
  EXPECT_TRUE(PictureSetMask(Obj(picture), nullptr));
  EXPECT_EQ(rt.PictureMask(picture, false), nullptr);
  EXPECT_EQ(PictureCopyMask(Obj(picture)), nullptr);
}

TEST_F(HostPicturesTest, TheHostPrimitiveDrawsIntoItsGraphicsWithinTheRectangle) {
  simhost::Object* source = Picture(2, 2, 0x10);
  simhost::Object* target = Picture(4, 4, 0);
  // The graphics object comes with a reference of its own, so it is owned like a picture.
  simhost::Object* graphics = Own(rt.PictureGraphics(target));
  ASSERT_NE(graphics, nullptr);
  // The rectangle is the host's record (here left, top, right, bottom).
  const std::int32_t rect[4] = {2, 2, 4, 4};
  DrawHostPicturePrimitive(Obj(graphics), Obj(source), rect);
  const std::vector<std::uint32_t> pixels = Pixels(target);
  EXPECT_EQ(pixels[0], 0u);
  // Right and bottom are exclusive, so the rectangle covers columns and rows 2 and 3 and the
  // source lands unscaled: its pixel 0 at (2, 2) and its pixel 3, 0x13, at (3, 3).
  EXPECT_EQ(pixels[2 * 4 + 2], 0x10u);
  EXPECT_EQ(pixels[3 * 4 + 3], 0x13u);
  // A host without the primitive draws nothing.
  rt.HideEntry("OMBRDrawPicturePrimitive");
  // The draw above has already looked the entry up. Clearing the cells forces a new lookup, which
  // now finds nothing.
  host::ResetEntryCells();
  Fill(target, 0);
  DrawHostPicturePrimitive(Obj(graphics), Obj(source), rect);
  // Fill put 15 at index 15, and a draw would have replaced it with 0x13.
  EXPECT_EQ(Pixels(target)[3 * 4 + 3], 15u);
}

}  // namespace

}  // namespace host_pictures_test
