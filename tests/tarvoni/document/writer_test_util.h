/*
 * Helpers for writer tests that turn memory streams and files into byte strings, give a document a
 * fresh cross-reference table, and save bytes under the test output root for tools to read.
 */
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run_tool.h"

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "test_build.h"

namespace writer_test {

// The bytes a memory stream holds.
inline std::string Bytes(const DOCDRV::CStream& out) {
  // The explicit length keeps zero bytes, which PDF data may contain.
  return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
}

// A document prepared for writing single objects: header written, table sized.
inline void PrepareTable(Tarvoni::CPDF& pdf, std::uint32_t entries = 64) {
  Tarvoni::CPDFDocument& doc = pdf.Doc();
  doc.XRef.reset(new Tarvoni::CPDFXRef());
  doc.XRef->Grow(entries, 1);
}

using test_tools::RunTool;

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string SaveFile(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(test_build::OutputRoot()) + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is returned; an existing file of that name is replaced.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

} // namespace writer_test
