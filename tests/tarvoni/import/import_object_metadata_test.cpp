// The metadata streams of imported pages, forms and images are the objects'
// own: GetMetadata reads them decoded, SetMetadata replaces them (the object
// keeps a single /Metadata) or detaches them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_object_metadata_test {

using namespace Tarvoni;
using hand_made_files::Pike;

namespace {

// These select the kind of object that GetMetadata and SetMetadata address; the handle passed
// beside them is read according to that kind.
constexpr std::int32_t mdoImage = 2, mdoPage = 3, mdoTemplate = 4;

// Writes two digits per byte, high half first, so '<' (0x3C) becomes "3C". The loop variable is
// unsigned because a negative char would index before the table. The closing '>' is the
// end-of-data mark of ASCIIHexDecode.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

// One page drawing an image; the page's packet is stored hex-encoded.
std::string SourceFile() {
  // Only the page's packet has a filter, so the page and form cases fail if GetMetadata returns
  // stored bytes; the image's packet covers the unfiltered path. The image data is one byte, as 1
  // x 1 pixel at 8 bits of gray needs.
  return ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Metadata 5 0 R "
          "/Resources << /XObject << /Im0 6 0 R >> >> >>"},
      {4, import_fixture::Stream("", "q 50 0 0 50 10 10 cm /Im0 Do Q")},
      {5, import_fixture::Stream("/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode", Hex("<page-packet/>"))},
      {6, import_fixture::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 /Metadata 7 0 R",
                                 "\x80")},
      {7, import_fixture::Stream("/Type /Metadata /Subtype /XML", "<image-packet/>")},
  });
}

class ImportObjectMetadata : public import_fixture::ImportDocumentTest {
 protected:
  ImportObjectMetadata() : ImportDocumentTest("import_object_metadata_") {}
};

TEST_F(ImportObjectMetadata, ImportedMetadataIsTheObjectsOwnStream) {
  const std::string source = Source("source.pdf", SourceFile());
  struct TCase {
    const char* Name;
    std::int32_t Kind;
    const char* Packet;  // the imported one
    const char* Object;  // the written object, for pikepdf
  } const cases[] = {
      {"page", mdoPage, "<page-packet/>", "pdf.pages[0].obj"},
      {"image", mdoImage, "<image-packet/>", "[o for o in pdf.objects if o.get('/Subtype') == '/Image'][0]"},
      {"form", mdoTemplate, "<page-packet/>", "[o for o in pdf.objects if o.get('/Subtype') == '/Form'][0]"},
  };
  const std::string replaced = "<replaced-packet/>";
  for (const TCase& c : cases) {
    // Both variants start from a fresh import, since the first one has already changed the stream
    // it read.
    for (const bool detach : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (detach ? " detached" : " replaced"));
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
      const std::string output = Create(std::string(c.Name) + (detach ? "_detached.pdf" : "_replaced.pdf"));
      // For a page the handle is its number, here 1. The form case overwrites it with what
      // ImportPage returns, and the image case with 0.
      std::int32_t handle = 1;
      if (c.Kind == mdoTemplate) {
        // The page comes in as a form here, so the form is expected to carry the page's packet.
        handle = pdf->ImportPage(1);
        ASSERT_GE(handle, 0) << GetErrorMessage(pdf);
        ASSERT_EQ(Append(pdf), 1);
        ASSERT_EQ(pdf->PlaceTemplate(handle, 0, 0, 0, 0), 0);
        ASSERT_EQ(EndPage(pdf), 1);
      } else {
        ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
        if (c.Kind == mdoImage) handle = 0;
      }
      // Closed before the metadata is read, so the packet has to be available without the open
      // import file.
      CloseImportFile(pdf);
      const std::uint8_t* buffer = nullptr;
      std::uint32_t size = 0;
      ASSERT_EQ(pdf->GetMetadata(c.Kind, handle, &buffer, &size), 0);
      // A null buffer counts as length 0 and shows up as a mismatch, not as a read through null.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), buffer ? size : 0), c.Packet);
      if (detach) {
        // A null pointer with size 0 is the request to detach.
        ASSERT_EQ(pdf->SetMetadata(c.Kind, handle, nullptr, 0), 0);
      } else {
        ASSERT_EQ(pdf->SetMetadata(c.Kind, handle, replaced.data(), static_cast<std::uint32_t>(replaced.size())), 0);
      }
      Close(output);  // qpdf's check: one /Metadata key per dictionary
      // Prints '-' if the key is gone, which keeps a detached stream distinct from an empty one.
      EXPECT_EQ(Pike(output, "(lambda o: bytes(o.Metadata.read_bytes()).decode() if '/Metadata' in o else '-')(" +
                                 std::string(c.Object) + ")"),
                (detach ? std::string("-") : replaced) + "\n");
    }
  }
}

} // namespace

} // namespace import_object_metadata_test
