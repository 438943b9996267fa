#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"

namespace writer_test {

// The bytes a memory stream holds.
inline std::string Bytes(const DOCDRV::CStream& out) {
  return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
}

// A document prepared for writing single objects: header written, table sized.
inline void PrepareTable(Tarvoni::CPDF& pdf, std::uint32_t entries = 64) {
  Tarvoni::CPDFDocument& doc = pdf.Doc();
  doc.XRef.reset(new Tarvoni::CPDFXRef());
  doc.XRef->Grow(entries, 1);
}

// Runs a command and returns its standard output; status receives the exit code.
inline std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline std::string SaveFile(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(TARVONI_TEST_TMP) + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

} // namespace writer_test
