// DeviceN and NChannel colour spaces and their attributes dictionary.
#include "tarvoni/colour/pdf_devicen_colorspace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kUnknownError;
using Tarvoni::EngineErr::kOutOfMemory;

// Converts colours of several colorants by evaluating a tint transform into the alternate space,
// which then yields RGB, CMYK or gray, and writes the space with its attributes. PrepareConversion
// must succeed first, as it sets the counts the evaluation works with. PrepareConversionEx can add
// tables per colorant, which ConvertBytes multiplies together instead of evaluating the transform.
// These methods share the buffers m_Inputs and m_Outputs, so each conversion overwrites the values
// of the one before. For output, AssignObjNumbers numbers the space and what it refers to, then
// WriteObject writes the same objects.
bool SameText(const DOCDRV::CPDFName& a, const DOCDRV::CPDFName& b) {
  // Null text equals only null text, and the early return keeps null pointers away from memcmp.
  if (!a.Text() || !b.Text()) return a.Text() == b.Text();
  return a.Length() == b.Length() && std::memcmp(a.Text(), b.Text(), a.Length()) == 0;
}

// Searches from both ends at once; the first match from either end wins.
template <class Match>
std::int32_t FindFromBothEnds(std::size_t count, Match match) {
  // Without this, count - 1 would wrap round to the largest size_t.
  if (count == 0) return -1;
  std::size_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    // With duplicates the result need not be the lowest index: for five entries that match at 1
    // and 4, the first round tests 0, then 4, and returns 4.
    if (match(lo)) return static_cast<std::int32_t>(lo);
    if (match(hi)) return static_cast<std::int32_t>(hi);
    ++lo;
    // With a single entry hi is already 0 here; decrementing it would wrap and send the loop past
    // the end.
    if (hi == 0) break;
    --hi;
  }
  return -1;
}

// A missing space is written as null so that its key keeps a value; leaving it out would make the
// next name in the dictionary the value.
void WriteSpaceName(IPDFColorSpace* space, DOCDRV::CStream& out) {
  if (space) space->WriteName(out);
  else Put(out, " null");
}
} // namespace

// ---------------------------------------------------------------------------
// Attributes

CDeviceNOptions::~CDeviceNOptions() = default;

std::int32_t CDeviceNOptions::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // An object reached through several holders takes a number only once; later calls hand next back
  // unchanged.
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Colorants)
    for (const auto& entry : *Colorants)
      if (entry->Space && !entry->Space->IsNameOnly()) next = entry->Space->AssignObjNumbers(next, mark, numberPass);
  if (Process && Process->Space && !Process->Space->IsNameOnly())
    next = Process->Space->AssignObjNumbers(next, mark, numberPass);
  if (MixingHints)
    for (const auto& gain : MixingHints->DotGain)
      if (gain->Function) next = gain->Function->AssignObjNumbers(next, mark, numberPass);
  return next;
}

std::int32_t CDeviceNOptions::FindColorant(const DOCDRV::CPDFName& name) const {
  if (!Colorants) return -1;
  return FindFromBothEnds(Colorants->size(), [&](std::size_t i) { return SameText((*Colorants)[i]->Name, name); });
}

std::int32_t CDeviceNOptions::FindProcessColorant(const DOCDRV::CPDFName& name) const {
  if (!Process) return -1;
  return FindFromBothEnds(Process->Components.size(),
                          [&](std::size_t i) { return SameText(*Process->Components[i], name); });
}

