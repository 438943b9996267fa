// GetPageColorSpaces is registered and says that its work is not built: the
// engine's page resources do not resolve colour-space names yet.
#include <cstdint>

#include "document_fixture.h"

namespace page_colour_spaces_test {

namespace {

using simhost::Object;

class PageColourSpaces : public DocumentTest {};

TEST_F(PageColourSpaces, SaysItIsNotAvailable) {
  Object* nil = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", nil));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  EXPECT_EQ(host.Call<Object*>(doc, "GetPageColorSpaces as TarvoniColorSpaceZVK()"), nullptr);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Missing function GetPageColorSpaces in tarvoni.");
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
}

}  // namespace

}  // namespace page_colour_spaces_test
