// Passwords reach the engine as UTF-8 text: the host's Windows-Latin-1 view
// puts "?" for every character it lacks, and a document encrypted under
// those "?" would open with them, not with the password the caller typed.
// For the length of one engine call the engine reads its 8-bit text
// arguments as UTF-8; the caller's flags come back afterwards.
#pragma once

#include <cstdint>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/engine_errors.h"

class UTF8PasswordScope {
 public:
  explicit UTF8PasswordScope(Tarvoni::IPDF* pdf) : m_PDF(pdf), m_Saved(Tarvoni::GetGStateFlags(pdf)) {
    Tarvoni::SetGStateFlags(m_PDF, m_Saved | Tarvoni::EngineFlags::gfAnsiStringIsUTF8, true);
  }
  ~UTF8PasswordScope() { Tarvoni::SetGStateFlags(m_PDF, m_Saved, true); }
  UTF8PasswordScope(const UTF8PasswordScope&) = delete;
  UTF8PasswordScope& operator=(const UTF8PasswordScope&) = delete;

 private:
  Tarvoni::IPDF* m_PDF;
  std::uint32_t m_Saved;
};
