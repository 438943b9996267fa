#pragma once

// The PDF file reader (this folder: lexer, parsed objects, cross-reference
// data, object streams, repair, stream data; it needs nothing of the
// writer). It opens a file, a memory buffer or a second reader over the
// same source, finds the cross-reference data (tables, streams, hybrid
// sections, the /Prev chain, object streams), repairs damaged files by
// scanning, and turns objects into trees of parsed nodes on demand. It never
// loads a whole file: it tokenises through a 1,024-byte read window.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_mempool.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_decode_params.h"
#include "tarvoni/reader/pdf_parsed_obj.h"
#include "tarvoni/reader/pdf_reader_errors.h"
#include "tarvoni/reader/pdf_xref_entries.h"
#include "tarvoni/security/pdf_encrypt.h"

namespace Tarvoni {

// Password type flags of the open operations.
enum TPwdType : std::uint32_t {
  ptOpen = 0,
  ptOwner = 1,
  ptForceRepair = 2,
  ptDontCopyBuf = 4,
};

// Identity of the object being parsed: number and generation word (bit 30
// set when it comes from an object stream).
struct TObjIdent {
  std::uint32_t ObjNum;
  std::uint32_t Gen;
};

class CPDFFileParser {
 public:
  // Flag word bits.
  static constexpr std::uint32_t FLAG_NO_DECRYPT = 0x1;
  static constexpr std::uint32_t FLAG_REPAIR = 0x2;
  static constexpr std::uint32_t FLAG_SECURITY_COPIED = 0x4;
  static constexpr std::uint32_t FLAG_TRAILERS_REVERSED = 0x20000;

  // Hard bounds that keep hostile input from exhausting the machine.
  // Nested arrays and dictionaries: deep enough that a value nested past
  // the importer's copy limit (1023 levels) still reaches the importer,
  // which refuses it, inside the object holding it; each level costs a few
  // hundred bytes of stack.
  static constexpr int MAX_NESTING = 1100;
  static constexpr int MAX_RESOLVE_DEPTH = 48;        // resolutions inside resolutions
  static constexpr int MAX_REDIRECTIONS = 32;         // bodies that are references
  static constexpr std::uint32_t MAX_ENTRIES = 8388608;  // largest object count accepted

  explicit CPDFFileParser(DOCDRV::CErrLog* errLog = nullptr, void* mutex = nullptr);
  virtual ~CPDFFileParser();
  CPDFFileParser(const CPDFFileParser&) = delete;
  CPDFFileParser& operator=(const CPDFFileParser&) = delete;

  // Forgets the whole document; keeps the source.
  virtual void Reset();

  // ---- Sources and opening -------------------------------------------------
  // Store the name the source is reopened by (one of the two forms);
  // backslashes become slashes except a leading pair.
  std::int32_t SetFileNameA(const char* name, std::size_t length);
  std::int32_t SetFileNameW(const std::uint16_t* name, std::size_t length);
  const std::string& FileNameA() const { return m_FileName; }
  // A path as SetFileNameA stores it (throws std::bad_alloc).
  static std::string StoredName(std::string path);
  std::int32_t OpenFile(const char* path, std::uint32_t pwdType = ptOpen, const char* password = nullptr);
  std::int32_t Open(bool ownerPassword, const char* password, std::int32_t opt1, std::int32_t opt2);
  std::int32_t OpenBuffer(const std::uint8_t* data, std::uint64_t size, std::uint32_t pwdType,
                          const char* password, std::int32_t opt1, std::int32_t opt2);
  std::int32_t OpenFromParser(CPDFFileParser& other);
  std::int32_t OpenByScanning(bool ownerPassword, const char* password, std::int32_t opt1,
                              std::int32_t opt2);
  std::int32_t ReopenFile();
  // Closes the source file but keeps its name, so that ReopenFile can open
  // it again; a memory source stays as it is.
  void CloseSourceFile();
  bool SourceIsMemory() const { return m_File.IsMemoryMode(); }
  bool SourceIsOpen() const { return m_File.IsMemoryMode() || m_File.GetFile() != nullptr; }
  // Makes the reader read the caller's memory (borrowed, or copied) without
  // opening it as a document; the token readers can then be used directly.
  std::int32_t AttachSource(const std::uint8_t* data, std::uint64_t size, bool copy);
  std::int32_t CheckHeader(const char* headerText);

