#pragma once
// What a test program knows of the build it is linked into.
//
// Every test program is built once against the plain engine and, in a
// sanitizer build, a second time against the instrumented one. Both link
// the same compiled test objects; only this small unit is compiled for each
// program, so whatever differs between the two is asked here at run time
// rather than fixed by the preprocessor.

#include <cstddef>

namespace test_build {

// Whether the engine, the plug-ins and the simulated host under test are
// instrumented with AddressSanitizer and UndefinedBehaviorSanitizer.
bool Sanitized();

// A wall-clock bound that catches work gone quadratic: the plain bound, or
// six times it in an instrumented build, which runs that much slower on a
// busy two-core machine.
double TimeLimit(double plainSeconds);

// Corpus-wide tests take every n-th file (tests/corpus_sample.h).
std::size_t CorpusStride();

// The folder test output is written under; each build of a program has its
// own, so that both can run side by side.
const char* OutputRoot();

// The plug-in files of this build (empty when the program has none).
const char* PdfPluginPath();
const char* ShellPluginPath();

} // namespace test_build
