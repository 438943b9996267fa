#pragma once
// A simulated host with the PDF plug-in loaded and one document object.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "simhost/runtime.h"
#include "test_build.h"

constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::uint32_t kNoEncoding = 0xFFFF;

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
    doc = host.NewInstance("TarvoniZVK");
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc) host.Unlock(doc);
    for (const std::string& problem : host.UnbalancedLocks()) ADD_FAILURE() << problem;
  }

  // A path in the test folder, unique per test.
  std::string TempPath(const std::string& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test_build::OutputRoot()) + "/hostclass_" + info->name() + "_" + name;
  }
  void SetTraceFile(const std::string& path) {
    simhost::Object* item = path.empty() ? nullptr : host.NewFolderItem(path);
    ASSERT_TRUE(host.SetProperty(doc, "TraceFile", item));
    if (item) host.Unlock(item);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A trace file with the addresses of its memory blocks written as
  // "<block>", so that tests can compare whole traces.
  static std::string ReadTrace(const std::string& path) {
    std::string lines = ReadFile(path);
    const std::string blockAt = "MemoryBlock 0x";
    for (std::size_t at = lines.find(blockAt); at != std::string::npos; at = lines.find(blockAt, at + 1))
      lines.replace(at + 12, lines.find(' ', at + 12) - (at + 12), "<block>");
    return lines;
  }
  // A string call argument that the test gives back afterwards.
  simhost::String* Text(const std::string& text, std::uint32_t encoding = kUTF8) {
    simhost::String* s = host.NewString(text, encoding);
    strings_.push_back(s);
    return s;
  }
  void ReleaseTexts() {
    for (simhost::String* s : strings_) host.Unlock(s);
    strings_.clear();
  }
  // The engine object as a host program reaches it: the Handle property.
  void* EngineHandle(simhost::Object* document) {
    const simhost::Value handle = host.GetProperty(document, "Handle");
    const auto* value = std::get_if<std::int64_t>(&handle);
    return value ? reinterpret_cast<void*>(static_cast<std::intptr_t>(*value)) : nullptr;
  }

  simhost::Runtime host;
  simhost::Object* doc = nullptr;

 private:
  std::vector<simhost::String*> strings_;
};
