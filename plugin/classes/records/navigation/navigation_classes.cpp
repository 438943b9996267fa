// The navigation records (this folder): bookmarks, destinations, page
// labels, file specifications and errors (here), viewports, measures,
// number formats and point data (measure_classes).
//
// Bookmark, destination, page label, file specification and error records.
// The plug-in makes them from the engine's query results; the host reads
// and writes their fields directly.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "classes/records/navigation/navigation_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

namespace {

// Builds bookmark, destination, page label, file specification and error objects from engine
// records. Each struct is the instance data of one host class, described by a property table of
// names, types and byte offsets. A Make function returns nil for a null record, otherwise has
// NewRecord create the object, then copies numbers and flags and turns texts and rectangles into
// host strings and objects. Those are references the record owns, and the Release routine of its
// class gives them back, so a new string or object member must be added there too.
struct BookmarkData {
  std::int32_t ColorValue;
  std::int32_t DestPage;
  HostObject DestPos;
  std::int32_t DestType;
  bool Open;
  std::int32_t Parent;
  std::int32_t Style;
  HostString Title;
  bool TitleUni;  // hidden: the engine's title was UTF-16
  std::int32_t TitleLen;
};

struct NamedDestData {
  HostString Name;
  HostString DestFile;
  std::int32_t DestPage;
  std::int32_t DestType;
  HostObject DestPos;
};

// Unlike a bookmark's TitleUni, PrefixUni is visible to the host, as gPageLabelProperties has a
// row for it.
struct PageLabelData {
  std::int32_t StartRange;
  std::int32_t Format;
  std::int32_t FirstPageNum;
  HostString Prefix;
  std::int32_t PrefixLen;
  bool PrefixUni;
};

// Buffer and Checksum hold bytes in host strings and not readable text; the other strings are
// text. BufferSize is the engine's byte count for Buffer, and FileSize is a separate value copied
// from the record.
struct FileSpecData {
  bool Compressed;
  std::int32_t BufferSize;
  bool IsURL;
  std::int32_t ColItem;
  std::int32_t FileSize;
  HostString Buffer;
  HostString Checksum;
  HostString CreateDate;
  HostString Description;
  HostString FileName;
  HostString MIMEType;
  HostString ModDate;
  HostString Name;
  HostString UnicodeFileName;
};

struct ErrorData {
  HostString Message;
  std::int32_t ObjNum;
  std::int32_t Offset;
  HostString SrcFile;
  std::int32_t SrcLine;
};

// Constructor body for the bookmark, page label and file specification classes; it leaves a new
// object's fields untouched.
void DoNothing(HostObject) {}

// Destructors give back every reference a record holds.
void ReleaseBookmark(HostObject object);
void ReleaseNamedDest(HostObject object);
void ReleasePageLabel(HostObject object);
void ReleaseFileSpec(HostObject object);
void ReleaseError(HostObject object);

// The property name is the member's name, so renaming a member changes what the host sees. The
// type text is not checked against the member and must be kept matching by hand.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
// Same row as FIELD, with the last argument false so that the host cannot assign the property.
#define READ_ONLY(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)

// TitleUni has no row, which is what keeps it hidden from the host.
OMBRpropertyDefinition gBookmarkProperties[] = {
    FIELD(BookmarkData, ColorValue, "Integer"), FIELD(BookmarkData, DestPage, "Integer"),
    FIELD(BookmarkData, DestPos, "TarvoniRectZVK"), FIELD(BookmarkData, DestType, "Integer"),
    FIELD(BookmarkData, Open, "Boolean"),       FIELD(BookmarkData, Parent, "Integer"),
    FIELD(BookmarkData, Style, "Integer"),      FIELD(BookmarkData, TitleLen, "Integer"),
    FIELD(BookmarkData, Title, "String"),
};

// Destinations and page labels are read-only to the host, while bookmarks, file specifications and
// errors can be written.
OMBRpropertyDefinition gNamedDestProperties[] = {
    READ_ONLY(NamedDestData, Name, "String"),
    READ_ONLY(NamedDestData, DestFile, "String"),
    READ_ONLY(NamedDestData, DestPage, "Integer"),
    READ_ONLY(NamedDestData, DestPos, "TarvoniRectZVK"),
    READ_ONLY(NamedDestData, DestType, "Integer"),
};

OMBRpropertyDefinition gPageLabelProperties[] = {
    READ_ONLY(PageLabelData, StartRange, "Integer"),
    READ_ONLY(PageLabelData, Format, "Integer"),
    READ_ONLY(PageLabelData, FirstPageNum, "Integer"),
    READ_ONLY(PageLabelData, Prefix, "String"),
    READ_ONLY(PageLabelData, PrefixLen, "Integer"),
    READ_ONLY(PageLabelData, PrefixUni, "Boolean"),
};

OMBRpropertyDefinition gFileSpecProperties[] = {
    FIELD(FileSpecData, Buffer, "String"),       FIELD(FileSpecData, BufferSize, "Integer"),
    FIELD(FileSpecData, Compressed, "Boolean"),  FIELD(FileSpecData, ColItem, "Integer"),
    FIELD(FileSpecData, Name, "String"),         FIELD(FileSpecData, FileName, "String"),
    FIELD(FileSpecData, IsURL, "Boolean"),       FIELD(FileSpecData, UnicodeFileName, "String"),
    FIELD(FileSpecData, Description, "String"),  FIELD(FileSpecData, FileSize, "Integer"),
    FIELD(FileSpecData, MIMEType, "String"),     FIELD(FileSpecData, CreateDate, "String"),
    FIELD(FileSpecData, ModDate, "String"),      FIELD(FileSpecData, Checksum, "String"),
};

OMBRpropertyDefinition gErrorProperties[] = {
    FIELD(ErrorData, Message, "String"), FIELD(ErrorData, ObjNum, "Integer"),
    FIELD(ErrorData, Offset, "Integer"), FIELD(ErrorData, SrcFile, "String"),
    FIELD(ErrorData, SrcLine, "Integer"),
};

#undef FIELD
#undef READ_ONLY

OMBRmethodDefinition gDoNothingConstructor[] = {RecordConstructorRow(EntryFunction(&DoNothing))};
// The error record's constructor row is its release routine: nothing to give
// back on a new object, and the fields read nil afterwards on a used one.
OMBRmethodDefinition gErrorConstructor[] = {RecordConstructorRow(EntryFunction(&ReleaseError))};

// Takes the row counts as arguments instead of deducing them from arrays, because a class may have
// no methods at all: the named destination passes a null table and 0. A count larger than its
// table would make the host read past the end. The definition keeps the pointers, so the tables
// must outlive it.
OMBRclassDefinition MakeRecordClass(const char* name, HostWord dataSize,
                                    OMBRpropertyDefinition* properties, HostWord propertyCount,
                                    OMBRmethodDefinition* methods, HostWord methodCount,
                                    void (*destructor)(HostObject)) {
  OMBRclassDefinition d = MakeClassDefinition(name, dataSize);
  d.properties = properties;
  d.propertyCount = propertyCount;
  d.methods = methods;
  d.methodCount = methodCount;
  d.destructor = EntryFunction(destructor);
  return d;
}

}  // namespace

