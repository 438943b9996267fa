#pragma once
// The installed fonts tests use, found through fontconfig by pattern
// ("DejaVu Sans:style=Book", "Nimbus Sans:style=Regular:fontformat=CFF").
//
// scripts/install-deps installs every font tests name, so a font that is
// not installed fails the test program (naming the Debian package that
// provides it) rather than skipping. Look-ups made while a test runs fail
// that test; those made before the tests start (a file-scope constant)
// fail the program's global set-up. Either way the path returned is then
// empty.

#include <initializer_list>

namespace test_fonts {

// The file of the font `pattern` names; with `extension`, the file of that
// font whose name ends so (".t1": a Type 1 program beside its metrics).
// The text stays valid for the whole run.
const char* FontFile(const char* pattern, const char* extension = "");

// The folder holding that file, without a closing separator: for tests
// that give the engine a folder to search, or read the files that lie
// beside a font (a Type 1 program's metrics).
const char* FontFolder(const char* pattern, const char* extension = "");

// The nearest folder holding the files of all the fonts `patterns` name:
// for tests that give the engine a tree of installed fonts to search.
const char* CommonFontFolder(std::initializer_list<const char*> patterns);

// The folder holding the TrueType families tests write with (DejaVu,
// Liberation, WenQuanYi Zen Hei): searched recursively, it offers the
// engine all of them.
const char* TrueTypeFamiliesFolder();

} // namespace test_fonts