std::int32_t CDeviceNOptions::WriteObject(bool nchannel, IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return 0;
  // Set before the referenced objects are written, so that a path leading back here ends at the
  // check above.
  SetWritten();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  if (nchannel) Put(out, "/Subtype/NChannel");
  if (Colorants) {
    Put(out, "/Colorants<<");
    for (const auto& entry : *Colorants) {
      entry->Name.Write(out);
      WriteSpaceName(entry->Space, out);
    }
    Put(out, ">>");
  }
  if (Process) {
    Put(out, "/Process<</ColorSpace");
    WriteSpaceName(Process->Space, out);
    Put(out, "/Components[");
    for (const auto& name : Process->Components) name->Write(out);
    Put(out, "]>>");
  }
  if (MixingHints) {
    Put(out, "/MixingHints<<");
    // The flags, not the list sizes, decide what is written: a set flag with an empty list still
    // gives an empty dictionary or array.
    if (MixingHints->HasSolidities) {
      Put(out, "/Solidities<<");
      for (const auto& s : MixingHints->Solidities) {
        s->Name.Write(out);
        PutF(out, " %f", static_cast<double>(s->Value));
      }
      Put(out, ">>");
    }
    if (MixingHints->HasPrintingOrder) {
      Put(out, "/PrintingOrder[");
      for (const auto& name : MixingHints->PrintingOrder) name->Write(out);
      Put(out, "]");
    }
    if (MixingHints->HasDotGain) {
      Put(out, "/DotGain<<");
      for (const auto& gain : MixingHints->DotGain) {
        gain->Name.Write(out);
        if (gain->Function) PutF(out, " %R", gain->Function->GetObjNum(), 0);
        else Put(out, " null");
      }
      Put(out, ">>");
    }
    Put(out, ">>");
  }
  WriteDictEnd(out);
  // Indirect objects cannot nest, so the referenced ones follow once this dictionary is closed.
  // The conditions match those in AssignObjNumbers; they must change together, or a numbered
  // object would go unwritten or an unnumbered one be written.
  if (Colorants)
    for (const auto& entry : *Colorants)
      if (entry->Space && !entry->Space->IsNameOnly()) entry->Space->WriteObject(pdf, out);
  if (Process && Process->Space && !Process->Space->IsNameOnly()) Process->Space->WriteObject(pdf, out);
  if (MixingHints)
    for (const auto& gain : MixingHints->DotGain)
      if (gain->Function) gain->Function->WriteObject(pdf, out);
  return 0;
}

// ---------------------------------------------------------------------------
// DeviceN

CDeviceNColorSpace::CDeviceNColorSpace(CColorManager* manager) noexcept : IPDFColorSpace(esDeviceN, manager) {}
CDeviceNColorSpace::~CDeviceNColorSpace() = default;

std::int32_t CDeviceNColorSpace::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = IPDFColorSpace::AssignObjNumbers(next, mark, numberPass);
  if (m_Alternate && !m_Alternate->IsNameOnly()) next = m_Alternate->AssignObjNumbers(next, mark, numberPass);
  if (m_TintTransform) next = m_TintTransform->AssignObjNumbers(next, mark, numberPass);
  if (m_Attributes) next = m_Attributes->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// The name joins the list only once its text is set, so a failure leaves the colorants as they