// The literal 1 is the number of rows in gDoNothingConstructor and has to change with that table;
// the property count follows its table through CountOf.
OMBRclassDefinition TarvoniBookmarkZVKClass =
    MakeRecordClass("TarvoniBookmarkZVK", sizeof(BookmarkData), gBookmarkProperties,
                    CountOf(gBookmarkProperties), gDoNothingConstructor, 1, &ReleaseBookmark);
// The only class here without a constructor row.
OMBRclassDefinition TarvoniNamedDestZVKClass =
    MakeRecordClass("TarvoniNamedDestZVK", sizeof(NamedDestData), gNamedDestProperties,
                    CountOf(gNamedDestProperties), nullptr, 0, &ReleaseNamedDest);
OMBRclassDefinition TarvoniPageLabelZVKClass =
    MakeRecordClass("TarvoniPageLabelZVK", sizeof(PageLabelData), gPageLabelProperties,
                    CountOf(gPageLabelProperties), gDoNothingConstructor, 1, &ReleasePageLabel);
OMBRclassDefinition TarvoniFileSpecZVKClass =
    MakeRecordClass("TarvoniFileSpecZVK", sizeof(FileSpecData), gFileSpecProperties,
                    CountOf(gFileSpecProperties), gDoNothingConstructor, 1, &ReleaseFileSpec);
