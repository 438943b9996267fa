// Compiled once for each test program; the build defines what it answers.
#include "test_build.h"

#ifndef TARVONI_PLUGIN_FILE
#define TARVONI_PLUGIN_FILE ""
#endif
#ifndef TARVONI_SHELL_PLUGIN_FILE
#define TARVONI_SHELL_PLUGIN_FILE ""
#endif

namespace test_build {

bool Sanitized() { return TARVONI_BUILD_SANITIZED != 0; }

double TimeLimit(double plainSeconds) { return Sanitized() ? 6 * plainSeconds : plainSeconds; }

std::size_t CorpusStride() { return TARVONI_BUILD_CORPUS_STRIDE > 1 ? TARVONI_BUILD_CORPUS_STRIDE : 1; }

const char* OutputRoot() { return TARVONI_BUILD_OUTPUT; }

const char* PdfPluginPath() { return TARVONI_PLUGIN_FILE; }

const char* ShellPluginPath() { return TARVONI_SHELL_PLUGIN_FILE; }

} // namespace test_build
