// Construction, reset, memory pools and node builders of the PDF reader.

#include "tarvoni/reader/pdf_file_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace Tarvoni {

namespace {
// The source file the reader's log entries name.
const char kSourceFile[] = "source/tarvoni/pdf_file_parser";
}

// The window starts empty, with m_Cur equal to m_End. m_Stream points at the reader's own m_File,
// so a memberwise copy would still read through the source object.
CPDFFileParser::CPDFFileParser(DOCDRV::CErrLog* errLog, void* mutex)
    : m_ErrLog(errLog), m_Mutex(mutex), m_Stream(&m_File), m_Cur(m_Window), m_End(m_Window) {}

CPDFFileParser::~CPDFFileParser() = default;

void CPDFFileParser::Raise(std::int32_t code) { throw DOCDRV::CDrvException(code); }

void CPDFFileParser::Log(int line, const char* message, std::int64_t objNum, std::int64_t offset) {
  LogFrom(kSourceFile, line, message, objNum, offset);
}

void CPDFFileParser::LogFrom(const char* sourceFile, int line, const char* message, std::int64_t objNum,
                             std::int64_t offset) {
  // Without a log the message is dropped. An offset above INT32_MAX does not fit the log's field
  // and is passed as -1.
  if (m_ErrLog != nullptr)
    m_ErrLog->AddMessage(sourceFile, line, message, static_cast<std::int32_t>(objNum),
                         offset > INT32_MAX ? -1 : static_cast<std::int32_t>(offset));
}

// Returns the reader to its state before parsing. Nodes live in the pools cleared below, so the
// pointers to them held by the reader are dropped as well; node pointers kept by a caller are
// invalid afterwards.
void CPDFFileParser::Reset() {
  m_AcroForm = m_Collection = m_Metadata = m_Outlines = m_PageLabels = m_StructTreeRoot = nullptr;
  m_MarkInfo = m_Names = m_OCProperties = m_ViewerPreferences = nullptr;
  m_Threads = nullptr;
  m_Catalog = m_Info = m_PageRoot = nullptr;
  m_FileID[0] = m_FileID[1] = nullptr;
  // A reader opened from another keeps the keys it was given.
  if ((m_Flags & FLAG_SECURITY_COPIED) == 0) {
    m_Security.Reset();
    m_Decrypting = false;
    m_EncryptObjNum = 0;
    m_CryptFilters.clear();
  }
  // Must follow the test above, which reads FLAG_SECURITY_COPIED. Clearing it means copied keys
  // survive one Reset, and the next one drops them unless the flag is set again.
  m_Flags = 0;
  m_VersionMajor = m_VersionMinor = 0;
  m_PageCount = 0;
  m_FirstSection = m_LastSection = nullptr;
  m_Entries.Clear();
  m_ObjStmStream.Close();
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
  // These records and the nodes in m_NodePool point at each other, so both are discarded in the
  // same Reset.
  m_ObjStreams.clear();
  m_ScannedObjStreams.clear();
  m_HybridStreamsRead.clear();
  m_HeaderOffsets.clear();
  m_Redirections.clear();
  m_NumberPool.Clear();
  m_IntPool.Clear();
  m_NamePool.Clear();
  m_NodePool.Clear();
  m_RefPool.Clear();
  m_StringPool.Clear();
  m_Nesting = m_ResolveDepth = 0;
  // The last read may have come from the object-stream stream closed above, so reading goes back
  // to the file before the seek.
  m_Stream = &m_File;
  Seek(0);
}

// Adds up the bytes reported as used in each chunk of the six node and text pools. Entries and
// object-stream records are not counted.
std::size_t CPDFFileParser::PoolBytes() const {
  std::size_t total = 0;
  for (const DOCDRV::CMemPool* pool : {&m_NumberPool, &m_IntPool, &m_NamePool, &m_NodePool, &m_RefPool, &m_StringPool}) {
    for (std::int32_t i = 0; i < pool->ChunkCount(); ++i) {
      std::uint32_t used = 0;
      pool->GetChunk(i, used);
      total += used;
    }
  }
  return total;
}

// A source of 10,000 bytes allows 14,096 entries, provided MAX_ENTRIES is not smaller.
std::uint64_t CPDFFileParser::EntryBound() const {
  // Every object needs at least a few bytes of the source, so a count far
  // beyond the source size comes from a damaged or hostile number.
  return std::min<std::uint64_t>(MAX_ENTRIES, m_SourceSize + 4096);
}

