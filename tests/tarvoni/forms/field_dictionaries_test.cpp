// The order of keys in written field dictionaries: the associated files of
// a field come before its appearance.
#include <gtest/gtest.h>

#include <string>

#include "form_test_util.h"

namespace field_dictionaries_test {

using namespace form_test;

namespace {

// The dictionary of the object that holds `marker`, from "obj" to "endobj".
std::string ObjectHolding(const std::string& file, const std::string& marker) {
  const std::size_t at = file.find(marker);
  if (at == std::string::npos) return std::string();
  const std::size_t begin = file.rfind(" obj", at);
  const std::size_t end = file.find("endobj", at);
  if (begin == std::string::npos || end == std::string::npos) return std::string();
  return file.substr(begin, end - begin);
}

} // namespace

class FieldDictionaries : public FormDocument {};

TEST_F(FieldDictionaries, AssociatedFilesComeBeforeTheAppearance) {
  Begin("field_af_order.pdf");
  const char data[] = "<data/>";
  ASSERT_EQ(pdf.AttachFileExA(data, sizeof data - 1, "data.xml", nullptr, false), 0);
  const std::int32_t field = pdf.CreateTextField("withfile", -1, false, 0, 50, 700, 200, 24);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "value", nullptr, 0), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.AssociateEmbFile(2, field, 1, 0), 0);  // field, Data
  Close();
  const std::string dict = ObjectHolding(engineobj_test::ReadFile(path), "/T(withfile)");
  const std::size_t af = dict.find("/AF"), ap = dict.find("/AP");
  ASSERT_NE(af, std::string::npos) << dict;
  ASSERT_NE(ap, std::string::npos) << dict;
  EXPECT_LT(af, ap) << dict;
}

} // namespace field_dictionaries_test
