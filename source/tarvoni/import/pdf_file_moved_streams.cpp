// Imported streams out of memory: past the document's budget the stored
// bytes of a stream copied without change are read again from the import
// file when the document is written (a merge then holds no more than the
// budget of them), or go to the document's spill file where the file cannot
// be read again. The written bytes are the same whichever place they took.
#include <cstdio>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_spill_file.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_embedded_file.h"

namespace Tarvoni {

bool CPDFFile::PastStreamBudget(std::uint32_t size) { return size > 0 && m_Engine.ContentSpill().PastBudget(size); }

DOCDRV::CByteStore* CPDFFile::StoreOfStream(CPDFParsedDict* stream, std::uint64_t size) {
  // Decrypted bytes differ from the file's; a buffer may be gone by then.
  if (IsEncrypted() || SourceIsMemory() || FileNameA().empty() || size == 0) return nullptr;
  if (size != stream->StreamLength || stream->StreamOffset + size > SourceSize()) return nullptr;
  CImportedFileStores& stores = m_Engine.ImportedFiles();
  if (m_FileStoreGeneration != stores.Generation()) {
    std::FILE* file = m_File.GetFile();
    if (!file) return nullptr;
    m_FileStore = stores.For(FileNameA(), ::fileno(file));
    m_FileStoreGeneration = stores.Generation();
  }
  return m_FileStore;
}

// Objects that hold their stored data whole (copied streams, embedded files).
template <class TObject>
void CPDFFile::MoveOutData(TObject& object, CPDFParsedDict* stream) {
  const std::uint32_t size = object.DataSize();
  if (object.IsMovedOut() || !PastStreamBudget(size)) return;
  if (DOCDRV::CByteStore* store = stream ? StoreOfStream(stream, size) : nullptr) object.PlaceIn(*store, static_cast<std::int64_t>(stream->StreamOffset));
  else object.MoveToSpill(m_Engine.ContentSpill());
}

void CPDFFile::MoveOutStreamData(CPDFImportedObject& object, CPDFParsedDict* stream) { MoveOutData(object, stream); }

void CPDFFile::MoveOutStreamData(CPDFEmbFile& file, CPDFParsedDict* stream) { MoveOutData(file, stream); }

void CPDFFile::MoveOutStreamData(DOCDRV::CStreamObj& content, CPDFParsedDict* stream) {
  const std::uint32_t size = content.GetSize();
  if (content.IsSpilled() || !PastStreamBudget(size)) return;
  if (DOCDRV::CByteStore* store = stream ? StoreOfStream(stream, size) : nullptr)
    content.PlaceIn(*store, static_cast<std::int64_t>(stream->StreamOffset), size);
  else content.MoveToSpill(m_Engine.ContentSpill());
}

} // namespace Tarvoni