OMBRclassDefinition TarvoniErrorZVKClass =
    MakeRecordClass("TarvoniErrorZVK", sizeof(ErrorData), gErrorProperties,
                    CountOf(gErrorProperties), gErrorConstructor, 1, &ReleaseError);

namespace {

// Bodies come after the class definitions because RecordData needs the definition to find the
// data. An object without data is left alone, here and in the other Release routines.
void ReleaseBookmark(HostObject object) {
  if (auto* d = RecordData<BookmarkData>(object, TarvoniBookmarkZVKClass)) {
    ReleaseField(d->DestPos);
    ReleaseField(d->Title);
  }
}

void ReleaseNamedDest(HostObject object) {
  if (auto* d = RecordData<NamedDestData>(object, TarvoniNamedDestZVKClass)) {
    ReleaseField(d->Name);
    ReleaseField(d->DestFile);
    ReleaseField(d->DestPos);
  }
}

void ReleasePageLabel(HostObject object) {
  if (auto* d = RecordData<PageLabelData>(object, TarvoniPageLabelZVKClass)) ReleaseField(d->Prefix);
}

void ReleaseFileSpec(HostObject object) {
  if (auto* d = RecordData<FileSpecData>(object, TarvoniFileSpecZVKClass)) {
    // The list holds the addresses of the nine strings, so ReleaseField acts on the record's
    // fields and not on copies.
    for (HostString* s : {&d->Buffer, &d->Checksum, &d->CreateDate, &d->Description, &d->FileName,
                          &d->MIMEType, &d->ModDate, &d->Name, &d->UnicodeFileName})
      ReleaseField(*s);
  }
}

// Runs both as constructor and as destructor, so it must cope with being called more than once on
// the same object. It does, because released fields read nil and a second pass finds nothing to
// give back. The numbers keep their values.
void ReleaseError(HostObject object) {
  if (auto* d = RecordData<ErrorData>(object, TarvoniErrorZVKClass)) {
    ReleaseField(d->Message);
    ReleaseField(d->SrcFile);
  }
}

// A new object of a record class with its data, or nulls when the host made
// none.
template <class Data>
Data* NewRecord(const OMBRclassDefinition& definition, HostObject* object) {
  *object = host::PluginNewInstance(definition.name);
  return RecordData<Data>(*object, definition);
}

// The length is passed explicitly when the checksum is copied, so a zero byte among the 16 does
// not cut it short.
constexpr std::int32_t kChecksumBytes = 16;

}  // namespace

HostObject MakeHostBookmark(const Tarvoni::TBookmark* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  BookmarkData* d = NewRecord<BookmarkData>(TarvoniBookmarkZVKClass, &object);
  if (!d) return object;
  d->ColorValue = record->Color;
  d->DestPage = record->DestPage;
  // The new rectangle's reference passes to the bookmark, so it is not unlocked here;
  // ReleaseBookmark gives it back.
  d->DestPos = MakeHostRect(record->DestPos);
  d->DestType = record->DestType;
  d->Open = record->Open != 0;
  d->Parent = record->Parent;
  d->Style = record->Style;
  // Must be set before Title, which reads the flag back from d to choose how the engine's bytes
  // are decoded.
  d->TitleUni = record->TitleUni != 0;
  d->TitleLen = record->TitleLen;
  d->Title = HostTextFromFlagged(record->Title, d->TitleUni, record->TitleLen);
  return object;
}

