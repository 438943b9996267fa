// The shell plug-in file exports its host glue and its string library whole
// under their C++ names, and binds its own calls to its own definitions: a
// host program exporting the same names does not take them over.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_tool.h"
#include "simhost/runtime.h"
#include "test_build.h"

// Definitions of this program under names the plug-in exports too; the
// program is linked so that they stand in its dynamic symbol table, where
// a plug-in whose calls are not bound to itself would find them first.
__attribute__((visibility("default"))) int gProgramVersionCalls = 0;
__attribute__((visibility("default"))) double OMBRGetZJVersion() {
  ++gProgramVersionCalls;
  return 2026.0;
}
__attribute__((visibility("default"))) void* (*gResolver)(const char*) = nullptr;

namespace shell_exports_test {

namespace {

// The demangled names of the symbols the plug-in file defines and exports.
std::string ExportedNames() {
  int status = -1;
  const std::string out = test_tools::RunTool(
      "nm -DC --defined-only '" + std::string(test_build::ShellPluginPath()) + "' | cut -d' ' -f3-", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

bool Exports(const std::string& names, const std::string& name) {
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);)
    if (line == name) return true;
  return false;
}

} // namespace

TEST(ShellExports, GlueAndStringLibraryAreExportedWhole) {
  const std::string names = ExportedNames();
  for (const char* name :
       {"OMBRPluginMain", "gResolver", "ShellClass", "HCallResolver(char const*)",
        "OMBRGetClassData(OMBRobjectStruct*, OMBRclassDefinition const*)", "OMBRGetZJVersion()",
        "OMBRBuildString(char const*, int)", "OMBRBuildString(char const*, int, unsigned long)",
        "OMBRSetArrayValue(OMBRarrayStruct*, long, double)", "OMBRstringStruct::Length(OMBRstringStruct const*)",
        "SetClassConsoleSafe(OMBRclassDefinition*)", "shellsdk::string::Compare(shellsdk::string const&) const",
        "shellsdk::ConvertEncoding(shellsdk::string const&, unsigned int)",
        "shellsdk::left(shellsdk::string const&, long)", "shellsdk::CommonEncoding(unsigned int, unsigned int, bool)"})
    EXPECT_TRUE(Exports(names, name)) << name << " not in:\n" << names;
  // Only the kit's names leave the file: no runtime or helper code.
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);) {
    const bool kit = line.rfind("OMBR", 0) == 0 || line.rfind("shellsdk::", 0) == 0 || line == "gResolver" ||
                     line == "ShellClass" || line.rfind("HCallResolver(", 0) == 0 ||
                     line.rfind("GraphicsDrawLine(", 0) == 0 || line.rfind("SetClass", 0) == 0 ||
                     line.rfind("ConvertCurrentMethodsToV6(", 0) == 0;
    EXPECT_TRUE(kit) << line;
  }
}

TEST(ShellExports, PluginKeepsItsOwnDefinitionsInAHostExportingTheSameNames) {
  simhost::Runtime rt;
  std::string error;
  ASSERT_TRUE(rt.LoadPlugin(test_build::ShellPluginPath(), &error)) << error;
  simhost::Object* shell = rt.NewInstance("Shell");
  ASSERT_NE(shell, nullptr);
  rt.SetProperty(shell, "Mode", std::int64_t(0));  // synchronous
  simhost::String* command = rt.NewString("echo exported", 0x08000100);
  rt.Call<void>(shell, "Execute(command as String)", command);
  rt.Unlock(command);
  simhost::String* result = std::get<simhost::String*>(rt.GetProperty(shell, "Result"));
  EXPECT_EQ(simhost::Runtime::Bytes(result), "exported\n");
  rt.Unlock(result);
  rt.Unlock(shell);
  // The plug-in asked its own version function while registering its
  // class, and stored the resolver in its own pointer.
  EXPECT_EQ(gProgramVersionCalls, 0);
  EXPECT_EQ(gResolver, nullptr);
}

} // namespace shell_exports_test