void CPDFFileParser::GrowEntries(std::uint64_t count) {
  // The array of entries never grows past what the source could describe;
  // objects found with larger numbers get entries of their own
  // (RegisterEntry).
  const std::uint64_t limit = EntryBound();
  // The request is cut silently, so a caller must not assume that `count` entries exist
  // afterwards.
  if (count > limit) count = limit;
  if (count <= m_Entries.DenseSize()) return;
  try {
    m_Entries.GrowDense(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    Raise(ERR_OUT_OF_MEMORY);
  }
}

// Returns null for a number at or above MAX_ENTRIES, so callers have to check. Running out of
// memory leaves through Raise, which throws.
TXRefEntry* CPDFFileParser::RegisterEntry(std::uint64_t n) {
  if (n >= MAX_ENTRIES) return nullptr;
  try {
    return m_Entries.Register(static_cast<std::uint32_t>(n), static_cast<std::size_t>(EntryBound()));
  } catch (const std::bad_alloc&) {
    Raise(ERR_OUT_OF_MEMORY);
  }
}

// Fills the part common to the nodes and links the node behind `prev`. With a null `prev` nothing
// is linked, so the caller must attach the first child to its container itself.
CPDFParsedObj* CPDFFileParser::InitNode(void* mem, std::uint32_t type, CPDFParsedObj* prev, const char*& key,
                                        std::uint32_t& keyLen) {
  auto* node = static_cast<CPDFParsedObj*>(mem);
  // The type sits above bit 25 and the key length in the low 26 bits: type 5 with a 4-byte key
  // gives 0x14000004.
  node->Header = (type << 26) | (keyLen & 0x03FFFFFFu);
  node->Next = nullptr;
  node->Key = key;
  // The node has taken the key; clearing the caller's variables keeps the next sibling from
  // getting it too.
  key = nullptr;
  keyLen = 0;
  if (prev != nullptr) prev->Next = node;
  return node;
}

// Like the builders below, this constructs the node in pool memory. The pool is given only a size
// and runs no destructors, so node types must not own heap memory.
CPDFParsedObj* CPDFFileParser::NewArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedArray))) CPDFParsedArray{};
  InitNode(n, potArray, prev, key, keyLen);
  n->First = nullptr;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewBool(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, bool value) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedBool))) CPDFParsedBool{};
  InitNode(n, potBool, prev, key, keyLen);
  n->Value = value ? 1 : 0;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewDictionary(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedDict))) CPDFParsedDict{};
  InitNode(n, potDictionary, prev, key, keyLen);
  n->First = nullptr;
  n->StreamOffset = 0;
  n->StreamLength = 0;
  return n;
}

// The node's type depends on isInt, and the other value is ignored. Code reading the node must
// check the type before casting.
CPDFParsedObj* CPDFFileParser::NewNumber(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, bool isInt,
                                         std::int64_t intValue, float realValue) {
  if (isInt) {
    auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedInt))) CPDFParsedInt{};
    InitNode(n, potInteger, prev, key, keyLen);
    n->Set(intValue);
    return n;
  }
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedReal))) CPDFParsedReal{};
  InitNode(n, potReal, prev, key, keyLen);
  n->Value = realValue;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewRealArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                                            float* data, std::uint32_t count) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedRealArray))) CPDFParsedRealArray{};
  InitNode(n, potRealArray, prev, key, keyLen);
  // The run is referenced, not copied, so it has to live as long as the node.
  n->Data = data;
  n->Count = count;
  return n;
}

// Records only the object and generation numbers, without checking that the object exists.
CPDFParsedObj* CPDFFileParser::NewReference(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                                            std::uint32_t objNum, std::uint32_t gen) {
  auto* n = new (m_RefPool.Alloc(sizeof(CPDFParsedRef))) CPDFParsedRef{};
  InitNode(n, potReference, prev, key, keyLen);
  n->ObjNum = objNum;
  n->Gen = gen;
  n->Resolved = nullptr;
  n->Imported = nullptr;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewIntArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                                           std::int32_t* data, std::uint32_t count) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedIntArray))) CPDFParsedIntArray{};
  InitNode(n, potIntArray, prev, key, keyLen);
  n->Data = data;
  n->Count = count;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewName(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                                       const char*& text, std::uint32_t& length) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedName))) CPDFParsedName{};
  InitNode(n, potName, prev, key, keyLen);
  n->Text = text;
  n->Length = length;
  // As with the key, the text now belongs to this node, and the caller's variables are emptied so
  // that it is not attached twice.
  text = nullptr;
  length = 0;
  return n;
}