// were. Any negative result of SetStr is reported as out of memory.
std::int32_t CDeviceNColorSpace::AddColorant(const char* name, bool utf8) {
  try {
    auto entry = std::make_unique<DOCDRV::CPDFName>();
    if (entry->SetStr(name, utf8) < 0) return kOutOfMemory;
    m_Colorants.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

std::int32_t CDeviceNColorSpace::FindColorant(const char* name, bool utf8) const {
  if (!name) return -1;
  return FindFromBothEnds(m_Colorants.size(),
                          [&](std::size_t i) { return m_Colorants[i]->CompareText(name, utf8) == 0; });
}

// Creates the attributes on the first call and returns the same object afterwards. Unlike
// AddColorant, it reports lack of memory by throwing.
CDeviceNOptions& CDeviceNColorSpace::MakeAttributes() {
  if (!m_Attributes) {
    try {
      m_Attributes = std::make_unique<CDeviceNOptions>();
    } catch (const std::bad_alloc&) {
      throw DOCDRV::CDrvException(kOutOfMemory);
    }
  }
  return *m_Attributes;
}

// Without an alternate, this and the next two getters answer as for gray with one component, in
// line with the /DeviceGray that WriteObject then puts out.
std::int32_t CDeviceNColorSpace::GetDeviceFamily() const { return m_Alternate ? m_Alternate->GetDeviceFamily() : 2; }
std::int32_t CDeviceNColorSpace::GetAlternateType() const {
  return m_Alternate ? m_Alternate->GetColorSpaceType() : esDeviceGray;
}
std::int32_t CDeviceNColorSpace::GetNumDeviceComponents() const {
  return m_Alternate ? m_Alternate->GetNumDeviceComponents() : 1;
}

// Only the alternate's conversions go. The tint tables hold components of the alternate space,
// from before its conversion to a target, so they do not depend on what is dropped.
void CDeviceNColorSpace::FreeConversions() {
  if (m_Alternate) m_Alternate->FreeConversions();
}

// Replaces each non-empty name that is not valid UTF-8 by one built from its position, so a bad
// third name becomes ChangeColorantName3. Returns true when no name had to change.
bool CDeviceNColorSpace::CheckColorantNames() {
  bool unchanged = true;
  for (std::size_t i = 0; i < m_Colorants.size(); ++i) {
    DOCDRV::CPDFName& name = *m_Colorants[i];
    if (name.IsEmpty() || name.IsValidUTF8()) continue;
    char text[40];
    std::snprintf(text, sizeof(text), "ChangeColorantName%d", static_cast<int>(i + 1));
    if (name.SetStr(text, true) < 0) throw DOCDRV::CDrvException(kOutOfMemory);
    unchanged = false;
  }
  return unchanged;
}

std::int32_t CDeviceNColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  if (!m_Alternate || !m_TintTransform) return kUnknownError;
  // The tint transform depends on neither intent nor target, so once it is prepared only the
  // alternate has to follow a change of these.
  if (GetFlags() & kFlagPrepared) return m_Alternate->PrepareConversion(intent, target);
  // all_of is true for an empty list, so a space without colorants gets the flag too.
  const bool allNone = std::all_of(m_Colorants.begin(), m_Colorants.end(),
                                   [](const auto& name) { return name->CompareStr("None") == 0; });
  if (allNone) SetFlags(kFlagAllNone);
  m_Tables.clear();
  std::int32_t rc = m_Alternate->PrepareConversion(intent, target);
  if (rc < 0) return rc;
  m_NumColorants = GetNumComponents();
  m_NumOutputs = GetNumDeviceComponents();
  // The conversions keep one colour's inputs and outputs in fixed buffers.
  if (m_NumColorants > kMaxColorants || m_NumOutputs < 1 || m_NumOutputs > 4) return kUnknownError;
  rc = m_TintTransform->Prepare(m_NumColorants, m_NumOutputs);
  if (rc < 0) return rc;
  // Set only after every check has passed; after a failure the space stays unprepared and the next
  // call starts again.
  SetFlags(kFlagPrepared);
  m_Target = target;
  m_Intent = intent >= 0 && intent <= 3 ? intent : riRelativeColorimetric;
  return 0;
}

// The product of complements that combines the per-colorant tables equals
// the tint transform only where an un-inked colorant gives component 0, so
// tables are built only for alternates of the CMYK family; the others
// convert every colour through the tint transform.
std::int32_t CDeviceNColorSpace::PrepareConversionEx(std::int32_t intent, std::int32_t target,
                                                     std::uint32_t bitsPerComponent) {
  std::int32_t rc = PrepareConversion(intent, target);
  if (rc < 0) return rc;
  // PrepareConversion leaves old tables in place when the space is already prepared. Empty tables
  // are a valid state: ConvertBytes then evaluates the transform for each colour.
  m_Tables.clear();
  if (m_Alternate->GetDeviceFamily() != 1 || m_NumColorants == 0) return 0;
  const std::int32_t n = m_NumOutputs;
  try {
    // One block of 256 entries of n bytes per colorant. With 2 colorants and 4 outputs that is
    // 2048 bytes, and level 10 of colorant 1 lies at 1024 + 10 * 4 = 1064.
    m_Tables.assign(static_cast<std::size_t>(m_NumColorants) * static_cast<std::size_t>(n) * 256u, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  m_TableStride = n * 256;
  // For 1, 2 and 4 bits only the first 2, 4 or 16 entries are filled, so the source bytes must
  // then be raw sample values, not values scaled to 255.
  const std::uint32_t levels =
      (bitsPerComponent == 1 || bitsPerComponent == 2 || bitsPerComponent == 4) ? (1u << bitsPerComponent) : 256u;
  std::fill(m_Inputs, m_Inputs + kMaxColorants, 0.0f);
  for (std::int32_t i = 0; i < m_NumColorants; ++i) {
    for (std::uint32_t j = 0; j < levels; ++j) {
      // Spreads the sample values over 0..255: with 2 bits, 0, 1, 2 and 3 become 0, 85, 170 and
      // 255.
      const std::uint32_t level = levels == 256 ? j : j * 255 / (levels - 1);
      m_Inputs[i] = static_cast<float>(level) / 255.0f;
      m_TintTransform->Evaluate(m_Inputs, m_NumColorants, m_Outputs, n);
      LimitColorComponents(m_Outputs, n);
      std::uint8_t* entry = &m_Tables[static_cast<std::size_t>(i * m_TableStride) + j * static_cast<std::size_t>(n)];
      for (std::int32_t k = 0; k < n; ++k) {
        // Stores the complement, so 255 means no ink and a component of 0.2 gives 204.
        const float v = 255.0f - 255.0f * m_Outputs[k];
        entry[k] = static_cast<std::uint8_t>(v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<std::int32_t>(v));
      }
    }
    // Each table is made with the other colorants at zero; without this reset the next one would
    // include this colorant at full strength.
    m_Inputs[i] = 0.0f;
  }
  return 0;
}

std::int32_t CDeviceNColorSpace::ConvertFloats(std::int32_t target, const float* source, std::uint8_t* dest) {
  if (!m_Alternate || !m_TintTransform || !(GetFlags() & kFlagPrepared)) {
    // An unprepared space gives zero bytes, and the result is still the number of bytes for the
    // target.
    std::memset(dest, 0, target == 1 ? 4 : target == 0 ? 3 : 1);
    return target == 1 ? 4 : target == 0 ? 3 : 1;
  }
  // Components that the transform does not fill then read as zero instead of keeping an earlier
  // colour's values.
  std::fill(m_Outputs, m_Outputs + 4, 0.0f);
  m_TintTransform->Evaluate(source, m_NumColorants, m_Outputs, m_NumOutputs);
  LimitColorComponents(m_Outputs, m_NumOutputs);
  if (target == 0) return m_Alternate->ConvertToRGBF(m_Outputs, dest);
  if (target == 1) return m_Alternate->ConvertToCMYKF(m_Outputs, dest);
  return m_Alternate->ConvertToGrayF(m_Outputs, dest);
}

std::int32_t CDeviceNColorSpace::ConvertBytes(std::int32_t target, const std::uint8_t* source, std::uint8_t* dest) {
  if (m_Tables.empty()) {
    // This path can run before PrepareConversion has checked the count, so the cap keeps the
    // writes inside m_Inputs.
    const std::int32_t count = std::min(GetNumComponents(), kMaxColorants);
    for (std::int32_t i = 0; i < count; ++i) m_Inputs[i] = source[i] / 255.0f;
    return ConvertFloats(target, m_Inputs, dest);
  }
  const std::int32_t n = m_NumOutputs;
  // 255 is the neutral start of the product: no ink yet.
  std::uint32_t acc[4] = {255, 255, 255, 255};
  for (std::int32_t i = m_NumColorants - 1; i >= 0; --i) {
    const std::uint8_t* entry = &m_Tables[static_cast<std::size_t>(i * m_TableStride) + source[i] * static_cast<std::size_t>(n)];
    for (std::int32_t k = 0; k < n; ++k) {
      // Divides by 255 with rounding, without a division instruction for it. Two entries of 204
      // give 41616 + 128 = 41744, then (163 + 41744) / 256 = 163. The component becomes 255 - 163
      // = 92, about 36 percent, as two 20 percent inks combine to 1 - 0.8 * 0.8.
      const std::uint32_t d = entry[k] * acc[k] + 128;
      acc[k] = (d / 256 + d) / 256;
    }
  }
  std::uint8_t values[4];
  for (std::int32_t k = 0; k < n; ++k) values[k] = static_cast<std::uint8_t>(255 - acc[k]);
  if (target == 0) return m_Alternate->ConvertToRGB(values, dest);
  if (target == 1) return m_Alternate->ConvertToCMYK(values, dest);
  return m_Alternate->ConvertToGray(values, dest);
}

std::int32_t CDeviceNColorSpace::ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) { return ConvertBytes(0, s, d); }
std::int32_t CDeviceNColorSpace::ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) { return ConvertBytes(1, s, d); }
std::int32_t CDeviceNColorSpace::ConvertToGray(const std::uint8_t* s, std::uint8_t* d) { return ConvertBytes(2, s, d); }
std::int32_t CDeviceNColorSpace::ConvertToRGBF(const float* s, std::uint8_t* d) { return ConvertFloats(0, s, d); }
std::int32_t CDeviceNColorSpace::ConvertToCMYKF(const float* s, std::uint8_t* d) { return ConvertFloats(1, s, d); }
std::int32_t CDeviceNColorSpace::ConvertToGrayF(const float* s, std::uint8_t* d) { return ConvertFloats(2, s, d); }

// Names are compared position by position. The same names in another order make a different space,
// because colour values follow the order of the colorants.
bool CDeviceNColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (other.Kind() != esDeviceN) return false;
  const auto& dn = static_cast<const CDeviceNColorSpace&>(other);
  if (dn.m_Colorants.size() != m_Colorants.size()) return false;
  for (std::size_t i = 0; i < m_Colorants.size(); ++i)
    if (!SameText(*m_Colorants[i], *dn.m_Colorants[i])) return false;
  return true;
}

