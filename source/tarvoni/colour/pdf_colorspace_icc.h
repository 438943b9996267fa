#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/document/imported_source.h"
#include "tarvoni/document/pdf_imported_object.h"

namespace Tarvoni {

// The stream object of an embedded ICC profile: used by ICC-based colour
// spaces, output intents and the colour manager's soft proof. It holds the
// profile bytes (compressed when the document compresses), the number of
// components, an optional alternate space, range and metadata stream.
// Created in use, so that it is written with whatever refers to it.
class CICCProfStream : public DOCDRV::CStreamObj, public IImportedSource {
 public:
  static constexpr std::int32_t kTypeCode = 49;
  static constexpr float kNoRange = -10000.0f;

  CICCProfStream() noexcept;
  ~CICCProfStream() override = default;

  // The dictionary and the data; once. Throws writer failures.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // Holders of the stream (colour spaces, output intents).
  std::int32_t RefCount = 1;
  IPDFColorSpace* Alternate = nullptr;  // not owned
  DOCDRV::CStreamObj* Metadata = nullptr;  // not owned
  std::int32_t N = 0;
  float Range[8] = {kNoRange, 0, 0, 0, 0, 0, 0, 0};
  // What identifies the profile among those of an import: MD5 over N and the
  // profile's description (or its data when it has none). Only streams
  // whose data starts with a readable profile header have one.
  std::unique_ptr<std::array<std::uint8_t, 16>> Digest;

  // A profile stream of an input file keeps the stream as read for the
  // readers of copied values that lead to it (an image's colour space
  // array, a group's /CS): they read /N, /Alternate and the data there.
  std::unique_ptr<CPDFImportedObject> Source;
  const CPDFImportedObject* ImportedSource() const noexcept override { return Source.get(); }
};

// [/ICCBased stream]: converts through lcms2 from its embedded profile to
// the colour manager's target profile when there is a colour manager, and
// through its alternate space otherwise or when the profile is unusable.
class CICCBasedColorSpace final : public IPDFColorSpace {
 public:
  // Class flags.
  static constexpr std::uint32_t kProfileFailed = 1;
  static constexpr std::uint32_t kNoProofing = 2;
  static constexpr std::uint32_t kAlternateChecked = 4;
  static constexpr std::uint32_t kLabData = 8;

  explicit CICCBasedColorSpace(CColorManager* manager) noexcept;
  ~CICCBasedColorSpace() override;

  std::int32_t ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToCMYKF(const float* s, std::uint8_t* d) override;
  std::int32_t ConvertToGray(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToGrayF(const float* s, std::uint8_t* d) override;
  std::int32_t ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) override;
  std::int32_t ConvertToRGBF(const float* s, std::uint8_t* d) override;
  void* GetICCProfile() override;
  void FreeConversions() override;
  std::int32_t GetDeviceFamily() const override;
  std::int32_t GetAlternateType() const override;
  // The alternate that colours convert through: the stream's, when it takes
  // as many components as the profile (colour values carry /N of them).
  // The stream keeps and writes its alternate either way.
  IPDFColorSpace* GetAlternate() const override {
    IPDFColorSpace* alternate = m_Stream ? m_Stream->Alternate : nullptr;
    return alternate && alternate->GetNumComponents() == m_Stream->N ? alternate : nullptr;
  }
  std::int32_t GetColorSpaceType() const override { return esICCBased; }
  std::int32_t GetNumComponents() const override { return m_Stream ? m_Stream->N : 0; }
  std::int32_t GetNumDeviceComponents() const override { return GetNumComponents(); }
  void* GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) override;
  std::int32_t PrepareConversion(std::int32_t intent, std::int32_t target) override;
  bool IsAdditive() const override { return GetNumComponents() != 4; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override;
  bool IsNameOnly() const override { return false; }
  void SetAlternate(IPDFColorSpace* space) override;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteName(DOCDRV::CStream& out) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  void SetProfileStream(CICCProfStream* stream) noexcept { m_Stream = stream; }
  // The profile stream holds another profile now: the profile opened from
  // it and every conversion made with it are dropped.
  void ProfileReplaced();
  CICCProfStream* ProfileStream() const noexcept { return m_Stream; }

 private:
  std::int32_t Convert(std::int32_t target, const std::uint8_t* s, std::uint8_t* d);
  void EncodeFloats(const float* s);
  TMultiEntry& Entry(std::int32_t target, std::int32_t intent) noexcept {
    return m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2];
  }

  std::uint8_t m_Scratch[4] = {};
  TMultiEntry m_Entries[3][4];
  void* m_Profile = nullptr;  // cmsHPROFILE, opened on first use
  CICCProfStream* m_Stream = nullptr;  // the document's object list owns it
};

} // namespace Tarvoni