CPDFParsedObj* CPDFFileParser::NewNull(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedObj))) CPDFParsedObj{};
  return InitNode(n, potNull, prev, key, keyLen);
}

CPDFParsedObj* CPDFFileParser::NewString(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                                         std::uint8_t*& data, std::uint32_t& length) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedString))) CPDFParsedString{};
  InitNode(n, potString, prev, key, keyLen);
  n->Data = data;
  n->Length = length;
  data = nullptr;
  length = 0;
  return n;
}

CPDFParsedObjStream* CPDFFileParser::NewObjStream() {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFParsedObjStream))) CPDFParsedObjStream{};
  const char* key = nullptr;
  std::uint32_t keyLen = 0;
  // The header says dictionary, so the type alone does not tell this node from a plain one.
  InitNode(n, potDictionary, nullptr, key, keyLen);
  auto rec = std::make_unique<TObjStreamRec>();
  rec->Owner = n;
  // m_ObjStreams owns the record and the node only borrows it. Moving the unique_ptr into the
  // vector leaves the record's address unchanged.
  n->Record = rec.get();
  m_ObjStreams.push_back(std::move(rec));
  return n;
}

CPDFXRefSection* CPDFFileParser::NewXRefSection(std::uint64_t start, std::uint64_t end) {
  auto* n = new (m_NodePool.Alloc(sizeof(CPDFXRefSection))) CPDFXRefSection{};
  const char* key = nullptr;
  std::uint32_t keyLen = 0;
  InitNode(n, potXRefSection, nullptr, key, keyLen);
  // Sections form a list in both directions. After A and then B, A.Next is B, B.Link is A,
  // m_FirstSection is A and m_LastSection is B.
  n->Link = m_LastSection;
  n->Start = start;
  n->End = end;
  if (m_LastSection != nullptr) m_LastSection->Next = n;
  if (m_FirstSection == nullptr) m_FirstSection = n;
  m_LastSection = n;
  return n;
}

// Resets the import marks of the entries only; the Imported field of reference nodes is left as it
// is.
void CPDFFileParser::ClearImportRefs() {
  m_Entries.ForEach([](TXRefEntry& e) { e.Imported = nullptr; });
  m_ImportFlags = 0;
}

std::int32_t CPDFFileParser::FindParentSlot(const CPDFParsedObj* node, std::int32_t n) const {
  // Only PARENT_SLOTS parents are stored, so deeper levels are not searched and -1 does not prove
  // that a node is absent from them.
  if (n > PARENT_SLOTS) n = PARENT_SLOTS;
  // Closes in from both ends: for n = 5 the slots are tested in the order 0, 4, 1, 3, 2. With n =
  // 0 the loop does not run.
  for (std::int32_t lo = 0, hi = n - 1; lo <= hi; ++lo, --hi) {
    if (m_ParentSlots[lo] == node) return lo;
    if (m_ParentSlots[hi] == node) return hi;
  }
  return -1;
}

void CPDFFileParser::ReleaseObjStreams() { ReleaseObjStreamData(false); }

void CPDFFileParser::ReleaseObjStreamData(bool evenUntaken) {
  auto done = [evenUntaken](const std::unique_ptr<TObjStreamRec>& rec) {
    // A record stays while it has no data, is being loaded, or still has objects to hand out. With
    // N = 10 and Taken = 7 it goes only when evenUntaken is set.
    if (!rec->HasData || rec->Loading || (rec->Taken < rec->N && !evenUntaken)) return false;
    // The node outlives its record, so its pointer is cleared before erase destroys the record.
    rec->Owner->Record = nullptr;
    return true;
  };
  m_ObjStreams.erase(std::remove_if(m_ObjStreams.begin(), m_ObjStreams.end(), done), m_ObjStreams.end());
  // The object-stream stream may have read freed data; nothing is read from
  // it again before a seek attaches a live buffer.
  if (m_Stream == &m_ObjStmStream) UseFileStream();
  m_ObjStmStream.Close();
  // The window may still hold bytes from the stream just closed.
  InvalidateWindow();
  m_EndobjSeen = {};
  m_EndstreamSpans = {};
}

} // namespace Tarvoni