HostObject MakeHostNamedDest(const Tarvoni::TPDFNamedDest* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  NamedDestData* d = NewRecord<NamedDestData>(TarvoniNamedDestZVKClass, &object);
  if (!d) return object;
  // The engine offers the text in an A and a W form, and the helper makes one host string from the
  // pair.
  d->Name = HostTextFromEither(record->NameA, record->NameW);
  d->DestFile = HostTextFromEither(record->DestFileA, record->DestFileW);
  d->DestPage = record->DestPage;
  d->DestType = record->DestType;
  d->DestPos = MakeHostRect(record->DestPos);
  return object;
}

HostObject MakeHostPageLabel(const Tarvoni::TPDFPageLabel* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  PageLabelData* d = NewRecord<PageLabelData>(TarvoniPageLabelZVKClass, &object);
  if (!d) return object;
  d->StartRange = record->StartRange;
  d->Format = record->Format;
  d->FirstPageNum = record->FirstPageNum;
  d->PrefixLen = record->PrefixLen;
  // Set before Prefix for the same reason as a bookmark's TitleUni: the conversion below takes the
  // flag from d.
  d->PrefixUni = record->PrefixUni != 0;
  d->Prefix = HostTextFromFlagged(record->Prefix, d->PrefixUni, record->PrefixLen);
  return object;
}

HostObject MakeHostFileSpec(const Tarvoni::TPDFFileSpec* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  FileSpecData* d = NewRecord<FileSpecData>(TarvoniFileSpecZVKClass, &object);
  if (!d) return object;
  // The file's bytes as they are: a string without text encoding.
  d->Buffer = record->Buffer ? BuildHostString(record->Buffer, record->BufSize, HostEncoding::None)
                             : nullptr;
  d->BufferSize = std::int32_t(record->BufSize);
  // Only reports the state of the bytes. Nothing is unpacked here, so when this is true Buffer
  // holds compressed data and BufferSize is the compressed size.
  d->Compressed = record->Compressed != 0;
  d->ColItem = record->ColItem;
  d->IsURL = record->IsURL != 0;
  d->FileSize = record->FileSize;
  // Flagged texts are zero-terminated in both forms.
  d->Name = HostTextFromFlaggedTerminated(record->Name, record->NameUnicode);
  // Each of these texts has its own flag, so one can be Unicode while another is not; the pairs
  // must not be mixed up.
  d->UnicodeFileName = HostTextFromFlaggedTerminated(record->UF, record->UFUnicode);
  d->Description = HostTextFromFlaggedTerminated(record->Description, record->DescriptionUnicode);
  // These four have no flag in the calls here and are converted from the ANSI form.
  d->FileName = HostTextFromAnsi(record->FileName);
  d->MIMEType = HostTextFromAnsi(record->MIMEType);
  d->CreateDate = HostTextFromAnsi(record->CreationDate);
  d->ModDate = HostTextFromAnsi(record->ModDate);
  // A single-byte encoding makes each byte one character, so the host gets a string of 16
  // characters. Without a checksum the field is nil.
  d->Checksum = record->CheckSum ? BuildHostString(record->CheckSum, kChecksumBytes,
                                                   HostEncoding::WindowsLatin1)
                                 : nullptr;
  return object;
}

// The two strings are the only references taken here, matching the two that ReleaseError gives
// back.
HostObject MakeHostError(const Tarvoni::TErrLogRecord* record) {
  if (!record) return nullptr;
  HostObject object = nullptr;
  ErrorData* d = NewRecord<ErrorData>(TarvoniErrorZVKClass, &object);
  if (!d) return object;
  d->Message = HostTextFromAnsi(record->Message);
  d->ObjNum = record->ObjNum;
  d->Offset = record->Offset;
  d->SrcFile = HostTextFromAnsi(record->SrcFile);
  d->SrcLine = record->SrcLine;
  return object;
}
