#pragma once

#include <cstdint>
#include <vector>

#include "tarvoni/document/pdf_gstate_sync.h"

namespace DOCDRV {
class CBaseObject;
class CBaseResource;
class CStream;
class CStreamObj;
class CString;
} // namespace DOCDRV

namespace Tarvoni {

struct CPDFParsedObj;
class CPDFExtGState;
class CPDFPage;
struct TPDFExtGState;

// What a stream's data is to the security handler: embedded files take the
// embedded-file crypt filter, metadata stays plain when the document says
// so, every other stream takes the stream filter.
enum class TStreamUse : std::uint8_t { Ordinary, EmbeddedFile, Metadata };

// What the objects of a document use of the file writer while they write
// themselves, and the few document services they need while content is
// built. The engine object implements it; the object model reaches the
// writer only through this interface, so it does not depend on the engine.
// Every writer throws its failures as DOCDRV::CDrvException.
class IObjectWriter {
 public:
  // The document's version code and compression level.
  virtual std::int32_t PDFVersionCode() const noexcept = 0;
  virtual std::int32_t CompressionLevel() const noexcept = 0;
  // True while pages are written before the close: fonts wait for it.
  virtual bool FlushingPages() const noexcept = 0;
  // The structure tree of tagged output exists.
  virtual bool HasStructureTree() const noexcept = 0;

  virtual CPDFPage* PageAt(std::int32_t index) const noexcept = 0;
  virtual DOCDRV::CStreamObj* NewStreamObject(std::uint32_t growStep) = 0;
  // Unlinks a stream object from the document's list and deletes it.
  virtual void DeleteStreamObject(DOCDRV::CStreamObj* stream) = 0;
  // Finds an ExtGState equal to the record or creates one.
  virtual CPDFExtGState* FindOrCreateExtGState(const TPDFExtGState& params) = 0;
  virtual DOCDRV::CStreamObj* XMPStream() const noexcept = 0;
  // The content interpreter that reports the end state of existing content.
  virtual TContentStateReader ContentStateReader() const noexcept = 0;

  virtual void WriteObjHeader(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) = 0;
  virtual void WriteObjNumber(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) = 0;
  virtual void WriteExtraKeys(const DOCDRV::CBaseObject* object, DOCDRV::CStream& out, std::int32_t number) = 0;
  virtual void WriteKeyList(std::int32_t number, const CPDFParsedObj* first, DOCDRV::CStream& out,
                            bool& separator) = 0;
  virtual void WriteObject(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) = 0;
  virtual void WriteObjectIfNeeded(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) = 0;
  virtual void WriteResourceObject(DOCDRV::CStream& out, DOCDRV::CBaseResource* resource) = 0;
  virtual void WriteReferencedObjects(DOCDRV::CStream& out, const DOCDRV::CBaseObject* object) = 0;
  // A key and a string value, encrypted for the object when the document is.
  virtual void WriteStringKey(DOCDRV::CStream& out, const char* key, DOCDRV::CString& value,
                              std::int32_t number) = 0;
  virtual void WriteLiteralKey(DOCDRV::CStream& out, const char* key, const char* bytes, std::uint32_t length,
                               std::int32_t number) = 0;
  virtual void WriteOutputIntentsKey(DOCDRV::CStream& out) = 0;
  // A key and the modification date of this output (the Info dictionary's
  // /ModDate), for objects that carry no date of their own.
  virtual void WriteOutputDateKey(DOCDRV::CStream& out, const char* key, std::int32_t number) = 0;
  // "/Length n>>stream\r\n" and the data of stream object `number`,
  // encrypted for it as its use asks when the document is encrypted;
  // "endstream" is the caller's.
  virtual void WriteStreamBytes(DOCDRV::CStream& out, const std::uint8_t* data, std::uint32_t length,
                                std::int32_t number, TStreamUse use) = 0;
  // The /Filter entry of an embedded file's stream dictionary: its Flate
  // filter, and the crypt filter that encrypts it when the document names one.
  virtual void WriteEmbeddedFileFilter(DOCDRV::CStream& out, bool flate) = 0;
  virtual void WriteStreamObject(DOCDRV::CStreamObj* stream) = 0;
  virtual void WriteStreamData(DOCDRV::CStreamObj* stream, std::int32_t number, bool keepFilters) = 0;
  virtual void WriteContentStreams(const std::vector<DOCDRV::CStreamObj*>& streams, bool separate,
                                   std::int32_t number) = 0;

 protected:
  ~IObjectWriter() = default;
};

} // namespace Tarvoni