void CDeviceNColorSpace::SetAlternate(IPDFColorSpace* space) {
  m_Alternate = space;
  // Numbering and writing skip objects that are not marked used, and this space will refer to its
  // alternate.
  if (space) space->SetUsed();
}

void CDeviceNColorSpace::SetColorManager(CColorManager* manager) {
  m_ColorManager = manager;
  if (m_Alternate) m_Alternate->SetColorManager(manager);
}

void CDeviceNColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

void CDeviceNColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  Put(out, "[/DeviceN[");
  for (const auto& name : m_Colorants) name->Write(out);
  Put(out, "]");
  if (m_Alternate) m_Alternate->WriteName(out);
  else Put(out, "/DeviceGray");
  PutF(out, " %R", m_TintTransform ? m_TintTransform->GetObjNum() : 0, 0);
  if (m_Attributes) PutF(out, " %R", m_Attributes->GetObjNum(), 0);
  Put(out, "]");
  WriteObjEnd(out);
  // The array above holds only names and references, so the objects behind them follow here. The
  // kind of this space decides whether the attributes are written as NChannel.
  if (m_Alternate && !m_Alternate->IsNameOnly()) m_Alternate->WriteObject(pdf, out);
  if (m_TintTransform) m_TintTransform->WriteObject(pdf, out);
  if (m_Attributes) m_Attributes->WriteObject(m_Kind == esNChannel, pdf, out);
}

} // namespace Tarvoni
