// Raw-image and bitmap records through the simulated host: buffers from
// memory blocks, strings and pointers, their size limits, and the fields
// host programs fill.
#include <cstdint>
#include <string>
#include <variant>

#include "document_fixture.h"

namespace image_records_host_test {

namespace {

using simhost::Object;
using simhost::String;
using simhost::Value;

// The tests create raw images and bitmaps by class name in the simulated host and reach them
// through named properties and methods only. A raw image gets its buffer through the setBuffer
// forms, which hold the block or string behind it, while a bitmap takes its buffer as a plain
// property. Objects and strings read from a property come with a reference, so the tests unlock
// them in addition to the ones they created.
class ImageRecords : public DocumentTest {
 protected:
  // std::get throws when the property holds another type, so a wrong type fails the test as well
  // as a wrong number.
  std::int64_t BufSize(Object* raw) { return std::get<std::int64_t>(host.GetProperty(raw, "BufSize")); }
  std::int64_t BufferAddress(Object* raw) {
    return std::get<std::int64_t>(host.GetProperty(raw, "Buffer"));
  }
};

TEST_F(ImageRecords, NewRawImageHasNoColourSpaceHandleAndNoBuffer) {
  Object* raw = host.NewInstance("TarvoniRawImageZVK");
  // The one number that does not start at 0. Value compares the held type together with the value,
  // hence the explicit 64-bit casts.
  EXPECT_EQ(host.GetProperty(raw, "CSHandle"), Value(std::int64_t(-1)));
  for (const char* name : {"BitsPerComponent", "NumComponents", "CS", "Stride", "Width", "Height"})
    EXPECT_EQ(host.GetProperty(raw, name), Value(std::int64_t(0))) << name;
  EXPECT_EQ(BufSize(raw), 0);
  EXPECT_EQ(BufferAddress(raw), 0);
  // Nil is typed too: Memory must return a null object and String a null string.
  EXPECT_EQ(host.GetProperty(raw, "Memory"), Value(static_cast<Object*>(nullptr)));
  EXPECT_EQ(host.GetProperty(raw, "String"), Value(static_cast<String*>(nullptr)));

  // The fields a host program fills round-trip.
  const struct {
    const char* name;
    Value value;
  } fields[] = {{"BitsPerComponent", std::int64_t(8)}, {"NumComponents", std::int64_t(4)},
                {"CSHandle", std::int64_t(3)},         {"HasAlpha", true},
                {"CS", std::int64_t(1)},               {"IsBGR", true},
                {"Stride", std::int64_t(-40)},         {"MinIsWhite", true},
                {"Width", std::int64_t(10)},           {"Height", std::int64_t(7)}};
  for (const auto& f : fields) {
    ASSERT_TRUE(host.SetProperty(raw, f.name, f.value)) << f.name;
    EXPECT_EQ(host.GetProperty(raw, f.name), f.value) << f.name;
  }
  // The buffer is only set through setBuffer.
  for (const char* name : {"Buffer", "BufSize", "Memory", "String"})
    EXPECT_FALSE(host.SetProperty(raw, name, std::int64_t(1))) << name;
  host.Unlock(raw);
}

TEST_F(ImageRecords, SetBufferTakesTheSmallerSizeAndRefusesAbsurdOnes) {
  Object* block = host.NewMemoryBlock(100);
  String* text = host.NewString(std::string(60, 'x'), kNoEncoding);
  // The cast comes before the shift, because 5 << 30 does not fit a 32-bit int.
  const std::int64_t kFiveGiB = std::int64_t(5) << 30;
  // The expected size is the smaller of the data's length and the size asked for: 1000 on the
  // 100-byte block gives 100, while 40 gives 40. Negative sizes and 5 GiB are refused and leave
  // size 0.
  const struct {
    bool fromBlock;
    std::int64_t size;  // 0: the unsized form
    std::int64_t expectedSize;
    const char* exception;
  } cases[] = {
      {true, 0, 100, nullptr},     {true, 1000, 100, nullptr},   {true, 40, 40, nullptr},
      {true, -1, 0, "Size must be > 0."},  {true, kFiveGiB, 0, "Size must be < 4 GB."},
      {false, 0, 60, nullptr},     {false, 1000, 60, nullptr},   {false, 7, 7, nullptr},
      {false, 0 - 5, 0, "Size must be > 0."}, {false, kFiveGiB, 0, "Size must be < 4 GB."},
  };
  Object* raw = host.NewInstance("TarvoniRawImageZVK");
  // Every round starts from a 3-byte pointer buffer. A refused call must therefore read 0 and not
  // 3, which shows that the old buffer is dropped even when the new one is rejected.
  for (const auto& c : cases) {
    const std::string what = std::string(c.fromBlock ? "block " : "string ") + std::to_string(c.size);
    // A buffer from before is always given back first.
    host.Call<void>(raw, "setBuffer(data as Ptr, size as Int64)", static_cast<void*>(block), std::int64_t(3));
    if (c.fromBlock) {
      if (c.size == 0) host.Call<void>(raw, "setBuffer(data as MemoryBlock)", block);
      else host.Call<void>(raw, "setBuffer(data as MemoryBlock, size as Int64)", block, c.size);
    } else {
      if (c.size == 0) host.Call<void>(raw, "setBuffer(data as string)", text);
      else host.Call<void>(raw, "setBuffer(data as string, size as Int64)", text, c.size);
    }
    // Taken before anything else is checked, so that an exception of this round is not mistaken
    // for one of the next.
    auto raised = host.TakeException();
    EXPECT_EQ(BufSize(raw), c.expectedSize) << what;
    if (c.exception) {
      ASSERT_TRUE(raised) << what;
      EXPECT_EQ(raised->className, "OutOfBoundsException") << what;
      EXPECT_EQ(raised->message, c.exception) << what;
      EXPECT_EQ(BufferAddress(raw), 0) << what;
      continue;
    }
    EXPECT_FALSE(raised) << what;
    EXPECT_NE(BufferAddress(raw), 0) << what;
    // Only the property matching the source is read, and the reference it hands out is given back
    // in the branch below.
    Value held = host.GetProperty(raw, c.fromBlock ? "Memory" : "String");
    if (c.fromBlock) {
      EXPECT_EQ(std::get<Object*>(held), block) << what;
      // The image points straight into the block's memory; nothing is copied, so the block has to
      // outlive that use.
      EXPECT_EQ(BufferAddress(raw), std::int64_t(reinterpret_cast<std::intptr_t>(host.MemoryBlockData(block))));
      host.Unlock(std::get<Object*>(held));
    } else {
      EXPECT_EQ(std::get<String*>(held), text) << what;
      host.Unlock(std::get<String*>(held));
    }
  }
  host.Unlock(raw);  // gives back what the last setBuffer held
  host.Unlock(block);
  host.Unlock(text);
}

TEST_F(ImageRecords, BitmapFieldsAreWritable) {
  Object* bitmap = host.NewInstance("TarvoniBitmapZVK");
  Object* block = host.NewMemoryBlock(16);
  const struct {
    const char* name;
    Value value;
  } fields[] = {{"Buffer", block},           {"BufSize", std::int64_t(16)}, {"DestX", std::int64_t(-3)},
                {"DestY", std::int64_t(9)},  {"Height", std::int64_t(2)},   {"Stride", std::int64_t(8)},
                {"Width", std::int64_t(2)}};
  for (const auto& f : fields) {
    ASSERT_TRUE(host.SetProperty(bitmap, f.name, f.value)) << f.name;
    Value back = host.GetProperty(bitmap, f.name);
    EXPECT_EQ(back, f.value) << f.name;
    // Only Buffer returns an object; the numbers carry no reference to give back.
    if (Object* const* o = std::get_if<Object*>(&back)) host.Unlock(*o);
  }
  // The test's own reference goes first. The bitmap still holds the block, which is freed at the
  // earliest with the bitmap.
  host.Unlock(block);
  host.Unlock(bitmap);  // gives back the buffer it holds
}

}  // namespace

}  // namespace image_records_host_test