  // ---- Node builders -------------------------------------------------------
  CPDFParsedObj* NewArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen);
  CPDFParsedObj* NewBool(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, bool value);
  CPDFParsedObj* NewDictionary(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen);
  CPDFParsedObj* NewNumber(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, bool isInt,
                           std::int64_t intValue, float realValue);
  CPDFParsedObj* NewRealArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, float* data,
                              std::uint32_t count);
  CPDFParsedObj* NewReference(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                              std::uint32_t objNum, std::uint32_t gen);
  CPDFParsedObj* NewIntArray(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                             std::int32_t* data, std::uint32_t count);
  CPDFParsedObj* NewName(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen, const char*& text,
                         std::uint32_t& length);
  CPDFParsedObj* NewNull(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen);
  CPDFParsedObj* NewString(CPDFParsedObj* prev, const char*& key, std::uint32_t& keyLen,
                           std::uint8_t*& data, std::uint32_t& length);
  CPDFParsedObjStream* NewObjStream();
  CPDFXRefSection* NewXRefSection(std::uint64_t start, std::uint64_t end);
  void ReleaseObjStreams();
  // Forgets the engine objects recorded for every entry (the engine
  // document they belonged to is gone).
  void ClearImportRefs();
  // The parent chain of the page-tree walk: index of node among the first n
  // slots, compared alternately from both ends, or -1.
  std::int32_t FindParentSlot(const CPDFParsedObj* node, std::int32_t n) const;
  static constexpr std::int32_t PARENT_SLOTS = 1024;
  CPDFParsedObj* m_ParentSlots[PARENT_SLOTS] = {};
  std::uint32_t m_ImportFlags = 0;

  // ---- Read window and lexer -----------------------------------------------
  bool FillBuffer(std::size_t n);
  bool EnsureBytes(std::size_t n);
  void Seek(std::uint64_t offset);
  bool LoadAt(std::size_t n);
  std::uint64_t CurrentPosition() const { return m_WindowEndOffset - static_cast<std::uint64_t>(m_End - m_Cur); }
  bool SkipWhiteSpace();
  bool SkipComments();
  void SkipToken();
  bool ReadUInt(std::uint32_t& out);
  // The digits at the cursor; past 10^18 the value is held at the largest
  // signed 64-bit one.
  bool ReadWideUInt(std::uint64_t& out);
  int ReadFraction(std::uint32_t& out);
  // A whole number as its 32-bit reading (WholeToInt32), or as the file
  // wrote it.
  bool ReadNumber(bool& isInt, std::int32_t& intValue, float& realValue);
  bool ReadNumber(bool& isInt, std::int64_t& intValue, float& realValue);
  bool ReadXRefOffset(std::uint64_t& out);
  std::uint32_t ReadName(const char*& text, std::uint32_t& length);
  std::uint32_t ReadString(const TObjIdent& ident, std::uint8_t*& data, std::uint32_t& length,
                           bool checkTerminator);

  // ---- Object parser -------------------------------------------------------
  std::int32_t ParseValue(const TObjIdent& ident, CPDFParsedObj*& prevSlot, CPDFParsedObj*& outNode,
                          const char*& key, std::uint32_t& keyLen, bool arrayContext);
  std::int32_t ParseDictionary(const TObjIdent& ident, CPDFParsedDict* dict);
  // The signature bytes of a signature dictionary are never encrypted; a
  // /Contents string is read as it is and decrypted once its dictionary
  // turns out to be another kind.
  static bool IsSignatureDictionary(CPDFParsedObj* first);
  // The strings of a cross-reference stream's dictionary (its /ID) are never
  // encrypted either; an /ID value is held the same way.
  static bool IsCrossReferenceStream(CPDFParsedObj* first);
  void DecryptHeldString(const TObjIdent& ident, CPDFParsedObj* node);
  std::int32_t ParseArray(const TObjIdent& ident, CPDFParsedArray* array);
  bool ReadObjHeader(std::uint32_t& objNum, std::uint32_t& gen, bool checkNumber);
  bool ReadRefToken(std::uint32_t& objNum, std::uint32_t& gen);
  std::int32_t SeekObjectValue(std::uint32_t& objNum, std::uint32_t& gen);

  // ---- Typed access --------------------------------------------------------
  static CPDFParsedObj* FindKey(CPDFParsedObj* first, const char* key, std::uint32_t keyLen);
  static CPDFParsedObj* FindKeyStr(CPDFParsedObj* first, const char* key);
  CPDFParsedObj* FindTrailerKey(const char* key, std::uint32_t keyLen);
  std::int32_t ResolveObject(CPDFParsedRef* ref, bool checkObjNum);
  std::int32_t ParseIndirectObject(std::uint32_t entryIndex, CPDFParsedRef* ref);
  std::int32_t ParseIndirectObject(std::uint32_t entryIndex, CPDFParsedRef* ref, const TObjIdent& ident);
  std::uint32_t GetObjType(CPDFParsedObj* node);
  CPDFParsedString* GetString(CPDFParsedObj* node, bool required);
  CPDFParsedObj* GetName(CPDFParsedObj* node, bool required);
  bool IsName(CPDFParsedObj* node, const char* text);
  std::int32_t GetIntValue(CPDFParsedObj* node, bool required);
  // The same whole number as the file wrote it, for values kept to be
  // written back.
  std::int64_t GetWrittenInt(CPDFParsedObj* node, bool required);
  bool GetIntKey(CPDFParsedObj* first, const char* key, std::uint32_t keyLen, std::int32_t& out);
  float GetNumber(CPDFParsedObj* node);
  bool GetBool(CPDFParsedObj* node);
  CPDFParsedArray* GetArray(CPDFParsedObj* node, bool required);
  CPDFParsedDict* GetDictObject(CPDFParsedObj* node, bool required);
  CPDFParsedDict* GetDictionary(CPDFParsedObj* node, bool required, bool emptyIsMissing);
  CPDFParsedDict* GetDictionaryStrict(CPDFParsedObj* node);
  std::int32_t GetIntArray(CPDFParsedObj* node, const std::int32_t*& data);
  std::int32_t GetFloatArray(CPDFParsedObj* node, float* dest, std::int32_t maximum);
  std::int32_t GetFloatList(CPDFParsedObj* node, std::vector<float>& list);
  std::int32_t ClassifyPageNode(CPDFParsedObj* node);
  std::int32_t GetNodeCount(CPDFParsedObj* node);
  std::int32_t GetNodeCountEx(CPDFParsedObj* node, std::int32_t pagesBefore);
  std::int32_t GetPageMode(CPDFParsedObj* node);
  std::int32_t GetPageLayout(CPDFParsedObj* node);

  // Resolves object objNum as a reference "objNum 0 R" would; null when it
  // cannot be parsed (the error is in lastError when given).
  CPDFParsedObj* GetObject(std::uint32_t objNum, std::int32_t* lastError = nullptr);

  // ---- Cross-reference data ------------------------------------------------
  std::int32_t LocateXRefTable(std::uint64_t& offset, std::uint64_t& trailerOffset,
                               std::uint64_t& trailerDictOffset);
  std::int32_t ReadSectionObject(std::uint64_t offset, CPDFXRefSection** out = nullptr);
  std::int32_t ReadXRefTables();
  std::int32_t ReadXRefStream(CPDFXRefSection* section);
  void DecodeXRefStream(const std::uint8_t* data, std::size_t length, std::uint32_t entryLimit,
                        const std::int32_t* index, std::uint32_t indexCount, const std::int32_t* widths);
  std::int32_t SeekCompressedObject(TXRefEntry& entry);
  std::int32_t SeekCompressedObject(TXRefEntry& entry, std::uint32_t objNum);
  std::int32_t LoadObjStream(const TObjIdent& ident, CPDFParsedObjStream* node, std::uint32_t n);

  // ---- Repair by scanning --------------------------------------------------
  // What ScanDictionary found in the dictionary it stepped over.
  static constexpr std::int32_t SCAN_HAS_ROOT = 1;
  static constexpr std::int32_t SCAN_IS_OBJSTM = 2;
  std::int32_t ScanFile();
  std::int32_t ScanDictionary();
  // Registers the objects that the object streams found by the scan hold,
  // where no later definition in the file supersedes them.
  std::int32_t ReadScannedObjStreams();
  void SkipValue();
  void SkipDictionary();
  void SkipArray();
  void SkipString();

  // ---- Stream data ---------------------------------------------------------
  // Reads, decrypts and decodes a stream's data into out; returns the decoded
  // size, 0 (nothing; out emptied) or a negative code.
  std::int64_t GetStreamData(const TObjIdent& ident, CPDFParsedDict* stream, std::vector<std::uint8_t>& out);
  // decodedSize: what the filter's output is expected to be (0: unknown).
  std::int64_t ApplyFilter(std::vector<std::uint8_t>& data, CPDFParsedObj* filterName,
                           CPDFParsedObj* decodeParams, bool strict, std::uint32_t decodedSize = 0);
  void ReadFlateParams(CPDFParsedObj* node, DOCDRV::CFlateDecodeParams& params);
  // Fills the slot from a non-empty parameter dictionary (creating the object
  // when the slot is empty); a slot keeps an object only when a predictor is
  // in use. Returns 0.
  std::int32_t GetFlateDecodeParams(CPDFParsedObj* node, std::unique_ptr<DOCDRV::CFlateDecodeParams>& slot);
  void SetMaxDecodedSize(std::uint64_t bytes) { m_MaxDecodedSize = bytes; }

  // ---- Trailer and catalog -------------------------------------------------
  std::int32_t ReadTrailer(bool ownerPassword, const char* password, std::int32_t opt1, std::int32_t opt2);
  // ---- Encryption ----------------------------------------------------------
  std::int32_t ReadEncryptDict(CPDFParsedDict* dict, bool ownerPassword, const char* password);
  std::int32_t ReadCryptFilters(CPDFParsedObj* node);
  void FindCryptFilter(CPDFParsedObj* name, DOCDRV::TCryptFilter& slot);
  // The crypt filter of a stream's data from its /Filter and /DecodeParms.
  DOCDRV::TCryptFilter StreamCryptFilter(CPDFParsedDict* stream);
  void DecryptStreamData(const TObjIdent& ident, CPDFParsedDict* stream, std::vector<std::uint8_t>& data);
  // The restrictions of the open file as the host's rs* flags: a set bit
  // denies the right; rsExlMetadata when the metadata is left in clear,
  // with rsEmbFilesOnly when only embedded files are encrypted. 0 for a
  // file that is not encrypted.
  std::uint32_t GetEncryptionFlags() const;
  std::int32_t ReadCatalog();
  void ReadVersion(CPDFParsedObj* node);

  // ---- State ---------------------------------------------------------------
  std::uint32_t EntryCount() const { return static_cast<std::uint32_t>(m_Entries.size()); }
  const CXRefEntries& Entries() const { return m_Entries; }
  std::uint32_t Flags() const { return m_Flags; }
  bool InRepairMode() const { return (m_Flags & FLAG_REPAIR) != 0; }
  std::uint32_t PageCount() const { return m_PageCount; }
  CPDFParsedDict* PageTreeRoot() const { return m_PageRoot; }
  CPDFParsedDict* Catalog() const { return m_Catalog; }
  CPDFParsedDict* DocInfo() const { return m_Info; }
  CPDFParsedString* FileID(int index) const { return m_FileID[index & 1]; }
  // The security handler of an encrypted file (empty for others).
  const DOCDRV::CEncrypt& Security() const { return m_Security; }
  bool IsEncrypted() const { return m_Decrypting; }
  // How passwords given to the open operations are taken: as UTF-8 rather
  // than Windows-1252, and only as the given kind without trying the empty
  // password first.
  void SetPasswordOptions(bool utf8, bool exact) {
    m_PasswordUTF8 = utf8;
    m_ExactPassword = exact;
  }
  std::uint8_t VersionMajor() const { return m_VersionMajor; }
  std::uint8_t VersionMinor() const { return m_VersionMinor; }
  CPDFXRefSection* FirstSection() const { return m_FirstSection; }
  std::uint64_t SourceSize() const { return m_SourceSize; }
  DOCDRV::CErrLog* ErrLog() const { return m_ErrLog; }
  std::size_t PoolBytes() const;

  // Catalog slots.
  CPDFParsedObj* m_AcroForm = nullptr;
  CPDFParsedObj* m_Collection = nullptr;
  CPDFParsedDict* m_MarkInfo = nullptr;
  CPDFParsedObj* m_Metadata = nullptr;
  CPDFParsedDict* m_Names = nullptr;
  CPDFParsedDict* m_OCProperties = nullptr;
  CPDFParsedObj* m_Outlines = nullptr;
  CPDFParsedObj* m_PageLabels = nullptr;
  CPDFParsedObj* m_StructTreeRoot = nullptr;
  CPDFParsedArray* m_Threads = nullptr;
  CPDFParsedDict* m_ViewerPreferences = nullptr;

 protected:
  struct TSavedPosition {
    DOCDRV::CStream* Stream;
    std::uint64_t Position;
    const std::uint8_t* Buffer;
    std::uint64_t BufferSize;
  };
  void SavePosition(TSavedPosition& rec) const;
  // Resolves without raising (memory exhaustion still raises); the engine
  // exceptions of nested parsing become the returned code.
  std::int32_t ResolveNoThrow(CPDFParsedRef* ref, bool checkObjNum);
  // The node itself, or the target of a reference; null (or a raise) when
  // the reference cannot be resolved.
  CPDFParsedObj* Target(CPDFParsedObj* node, bool raise);
  std::int32_t ReadTableRows(CPDFXRefSection* section);
  std::int32_t ReadHybridStream(CPDFXRefSection* section);
  std::int32_t ReadRowsOf(CPDFXRefSection* section);
  // Whether the scan must look for the catalog object itself: no whole
  // trailer was found, or the trailers' /Root leads to no dictionary.
  // Frees the decoded data of object streams: of those whose objects were
  // all taken, or of every one that is not being loaded.
  void ReleaseObjStreamData(bool evenUntaken);
  void CorrectOwnOffset(std::uint32_t objNum, std::uint64_t start);
  void RestorePosition(const TSavedPosition& rec);
  void UseFileStream();
  // Forgets the window's bytes: its stream changed under it.
  void InvalidateWindow();
  // A log entry of the reader itself.
  void Log(int line, const char* message, std::int64_t objNum, std::int64_t offset);
  // A log entry that names the source file reporting it (the importer has its own).
  void LogFrom(const char* sourceFile, int line, const char* message, std::int64_t objNum, std::int64_t offset);
  [[noreturn]] static void Raise(std::int32_t code);
  CPDFParsedObj* InitNode(void* mem, std::uint32_t type, CPDFParsedObj* prev, const char*& key,
                          std::uint32_t& keyLen);
  void GrowEntries(std::uint64_t count);
  // The entry of object n found by a cross-reference row or an object
  // header, made when needed; null when the number is beyond all bounds.
  TXRefEntry* RegisterEntry(std::uint64_t n);
  // The most entries the source may have: every object needs some bytes.
  std::uint64_t EntryBound() const;
  int PeekByte();
  bool AtKeyword(const char* keyword, std::size_t length);
  std::int64_t SearchForward(const char* keyword, std::size_t length);
  // What ends the data of a stream whose length is wrong: its "endstream",
  // or, where that keyword is missing or misspelt, the "endobj" or the next
  // object header, as other readers take it; else the end of the file.
  enum class TStreamEnd { EndStream, EndObj, ObjectHeader, EndOfFile };
  // The offset of the first of them after `from` (-1 at the end of the
  // file), its kind in `kind`. Moves the read window.
  std::int64_t FindStreamEnd(std::uint64_t from, TStreamEnd& kind);
  // The offset of the first "endstream" at or after `from` in the current
  // stream, -1 when none follows. Moves the read window.
  std::int64_t FindEndstream(std::uint64_t from);
  // The first "endstream" starting in [from, limit), -1 when none does.
  std::int64_t SearchEndstreamBefore(std::uint64_t from, std::uint64_t limit);
  // An object whose header is not at its cross-reference offset: read
  // where a scan of the file finds its header, or after the "obj" of a
  // damaged header at the offset; logged. False when neither is there.
  bool RecoverObjectHeader(std::uint32_t objNum, std::uint32_t& hn, std::uint32_t& hg);
  // Finds the offset of every object header in the file, once.
  void IndexObjectHeaders();
  // A reference to an object whose value is a reference to another takes
  // the identity of the object reached, also when the value was cached.
  void TakeRedirectedIdentity(std::uint32_t objNum, CPDFParsedRef* ref);
  std::int32_t ReadNumberArray(const TObjIdent& ident, CPDFParsedObj*& prevSlot, CPDFParsedObj*& outNode,
                               const char*& key, std::uint32_t& keyLen, double first, double second,
                               bool bothInts);
  std::int32_t FindStartXRef(std::uint64_t& offset);
  std::int32_t OpenSections(std::uint64_t startOffset);
  void RecoverUnterminatedString(std::uint64_t stringStart, const TObjIdent& ident);
  // The offset of the first "endobj" at or after `from` in the current
  // stream (-1: none; the cursor then stands at the end of the data).
  std::int64_t FindEndobjFrom(std::uint64_t from);
  void FixStreamLength(const TObjIdent& ident, CPDFParsedDict* dict);
  std::int32_t FinishOpen(bool ownerPassword, const char* password, std::int32_t opt1, std::int32_t opt2);
  bool SectionContains(std::uint64_t offset) const;
  bool OpenSourceFile(const char* path);
  bool OpenSourceFileW(const std::u16string& path);
  // A memory stream reading a buffer that it does not own.
  static bool IsBorrowedMemory(const DOCDRV::CStream& s) {
    return s.IsMemoryMode() && (s.GetStreamFlags() & DOCDRV::CStream::kBufferNotOwned) != 0;
  }

  DOCDRV::CErrLog* m_ErrLog;
  void* m_Mutex;

  // Pools.
  DOCDRV::CMemPool m_NumberPool{8, 32768};
  DOCDRV::CMemPool m_IntPool{4, 32768};
  DOCDRV::CMemPool m_NamePool{1, 32768};
  DOCDRV::CMemPool m_NodePool{8, 32768};
  // One unit per reference node and 8192 nodes to a chunk. The unit is the
  // node's real size (28 bytes only where pointers take 4 bytes), so a fixed
  // 28 would round every node up to two units here and halve a chunk's count.
  DOCDRV::CMemPool m_RefPool{sizeof(CPDFParsedRef), 8192 * sizeof(CPDFParsedRef)};
  DOCDRV::CMemPool m_StringPool{1, 4096};

  // Sources and the read window.
  DOCDRV::CStream m_File{128};
  DOCDRV::CStream m_ObjStmStream{128};
  DOCDRV::CStream* m_Stream;
  std::uint8_t m_Window[1024];
  // Object number to the offset of its last header, built on first need.
  std::unordered_map<std::uint32_t, std::uint64_t> m_HeaderOffsets;
  // Objects whose value was a reference: the identity of the object reached.
  std::unordered_map<std::uint32_t, TObjIdent> m_Redirections;
  std::uint8_t* m_Cur;
  std::uint8_t* m_End;
  std::uint64_t m_WindowEndOffset = 0;
  DOCDRV::CStream* m_WindowStream = nullptr;  // the stream the window's bytes come from
  std::uint64_t m_SourceSize = 0;
  std::string m_FileName;
  std::u16string m_FileNameW;
  CPDFFileParser* m_OpenedFrom = nullptr;

  // Cross-reference data.
  CXRefEntries m_Entries;
  CPDFXRefSection* m_FirstSection = nullptr;
  CPDFXRefSection* m_LastSection = nullptr;
  std::vector<std::unique_ptr<TObjStreamRec>> m_ObjStreams;

  // Document-level state.
  std::uint32_t m_Flags = 0;
  DOCDRV::CEncrypt m_Security;
  bool m_Decrypting = false;          // strings and streams read are decrypted
  bool m_HoldNextString = false;      // the next string read stays as the file has it
  bool m_HoldStrings = false;         // every string read stays as the file has it
  std::uint32_t m_EncryptObjNum = 0;  // the /Encrypt dictionary is never encrypted
  std::vector<std::pair<std::string, DOCDRV::TCryptFilter>> m_CryptFilters;
  bool m_PasswordUTF8 = false;
  bool m_ExactPassword = false;
  CPDFParsedString* m_FileID[2] = {nullptr, nullptr};
  CPDFParsedDict* m_Info = nullptr;
  CPDFParsedDict* m_Catalog = nullptr;
  CPDFParsedDict* m_PageRoot = nullptr;
  std::uint32_t m_PageCount = 0;
  std::uint8_t m_VersionMajor = 0;
  std::uint8_t m_VersionMinor = 0;

  // Scratch and guards.
  std::vector<std::uint8_t> m_Scratch;
  std::vector<float> m_NumberRun;
  std::vector<std::uint32_t> m_ScannedObjStreams;  // object streams met by the repair scan
  std::set<std::uint32_t> m_HybridStreamsRead;  // offsets of the /XRefStm streams decoded
  std::uint32_t m_HybridObjNum = 0;
  std::uint64_t m_HybridStart = 0;
  int m_Nesting = 0;
  int m_ResolveDepth = 0;
  std::uint64_t m_MaxDecodedSize = 1ull << 30;
  // The "endobj" FindEndobjFrom found last: in which stream and buffer, the
  // offset its search started from and where it was. Forgotten whenever
  // the bytes a stream reads may change (a new source, object-stream data
  // decoded or freed).
  struct TEndobjSeen {
    const DOCDRV::CStream* Stream = nullptr;
    const std::uint8_t* Buffer = nullptr;
    std::uint64_t From = 0;
    std::int64_t At = -1;
  };
  TEndobjSeen m_EndobjSeen;
  // Stream ends found by FindEndstream in one stream and buffer: the
  // offset of an "endstream" (or kNoEndstream) to the lowest offset known
  // to have no other "endstream" before it. Every byte of a source is so
  // searched at most once, however many streams with a wrong /Length
  // search past it. Forgotten together with m_EndobjSeen.
  struct TEndstreamSpans {
    const DOCDRV::CStream* Stream = nullptr;
    const std::uint8_t* Buffer = nullptr;
    std::map<std::uint64_t, std::uint64_t> LowestFrom;
  };
  TEndstreamSpans m_EndstreamSpans;
};

} // namespace Tarvoni
