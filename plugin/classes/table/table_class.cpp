// The table layout class. Each method converts its arguments and calls one
// flat table entry; the engine table does the work. The class keeps the
// document it belongs to and the nested tables it was given, locked until
// it goes.
#include "classes/table/table_class.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "classes/class_records.h"
#include "classes/constant_rows.h"
#include "classes/main/main_class.h"
#include "classes/main/main_frame.h"
#include "host/call_trace.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat_tables.h"
#include "tarvoni/tables/table_types.h"

namespace {

using Tarvoni::CTable;

// Lives inside the host object's own memory block, at the class's data offset, so no C++
// constructor or destructor runs for it. That is why the list is a raw pointer and why
// TableDestructor frees and clears the fields by hand.
struct TableInstanceData {
  // Holds one host lock while not null, taken in TableToHost or SetPDFEntry and given back on
  // replacement or in the destructor. The trace of each TableCall is opened with it too.
  HostObject document;            // properties Parent and PDF
  // Set together with document, so the two describe the same PDF. It is a borrowed pointer: the
  // destructor clears it without deleting it.
  Tarvoni::IPDF* engine;          // the document's engine object
  // Filled in by TableToHost alone. While it is null, TableCall::Table raises an exception and the
  // method returns false, 0 or nothing.
  CTable* table;                  // owned; null for a table the host made
  // Created on the first nested table, so it stays null for tables without one. It has one entry
  // per lock taken: a table passed twice is listed twice, locked twice and unlocked twice.
  std::vector<HostObject>* held;  // nested tables, locked until the destructor
};

// Finds the instance data behind a host object by adding the class's data offset to the object's
// address. A null object gives null, which callers test before they use a field. The object must
// really be a TarvoniTableZVK, since nothing here checks its class.
TableInstanceData* TableData(HostObject object) {
  if (!object) return nullptr;
  // The offset counts bytes, so the address goes through char* before it is added; plain pointer
  // arithmetic on another type would scale it.
  return reinterpret_cast<TableInstanceData*>(reinterpret_cast<char*>(object) + TarvoniTableZVKClass.dataOffset);
}

// One call of a table method: the trace, the engine-table check and the
// traced result.
class TableCall {
 public:
  // Starts the trace with the method's name. A null object is allowed here and leaves data_ null;
  // the exception for it comes later, from Table().
  TableCall(HostObject object, const char* traceName) : data_(TableData(object)) {
    trace.Begin(traceName, data_ ? data_->document : nullptr);
  }
  // One object stands for one call and owns that call's trace, so it is kept from being copied;
  // helpers such as ImageArgs and ImageBytes take it by reference.
  TableCall(const TableCall&) = delete;
  TableCall& operator=(const TableCall&) = delete;

  // The engine table, or null after raising "Table not initialized.".
  CTable* Table() {
    // Methods log their input arguments before they ask for the table. Flushing at this point puts
    // them out ahead of the engine call, so the trace shows the input even if that call does not
    // come back.
    trace.Flush();
    // Covers both a missing object and an object without an engine table. Raising does not unwind
    // the C++ code, so null is returned and the caller has to leave on its own. Once this check
    // has passed, data() is not null either.
    if (!data_ || !data_->table) {
      RaiseNilObjectException("Table not initialized.");
      return nullptr;
    }
    return data_->table;
  }
  // Turns the engine's integer flag into a bool, with any nonzero value counting as true: 1 and -1
  // both give true. The result is logged and flushed on the way out, so methods can return this
  // call directly.
  bool Bool(std::int32_t flag) {
    trace.LogBool(flag != 0, "Result");
    trace.Flush();
    return flag != 0;
  }
  // Passes the engine's value through unchanged after tracing it, widened to 64 bits for the log
  // only.
  std::int32_t Int(std::int32_t value) {
    trace.LogInt64(value, "Result");
    trace.Flush();
    return value;
  }
  // Engine results that are float widen to double without loss, so the host receives the same
  // value that was logged.
  double Double(double value) {
    trace.LogDouble(value, "Result");
    trace.Flush();
    return value;
  }
  // The overload is picked by the argument's C++ type, so a signed value is logged as signed and a
  // bool as a bool. Host objects, arrays, memory blocks and folder items have no overload here and
  // go to the matching trace.Log function instead.
  void Arg(const char* name, std::int32_t v) { trace.LogInt64(v, name); }
  void Arg(const char* name, std::uint32_t v) { trace.LogUInt64(v, name); }
  void Arg(const char* name, double v) { trace.LogDouble(v, name); }
  void Arg(const char* name, bool v) { trace.LogBool(v, name); }
  void Arg(const char* name, HostString v) { trace.LogString(v, name); }
  // May be null for a null object. Use it after Table() has returned a table, as SetCellTableEntry
  // and SetPDFEntry do.
  TableInstanceData* data() const { return data_; }

  // Public so that methods can log the argument kinds that Arg does not take.
  CallTrace trace;

 private:
  // Points into the host object, not to memory of this class, so it is valid for the length of the
  // call and is not freed here.
  TableInstanceData* data_;
};

// The host passes doubles while the flat table functions take floats. The conversion keeps about
// seven significant digits: 0.1 arrives as roughly 0.100000001. Traces log the double, before this
// rounding.
float F(double v) { return static_cast<float>(v); }

// ------------------------------------------------------------- structure

bool SetCellTableEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t hAlign, std::int32_t vAlign,
                       HostObject sub) {
  // Puts another table into a cell and keeps that table's host object locked. Passing nil for sub
  // skips the locking and hands a null inner table to the engine; locks taken earlier for the same
  // cell stay until the destructor.
  TableCall call(o, "zjtblSetCellTable");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("HAlign", hAlign);
  call.Arg("VAlign", vAlign);
  call.trace.LogPointer(sub, "SubTable");
  CTable* table = call.Table();
  if (!table) return false;
  TableInstanceData* d = call.data();
  if (sub) {
    // The outer table draws the nested one: it stays alive while held.
    if (!d->held) d->held = new (std::nothrow) std::vector<HostObject>;
    // The vector may throw while it grows, and a C++ exception must not run on into the host, so
    // it is caught here.
    try {
      if (d->held) {
        // The entry is stored before the lock is taken. If push_back throws, the lock is skipped
        // as well, so the list never misses a lock that the destructor has to undo.
        d->held->push_back(sub);
        host::OMBRLockObject(sub);
      }
    } catch (const std::bad_alloc&) {
    }
  }
  // The engine works on its own table objects, not on host objects, so the nested one is unwrapped
  // first. A nested object the host made itself has a null table, and the engine then gets null
  // just as for nil.
  CTable* inner = sub ? TableData(sub)->table : nullptr;
  // Row and column are signed for the host and unsigned for the engine, so a negative value wraps
  // instead of being refused here: -1 arrives as 4294967295. Judging the index is left to the
  // engine's return flag.
  return call.Bool(Tarvoni::tblSetCellTable(table, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col),
                                            hAlign, vAlign, inner));
}

bool SetCellTemplateEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                          std::int32_t vAlign, std::int32_t handle, double width, double height) {
  // Follows the pattern shared by most methods of the class: open the trace, log the arguments,
  // get the table, then call one engine function and trace its result.
  TableCall call(o, "zjtblSetCellTemplate");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("HAlign", hAlign);
  call.Arg("VAlign", vAlign);
  call.Arg("TmplHandle", handle);
  call.Arg("Width", width);
  call.Arg("Height", height);
  CTable* table = call.Table();
  // The && stops at a null table, so the engine is not called and no result is logged. The host
  // then sees false together with the exception that Table() raised.
  return table && call.Bool(Tarvoni::tblSetCellTemplate(table, row, col, fg, hAlign, vAlign, handle, F(width),
                                                         F(height)));
}

// The orientation value goes to the engine as it is; a refused value comes back as false.
bool SetCellOrientationEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t orientation) {
  TableCall call(o, "zjtblSetCellOrientation");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("Orientation", orientation);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetCellOrientation(table, row, col, orientation));
}

// Takes float directly, because the host declaration uses single for these two parameters; no F()
// is needed, and the widening to double serves the trace alone.
void SetTableWidthEntry(HostObject o, float value, std::int32_t adjust, float minColWidth) {
  TableCall call(o, "zjtblSetTableWidth");
  call.Arg("Value", double(value));
  call.Arg("AdjustType", adjust);
  call.Arg("MinColWidth", double(minColWidth));
  // The engine call has no result to pass on, so a missing table shows itself to the host through
  // the exception alone.
  if (CTable* table = call.Table()) Tarvoni::tblSetTableWidth(table, value, adjust, minColWidth);
}

// Gives back two results: the height as return value and the next row through the byref parameter.
// Without a table it returns 0.0 and leaves the caller's variable untouched.
double GetNextHeightEntry(HostObject o, double maxHeight, std::int32_t* nextRow) {
  TableCall call(o, "zjtblGetNextHeight");
  call.Arg("MaxHeight", maxHeight);
  CTable* table = call.Table();
  if (!table) return 0.0;
  // A local receives the row so that the engine always has a valid address to write to and the
  // trace has a defined value, even when nextRow is null.
  std::int32_t next = 0;
  const double h = Tarvoni::tblGetNextHeight(table, F(maxHeight), &next);
  if (nextRow) *nextRow = next;
  // Logged after the engine call because it is an output. The flush inside Double puts it out
  // together with the result.
  call.Arg("NextRow", next);
  return call.Double(h);
}

// Shared body for the queries that take just the table and return an integer. The engine function
// is a template argument, so each wrapper below needs no more than that function and its trace
// name.
template <std::int32_t (*Query)(CTable*)>
std::int32_t IntQuery(HostObject o, const char* name) {
  TableCall call(o, name);
  CTable* table = call.Table();
  // A missing table gives 0, which can also be a genuine answer; the raised exception is what
  // tells the two apart.
  return table ? call.Int(Query(table)) : 0;
}
// The wrappers give the method table plain functions with the signature the host calls, since the
// extra name argument of IntQuery could not come from the host.
std::int32_t GetNumColsEntry(HostObject o) { return IntQuery<&Tarvoni::tblGetNumCols>(o, "zjtblGetNumCols"); }
std::int32_t GetFirstRowEntry(HostObject o) { return IntQuery<&Tarvoni::tblGetFirstRow>(o, "zjtblGetFirstRow"); }
std::int32_t GetNextRowEntry(HostObject o) { return IntQuery<&Tarvoni::tblGetNextRow>(o, "zjtblGetNextRow"); }
std::int32_t GetNumRowsEntry(HostObject o) { return IntQuery<&Tarvoni::tblGetNumRows>(o, "zjtblGetNumRows"); }
bool HaveMoreEntry(HostObject o) {
  // Written out instead of using IntQuery because the host expects a boolean, so the flag has to
  // go through Bool.
  TableCall call(o, "zjtblHaveMore");
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblHaveMore(table));
}

// Stores text in a cell after converting it to the ANSI form. It differs from SetCellTextEntry in
// that conversion and in the engine function called.
bool SetCellTextAnsiEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t hAlign,
                          std::int32_t vAlign, HostString text) {
  TableCall call(o, "zjtblSetCellTextA");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("HAlign", hAlign);
  call.Arg("VAlign", vAlign);
  call.Arg("text", text);
  CTable* table = call.Table();
  if (!table) return false;
  // The converter owns the buffer handed to the engine, so it is a local that lives until the
  // return statement is finished. It is created after the table check, which spares the conversion
  // when there is no table.
  HostStringConverter s;
  s.Attach(text);
  // The length is passed next to the pointer and must come from the same form of the text:
  // AnsiLength with Ansi here, UTF16Length with UTF16 in the method below.
  return call.Bool(Tarvoni::tblSetCellTextA(table, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col),
                                            hAlign, vAlign, s.Ansi(), static_cast<std::uint32_t>(s.AnsiLength())));
}

bool SetCellTextEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t hAlign, std::int32_t vAlign,
                      HostString text) {
  // The Unicode counterpart of SetCellTextAnsiEntry, with the same order of steps: trace, table
  // check, conversion, engine call.
  TableCall call(o, "zjtblSetCellTextW");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("HAlign", hAlign);
  call.Arg("VAlign", vAlign);
  call.Arg("text", text);
  CTable* table = call.Table();
  if (!table) return false;
  HostStringConverter s;
  s.Attach(text);
  return call.Bool(Tarvoni::tblSetCellTextW(table, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col),
                                            hAlign, vAlign, s.UTF16(), static_cast<std::uint32_t>(s.UTF16Length())));
}

// Moves the table to another document. The engine table and the document and engine fields change
// together; an early exit leaves all three as they were.
void SetPDFEntry(HostObject o, HostObject pdf) {
  TableCall call(o, "zjtblSetPDFInstance");
  call.trace.LogPointer(pdf, "pdf");
  CTable* table = call.Table();
  if (!table) return;
  // A table cannot be detached from its document this way: nil raises an exception and the present
  // document stays set and locked.
  if (!pdf) {
    RaiseNilObjectException("pdf is nil!");
    return;
  }
  TableInstanceData* d = call.data();
  // The engine table needs the document's engine object, not the host object, so it is read from
  // pdf first and used for both the engine call and the field.
  Tarvoni::IPDF* engine = DocumentEngine(pdf);
  // The new document is locked before the old one is unlocked. When both are the same object, the
  // other order could drop its last lock and destroy it in between; this way the count goes up by
  // one and down by one.
  host::OMBRLockObject(pdf);
  if (d->document) host::OMBRUnlockObject(d->document);
  Tarvoni::tblSetPDFInstance(table, engine);
  // From here on the field carries the lock taken above, which the next SetPDF call or the
  // destructor gives back.
  d->document = pdf;
  d->engine = engine;
}

// The row goes to the engine as unsigned, without a range check here, so a negative row turns into
// a very large index.
bool SetRowHeightEntry(HostObject o, std::int32_t row, double height) {
  TableCall call(o, "zjtblSetRowHeight");
  call.Arg("Row", row);
  call.Arg("height", height);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetRowHeight(table, static_cast<std::uint32_t>(row), F(height)));
}

// Returns the engine's integer result, or 0 with an exception raised when there is no table. The
// left flag is passed on but is not part of the trace.
std::int32_t AddColumnEntry(HostObject o, bool left, double width) {
  TableCall call(o, "zjtblAddColumn");
  call.Arg("Width", width);
  CTable* table = call.Table();
  return table ? call.Int(Tarvoni::tblAddColumn(table, left ? 1 : 0, F(width))) : 0;
}

// The count is unsigned on both sides, so it needs no conversion; the height passed applies to the
// whole call, not to single rows.
std::int32_t AddRowsEntry(HostObject o, std::uint32_t count, double height) {
  TableCall call(o, "zjtblAddRows");
  call.Arg("count", count);
  call.Arg("Height", height);
  CTable* table = call.Table();
  return table ? call.Int(Tarvoni::tblAddRows(table, count, F(height))) : 0;
}

// Returns the engine's height value, or 0.0 with an exception when there is no table. The host
// declaration gives MaxHeight a default of 0.0, so a call without it reaches this function with
// 0.0.
double DrawTableEntry(HostObject o, double x, double y, double maxHeight) {
  TableCall call(o, "zjtblDrawTable");
  call.Arg("x", x);
  call.Arg("y", y);
  call.Arg("MaxHeight", maxHeight);
  CTable* table = call.Table();
  return table ? call.Double(Tarvoni::tblDrawTable(table, F(x), F(y), F(maxHeight))) : 0.0;
}

// The column is already unsigned in the host declaration, so no cast is needed. extTable becomes 1
// or 0 for the engine.
bool SetColWidthEntry(HostObject o, std::uint32_t column, double width, bool extTable) {
  TableCall call(o, "zjtblSetColWidth");
  call.Arg("column", column);
  call.Arg("width", width);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetColWidth(table, column, F(width), extTable ? 1 : 0));
}

// Takes no arguments, so the trace holds just the name and the result.
double GetTableWidthEntry(HostObject o) {
  TableCall call(o, "zjtblGetTableWidth");
  CTable* table = call.Table();
  return table ? call.Double(Tarvoni::tblGetTableWidth(table)) : 0.0;
}

double GetTableHeightEntry(HostObject o) {
  TableCall call(o, "zjtblGetTableHeight");
  CTable* table = call.Table();
  return table ? call.Double(Tarvoni::tblGetTableHeight(table)) : 0.0;
}

// Adds a single row; the host declaration supplies 0.0 when the caller leaves the height out.
std::int32_t AddRowEntry(HostObject o, double height) {
  TableCall call(o, "zjtblAddRow");
  call.Arg("height", height);
  CTable* table = call.Table();
  return table ? call.Int(Tarvoni::tblAddRow(table, F(height))) : 0;
}

// Neither arguments nor a result are involved, so Table() is what flushes the trace entry.
void DeleteRowsEntry(HostObject o) {
  TableCall call(o, "zjtblDeleteRows");
  if (CTable* table = call.Table()) Tarvoni::tblDeleteRows(table);
}

// The types value is a set of the dc constants exported below. Its bits reach the engine
// unchanged, since the cast alters the signedness alone.
void ClearContentEntry(HostObject o, std::int32_t types) {
  TableCall call(o, "zjtblClearContent");
  call.Arg("Types", types);
  if (CTable* table = call.Table()) Tarvoni::tblClearContent(table, static_cast<std::uint32_t>(types));
}

// Checks the column itself before calling the engine, because tblClearColumn gives nothing back
// that could report a bad index.
void ClearColumnEntry(HostObject o, std::int32_t column, std::int32_t types) {
  TableCall call(o, "zjtblClearColumn");
  call.Arg("col", column);
  call.Arg("Types", types);
  CTable* table = call.Table();
  if (!table) return;
  // The count is read from the engine on each call, as columns can be added or deleted between
  // calls.
  const std::int32_t n = Tarvoni::tblGetNumCols(table);
  if (column < 0 || column >= n) {
    // Indexes run from 0 to n - 1. With three columns, 2 is accepted while 3 and -1 raise; with no
    // columns, any index raises.
    RaiseOutOfBoundsException(column, 0, n, "index", "ClearColumn");
    return;
  }
  Tarvoni::tblClearColumn(table, column, static_cast<std::uint32_t>(types));
}

void ClearRowEntry(HostObject o, std::int32_t row, std::int32_t types) {
  TableCall call(o, "zjtblClearRow");
  call.Arg("col", row);
  call.Arg("Types", types);
  CTable* table = call.Table();
  if (!table) return;
  // The same check as in ClearColumnEntry, against the row count: in a table of 10 rows, 9 is the
  // last index that gets through.
  const std::int32_t n = Tarvoni::tblGetNumRows(table);
  if (row < 0 || row >= n) {
    RaiseOutOfBoundsException(row, 0, n, "index", "ClearRow");
    return;
  }
  Tarvoni::tblClearRow(table, row, static_cast<std::uint32_t>(types));
}

// Unlike ClearRowEntry, this makes no range check of its own; the index goes to the engine as
// given.
void DeleteRowEntry(HostObject o, std::uint32_t row) {
  TableCall call(o, "zjtblDeleteRow");
  call.Arg("row", row);
  if (CTable* table = call.Table()) Tarvoni::tblDeleteRow(table, row);
}

// Works like DeleteRowEntry for columns. Later columns are counted anew by the engine, so
// ClearColumnEntry asks for the count again rather than relying on a stored one.
void DeleteColumnEntry(HostObject o, std::uint32_t column) {
  TableCall call(o, "zjtblDeleteCol");
  call.Arg("col", column);
  if (CTable* table = call.Table()) Tarvoni::tblDeleteCol(table, column);
}

// A result of 0 may mean that no flags are set or that there is no table; the second case also
// raises the exception.
std::int32_t GetFlagsEntry(HostObject o, std::int32_t row, std::int32_t col) {
  TableCall call(o, "zjtblGetFlags");
  call.Arg("Row", row);
  call.Arg("Col", col);
  CTable* table = call.Table();
  return table ? call.Int(Tarvoni::tblGetFlags(table, row, col)) : 0;
}

// The flags are combinable tf constants from the table further down. They are signed for the host
// and are cast to the engine's unsigned type without a change of bits.
bool SetFlagsEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t flags) {
  TableCall call(o, "zjtblSetFlags");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("flags", flags);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetFlags(table, row, col, static_cast<std::uint32_t>(flags)));
}

// ------------------------------------------------------------- images

void ImageArgs(TableCall& call, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
               std::int32_t vAlign, double width, double height) {
  // Logs the arguments that the image methods have in common, so their traces agree in names and
  // order. The image source and the index are logged by the caller afterwards.
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("ForeGround", fg);
  call.Arg("HAlign", hAlign);
  call.Arg("VAlign", vAlign);
  call.Arg("Width", width);
  call.Arg("Height", height);
}

// Common end of the two methods that pass image data from memory. The caller has already logged
// the arguments and locked the bytes; this part checks the table and the size and then calls the
// engine.
bool ImageBytes(TableCall& call, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                std::int32_t vAlign, double width, double height, HostLockedData& bytes, std::int32_t index) {
  CTable* table = call.Table();
  if (!table) return false;
  // Blocks of 4 GB and more cannot be described to the engine.
  const std::int64_t size = bytes.data ? bytes.length : 0;
  // The engine takes the size as 32 bits, and a plain cast would cut a larger one: 4294967297
  // bytes would turn into 1. The largest size let through is 4294967295. Data without a pointer
  // counts as size 0 and passes this test.
  if (size < 0 || size > 0xFFFFFFFFll) {
    RaiseHostException("OutOfBoundsException", "Size must be < 4 GB.");
    return false;
  }
  // The pointer is lent for this call while the caller's lock is in place. The index is cast to
  // unsigned, so a negative one becomes a very large number.
  return call.Bool(Tarvoni::tblSetCellImageData(table, row, col, fg, hAlign, vAlign, F(width), F(height), bytes.data,
                                                static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(index)));
}

bool SetCellImageDataMEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                            std::int32_t vAlign, double width, double height, HostMemoryBlock block,
                            std::int32_t index) {
  // Takes the image from a memory block. It shares its host name, SetCellImageData, with the
  // string version below; the trailing M or S in the trace name shows which one ran.
  TableCall call(o, "zjtblSetCellImageDataM");
  ImageArgs(call, row, col, fg, hAlign, vAlign, width, height);
  call.trace.LogMemoryBlock(block, "buf");
  call.Arg("Index", index);
  // Declared in this function, not in ImageBytes, so that the data stays locked until the engine
  // call has returned.
  HostLockedData bytes;
  bytes.LockMemoryBlock(block, 0, 0);
  return ImageBytes(call, row, col, fg, hAlign, vAlign, width, height, bytes, index);
}

bool SetCellImageDataSEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                            std::int32_t vAlign, double width, double height, HostString data, std::int32_t index) {
  // Same path as the memory block version, but the string's bytes are used as raw image data,
  // without any text conversion.
  TableCall call(o, "zjtblSetCellImageDataS");
  ImageArgs(call, row, col, fg, hAlign, vAlign, width, height);
  call.Arg("buf", data);
  call.Arg("Index", index);
  HostLockedData bytes;
  bytes.LockString(data);
  return ImageBytes(call, row, col, fg, hAlign, vAlign, width, height, bytes, index);
}

bool SetCellImageWEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                        std::int32_t vAlign, double width, double height, HostString path, std::int32_t index) {
  // Reads the image from a path in UTF-16 form. The conversion is done after the table check, and
  // the buffer lives in the local converter until the engine returns.
  TableCall call(o, "zjtblSetCellImageW");
  ImageArgs(call, row, col, fg, hAlign, vAlign, width, height);
  call.Arg("path", path);
  call.Arg("Index", index);
  CTable* table = call.Table();
  if (!table) return false;
  HostStringConverter s;
  s.Attach(path);
  return call.Bool(Tarvoni::tblSetCellImageW(table, row, col, fg, hAlign, vAlign, F(width), F(height), s.UTF16(),
                                             static_cast<std::uint32_t>(index)));
}

bool SetCellImageAEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                        std::int32_t vAlign, double width, double height, HostString path, std::int32_t index) {
  // Same as SetCellImageWEntry with the path in ANSI form. The host sees it as SetCellImageAnsi,
  // because two overloads with equal parameters could not be told apart.
  TableCall call(o, "zjtblSetCellImageA");
  ImageArgs(call, row, col, fg, hAlign, vAlign, width, height);
  call.Arg("path", path);
  call.Arg("Index", index);
  CTable* table = call.Table();
  if (!table) return false;
  HostStringConverter s;
  s.Attach(path);
  return call.Bool(Tarvoni::tblSetCellImageA(table, row, col, fg, hAlign, vAlign, F(width), F(height), s.Ansi(),
                                             static_cast<std::uint32_t>(index)));
}

bool SetCellImagePEntry(HostObject o, std::int32_t row, std::int32_t col, bool fg, std::int32_t hAlign,
                        std::int32_t vAlign, double width, double height, HostFolderItem item, std::int32_t index) {
  // Takes a folder item instead of a string. It ends in the same engine function as
  // SetCellImageWEntry, so the two differ in the way the path is obtained.
  TableCall call(o, "zjtblSetCellImageP");
  ImageArgs(call, row, col, fg, hAlign, vAlign, width, height);
  call.trace.LogFolderItem(item, "path");
  call.Arg("Index", index);
  CTable* table = call.Table();
  if (!table) return false;
  // Owns the path text, so it has to stay in scope until the engine call is done.
  FolderItemPath path(item);
  return call.Bool(Tarvoni::tblSetCellImageW(table, row, col, fg, hAlign, vAlign, F(width), F(height),
                                             path.GetPathW(), static_cast<std::uint32_t>(index)));
}

// ------------------------------------------------------------- fonts and boxes

bool SetFontAEntry(HostObject o, std::int32_t row, std::int32_t col, HostString name, std::int32_t style, bool embed,
                   std::int32_t codePage) {
  // Sets a font by its ANSI name. The name goes over as a pointer without a length, and embed is
  // turned into 1 or 0 for the engine.
  TableCall call(o, "zjtblSetProperty_tpFontA");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("name", name);
  call.Arg("style", style);
  call.Arg("Embed", embed);
  call.Arg("CodePage", codePage);
  CTable* table = call.Table();
  if (!table) return false;
  HostStringConverter s;
  s.Attach(name);
  return call.Bool(Tarvoni::tblSetFontA(table, row, col, s.Ansi(), style, embed ? 1 : 0, codePage));
}

bool SetFontWEntry(HostObject o, std::int32_t row, std::int32_t col, HostString name, std::int32_t style, bool embed,
                   std::int32_t codePage) {
  // Sends the UTF-16 form of the name and otherwise matches SetFontAEntry, including the code page
  // argument.
  TableCall call(o, "zjtblSetProperty_tpFontW");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("name", name);
  call.Arg("style", style);
  call.Arg("Embed", embed);
  call.Arg("CodePage", codePage);
  CTable* table = call.Table();
  if (!table) return false;
  HostStringConverter s;
  s.Attach(name);
  return call.Bool(Tarvoni::tblSetFontW(table, row, col, s.UTF16(), style, embed ? 1 : 0, codePage));
}

// Shared body of the three properties that have a left, top, right and bottom value. Kind tells
// the engine which one is meant: 0 border width, 1 cell spacing, 2 cell padding. The trace shows
// it through the name alone, so the number and the name in a wrapper have to match.
template <std::int32_t Kind>
bool BoxEntry(HostObject o, const char* name, std::int32_t row, std::int32_t col, double l, double t, double r,
              double b) {
  TableCall call(o, name);
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("l", l);
  call.Arg("t", t);
  call.Arg("r", r);
  call.Arg("b", b);
  CTable* table = call.Table();
  // The order left, top, right, bottom is kept from the host declaration through to the engine;
  // the four floats look alike to the compiler, so a swap would go unnoticed.
  return table && call.Bool(Tarvoni::tblSetBoxProperty(table, row, col, Kind, F(l), F(t), F(r), F(b)));
}
bool SetBorderWidthEntry(HostObject o, std::int32_t row, std::int32_t col, double l, double t, double r, double b) {
  return BoxEntry<0>(o, "zjtblSetProperty_tpBorderWidth", row, col, l, t, r, b);
}
bool SetCellSpacingEntry(HostObject o, std::int32_t row, std::int32_t col, double l, double t, double r, double b) {
  return BoxEntry<1>(o, "zjtblSetProperty_tpCellSpacing", row, col, l, t, r, b);
}
bool SetCellPaddingEntry(HostObject o, std::int32_t row, std::int32_t col, double l, double t, double r, double b) {
  return BoxEntry<2>(o, "zjtblSetProperty_tpCellPadding", row, col, l, t, r, b);
}

// The size is one value and not a box, so it has an engine function of its own instead of a Kind
// number.
bool SetFontSizeEntry(HostObject o, std::int32_t row, std::int32_t col, double size) {
  TableCall call(o, "zjtblSetProperty_tpFontSize");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("v", size);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetFontSize(table, row, col, F(size)));
}

// The mode is passed as a plain integer and is judged by the engine, whose flag becomes the
// result.
bool SetFontSelModeEntry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t mode) {
  TableCall call(o, "zjtblSetProperty_tpFontSelMode_SInt32");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("value", mode);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetFontSelMode(table, row, col, mode));
}

// Concerns the table as a whole, which is why there is no row or column. The horizontal width
// comes first, then the vertical one.
bool SetGridWidthEntry(HostObject o, double h, double v) {
  TableCall call(o, "zjtblSetProperty_tpGridWidth");
  call.Arg("h", h);
  call.Arg("v", v);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetGridWidth(table, F(h), F(v)));
}

// ------------------------------------------------------------- colours

constexpr std::int32_t kBack = 0, kBorder = 1, kGridHorz = 2, kGridVert = 3, kImage = 4, kText = 5;
// Size of the fixed buffer that ColorChannels puts on the stack. ReadChannels relies on it for the
// upper limit, so a change here applies to both.
constexpr std::int64_t kMaxChannels = 16;

// Up to 16 channels of a host array as floats: the count, the array's upper
// bound + 1 (0 for an empty or nil array) limited to 16.
template <bool Integers>
std::int32_t ReadChannels(HostArray channels, float out[kMaxChannels]) {
  // Clears all 16 entries first, so those beyond the returned count are 0 and not stack leftovers.
  std::fill(out, out + kMaxChannels, 0.0f);
  // Count gives the index of the last element, not the number of elements, hence the limit of 15.
  // Three elements give 2; twenty give 19, cut to 15; an empty array gives -1.
  const std::int64_t last = std::min<std::int64_t>(
      Integers ? HostIntegerArray::Count(channels) : HostDoubleArray::Count(channels), kMaxChannels - 1);
  // The bound is inclusive, since last is an index. With -1 the loop body does not run at all.
  for (std::int64_t i = 0; i <= last; ++i) {
    if constexpr (Integers) {
      // Starts at 0, so an element that Get leaves unwritten counts as 0.
      std::int32_t v = 0;
      HostIntegerArray::Get(channels, i, &v);
      // Integer channels run from 0 to 255 and are scaled to 0 to 1: 255 gives 1.0 and 51 gives
      // 0.2. Dividing by 255.0 instead of 255 avoids integer division, which would turn 51 into 0.
      // Values outside the range are not clamped.
      out[i] = static_cast<float>(v / 255.0);
    } else {
      double v = 0;
      HostDoubleArray::Get(channels, i, &v);
      // Double channels are taken over unscaled; the caller supplies them in the range the colour
      // space expects.
      out[i] = static_cast<float>(v);
    }
  }
  // Turns the last index back into a count: 2 becomes 3, 15 becomes 16 and -1 becomes 0.
  return static_cast<std::int32_t>(last + 1);
}

// Single path for the colour setters that take an array. Integers selects how the array is logged
// and read; both kinds end as floats in the same engine call.
template <bool Integers>
bool ColorChannels(HostObject o, std::int32_t row, std::int32_t col, std::int32_t what, HostArray channels,
                   std::int32_t space, std::int32_t handle) {
  // The trace name depends on the element type alone. Which colour is set shows in the logged
  // "what" number, for example 5 for text or 0 for the background.
  TableCall call(o, Integers ? "SetProperty_Color_Integer" : "SetProperty_Color_Float");
  call.Arg("Row", row);
  call.Arg("Col", col);
  call.Arg("what", what);
  // The two logging functions match the element type, as the host array itself arrives here as an
  // untyped HostArray.
  if (Integers) call.trace.LogIntegerArray(channels, "values");
  else call.trace.LogDoubleArray(channels, "values");
  call.Arg("ExtColorSpace", space);
  call.Arg("ColorSpaceHandle", handle);
  CTable* table = call.Table();
  if (!table) return false;
  // Left uninitialised here because ReadChannels fills the whole array before it reads a channel.
  float values[kMaxChannels];
  const std::int32_t count = ReadChannels<Integers>(channels, values);
  // An empty or nil array still reaches the engine, with a count of 0, and the engine decides on
  // the result.
  return call.Bool(Tarvoni::tblSetColorPropertyF(table, row, col, what, values, count, space, handle));
}

// Makes a setter for a grid line colour. Grid lines belong to the whole table, so -1 is passed for
// both row and column.
#define TABLE_GRID_ARRAY(name, what, ints)                                                        \
  bool name##Entry(HostObject o, HostArray channels, std::int32_t space, std::int32_t handle) { \
    return ColorChannels<ints>(o, -1, -1, what, channels, space, handle);                      \
  }
// The cell form of the macro above: row and column come from the host and are passed through.
#define TABLE_CELL_ARRAY(name, what, ints)                                                          \
  bool name##Entry(HostObject o, std::int32_t row, std::int32_t col, HostArray channels, std::int32_t space, \
                   std::int32_t handle) {                                                           \
    return ColorChannels<ints>(o, row, col, what, channels, space, handle);                        \
  }
// Form for the host's paramarray methods. Such a method cannot take further arguments after the
// channels, so colour space and handle are fixed at 0, the same values the array methods use as
// defaults.
#define TABLE_GRID_PARAMS(name, what, ints) \
  bool name##Entry(HostObject o, HostArray channels) { return ColorChannels<ints>(o, -1, -1, what, channels, 0, 0); }
// The paramarray form for cells, with row and column ahead of the channels and again 0 for colour
// space and handle.
#define TABLE_CELL_PARAMS(name, what, ints)                                            \
  bool name##Entry(HostObject o, std::int32_t row, std::int32_t col, HostArray channels) { \
    return ColorChannels<ints>(o, row, col, what, channels, 0, 0);                     \
  }
// Names ending in A take an explicit array with colour space and handle; the later ones without it
// serve the paramarray methods. The host sees the same method name for both, so the pairs differ
// in their C++ names only. The last argument is true for integer channels and false for doubles.
TABLE_GRID_ARRAY(SetGridHorizontalColorFloatA, kGridHorz, false)
TABLE_GRID_ARRAY(SetGridVerticalColorFloatA, kGridVert, false)
TABLE_GRID_ARRAY(SetGridHorizontalColorA, kGridHorz, true)
TABLE_GRID_ARRAY(SetGridVerticalColorA, kGridVert, true)
TABLE_CELL_ARRAY(SetTextColorFloatA, kText, false)
TABLE_CELL_ARRAY(SetImageColorFloatA, kImage, false)
TABLE_CELL_ARRAY(SetBackColorFloatA, kBack, false)
TABLE_CELL_ARRAY(SetBorderColorFloatA, kBorder, false)
TABLE_CELL_ARRAY(SetTextColorA, kText, true)
TABLE_CELL_ARRAY(SetImageColorA, kImage, true)
TABLE_CELL_ARRAY(SetBackColorA, kBack, true)
TABLE_CELL_ARRAY(SetBorderColorA, kBorder, true)
TABLE_GRID_PARAMS(SetGridHorizontalColorFloat, kGridHorz, false)
TABLE_GRID_PARAMS(SetGridVerticalColorFloat, kGridVert, false)
TABLE_GRID_PARAMS(SetGridHorizontalColor, kGridHorz, true)
TABLE_GRID_PARAMS(SetGridVerticalColor, kGridVert, true)
TABLE_CELL_PARAMS(SetImageColorFloat, kImage, false)
TABLE_CELL_PARAMS(SetTextColorFloat, kText, false)
TABLE_CELL_PARAMS(SetBackColorFloat, kBack, false)
TABLE_CELL_PARAMS(SetBorderColorFloat, kBorder, false)
TABLE_CELL_PARAMS(SetTextColor, kText, true)
TABLE_CELL_PARAMS(SetImageColor, kImage, true)
TABLE_CELL_PARAMS(SetBackColor, kBack, true)
TABLE_CELL_PARAMS(SetBorderColor, kBorder, true)
#undef TABLE_GRID_ARRAY
#undef TABLE_CELL_ARRAY
#undef TABLE_GRID_PARAMS
#undef TABLE_CELL_PARAMS

bool ColorValue(HostObject o, const char* name, std::int32_t row, std::int32_t col, std::int32_t what,
                std::int32_t space, std::uint32_t value, bool cell) {
  // Sets a colour given as one packed 32-bit value with its colour space, in contrast to
  // ColorChannels, which sends separate floats. The value is not looked into here.
  TableCall call(o, name);
  // For grid colours the row and column are a fixed -1, so they are left out of the trace.
  if (cell) {
    call.Arg("Row", row);
    call.Arg("Col", col);
  }
  call.Arg("CS", space);
  call.Arg("values", value);
  CTable* table = call.Table();
  return table && call.Bool(Tarvoni::tblSetColorProperty(table, row, col, what, space, value));
}
// Supplies the trace name, the -1 cell and the property number; the false at the end keeps the
// cell out of the trace.
bool SetGridHorizontalColorValueEntry(HostObject o, std::int32_t space, std::uint32_t value) {
  return ColorValue(o, "zjtblSetProperty_tpGridHorzColor", -1, -1, kGridHorz, space, value, false);
}
bool SetGridVerticalColorValueEntry(HostObject o, std::int32_t space, std::uint32_t value) {
  return ColorValue(o, "zjtblSetProperty_tpGridVertColor", -1, -1, kGridVert, space, value, false);
}
// Makes the cell versions. The trace name and the property constant are given side by side and
// have to fit each other, because the name is the trace's sole hint at the property.
#define TABLE_CELL_VALUE(name, trace, what)                                                                   \
  bool name##Entry(HostObject o, std::int32_t row, std::int32_t col, std::int32_t space, std::uint32_t value) { \
    return ColorValue(o, trace, row, col, what, space, value, true);                                         \
  }
TABLE_CELL_VALUE(SetTextColorValue, "zjtblSetProperty_tpTextColor", kText)
TABLE_CELL_VALUE(SetImageColorValue, "zjtblSetProperty_tcImageColor", kImage)
TABLE_CELL_VALUE(SetBackColorValue, "zjtblSetProperty_tpBackColor", kBack)
TABLE_CELL_VALUE(SetBorderColorValue, "zjtblSetProperty_tpBorderColor", kBorder)
#undef TABLE_CELL_VALUE

// ------------------------------------------------------------- life cycle

void ConstructorEntry(HostObject) {}

// Releases what the object holds when the host destroys it. It does not use TableCall, since
// Table() would raise an exception for a table the host made, which has no engine table and is a
// normal case here.
void TableDestructor(HostObject o) {
  TableInstanceData* d = TableData(o);
  if (!d) return;
  CallTrace trace;
  // Runs before anything is released, because the trace is opened with the document, which may go
  // away once it is unlocked.
  if (trace.Begin("TarvoniTableDestructor", d->document)) trace.Flush();
  // The engine table goes first, while its document and the nested tables it refers to are still
  // locked. Unlocking them earlier could destroy objects it still points to.
  if (d->table) Tarvoni::tblDeleteTable(&d->table);
  if (d->document) host::OMBRUnlockObject(d->document);
  // Gives back one lock per list entry, including repeated ones, and then frees the list itself.
  // Null means that no nested table was ever added.
  if (d->held) {
    for (HostObject held : *d->held) host::OMBRUnlockObject(held);
    delete d->held;
  }
  // Clears the fields so that later use of this data finds no dangling pointers; a method called
  // then would meet the null table check.
  d->document = nullptr;
  d->held = nullptr;
  d->engine = nullptr;
  d->table = nullptr;
}

// Both properties read the same field directly, so Parent and PDF show the same document, once as
// a Variant and once with its class. There are no getter or setter functions; a change goes
// through SetPDF, which also handles the locks.
OMBRpropertyDefinition gTableProperties[] = {
    {nullptr, "Parent", "Variant", kPropertyFlags, HostAccessesField(), nullptr,
     offsetof(TableInstanceData, document), nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "PDF", "TarvoniZVK", kPropertyFlags, HostAccessesField(), nullptr,
     offsetof(TableInstanceData, document), nullptr, 0, nullptr, 0, nullptr},
};

// Ties an entry function to its host declaration. The compiler does not compare the two, so
// parameter types and order have to be changed in both places together: a single needs a float, a
// UInt32 an unsigned 32-bit value and a byref a pointer.
#define ROW(entry, declaration) {EntryFunction(&entry), nullptr, declaration, kFlagConsoleSafe, 0, nullptr}

// The paramarray colour methods stay last: hosts older than 2008 get the
// table without them.
OMBRmethodDefinition gTableMethods[] = {
    ROW(SetCellTableEntry, "SetCellTable(Row as Integer, Column as Integer, HAlign as Integer, VAlign as Integer, SubTable as TarvoniTableZVK) as boolean"),
    ROW(SetCellTemplateEntry, "SetCellTemplate(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, TmplHandle as integer, Width as double = 0, Height as Double = 0) as boolean"),
    ROW(SetCellOrientationEntry, "SetCellOrientation(Row as Integer, Column as Integer, Orientation as Integer) as boolean"),
    ROW(SetTableWidthEntry, "SetTableWidth(Value as single, AdjustType as integer, MinColWidth as single)"),
    ROW(GetNextHeightEntry, "GetNextHeight(MaxHeight as double, byref NextRow as integer) as double"),
    ROW(GetNumColsEntry, "GetNumCols as Integer"),
    ROW(GetFirstRowEntry, "GetFirstRow as Integer"),
    ROW(GetNextRowEntry, "GetNextRow as Integer"),
    ROW(GetNumRowsEntry, "GetNumRows as Integer"),
    ROW(HaveMoreEntry, "HaveMore as boolean"),
    ROW(SetCellTextAnsiEntry, "SetCellTextAnsi(Row as Integer, Column as Integer, HAlign as Integer, VAlign as integer, text as string) as boolean"),
    ROW(SetCellTextEntry, "SetCellText(Row as Integer, Column as Integer, HAlign as Integer, VAlign as integer, text as string) as boolean"),
    ROW(SetPDFEntry, "SetPDF(pdf as TarvoniZVK)"),
    ROW(SetRowHeightEntry, "SetRowHeight(Row as Integer, value as double) as boolean"),
    ROW(AddColumnEntry, "AddColumn(left as boolean, width as double) as integer"),
    ROW(AddRowsEntry, "AddRows(count as UInt32, height as double) as integer"),
    ROW(DrawTableEntry, "DrawTable(x as double, y as double, MaxHeight as double = 0.0) as double"),
    ROW(SetColWidthEntry, "SetColWidth(column as UInt32, Width as double, ExtTable as Boolean) as boolean"),
    ROW(GetTableWidthEntry, "GetTableWidth as double"),
    ROW(GetTableHeightEntry, "GetTableHeight as double"),
    ROW(AddRowEntry, "AddRow(height as double = 0.0) as integer"),
    ROW(DeleteRowsEntry, "DeleteRows"),
    ROW(ClearContentEntry, "ClearContent(Types as integer)"),
    ROW(ClearColumnEntry, "ClearColumn(Col as integer, Types as integer)"),
    ROW(ClearRowEntry, "ClearRow(Row as integer, Types as integer)"),
    ROW(DeleteRowEntry, "DeleteRow(row as UInt32)"),
    ROW(DeleteColumnEntry, "DeleteColumn(column as UInt32)"),
    ROW(GetFlagsEntry, "GetFlags(Row as Integer, Column as Integer) as Integer"),
    ROW(SetFlagsEntry, "SetFlags(Row as Integer, Column as Integer, Flags as Integer) as boolean"),
    ROW(SetCellImageDataMEntry, "SetCellImageData(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, ImageData as MemoryBlock, index as integer = 0) as boolean"),
    ROW(SetCellImageDataSEntry, "SetCellImageData(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, ImageData as String, index as integer = 0) as boolean"),
    ROW(SetCellImageWEntry, "SetCellImage(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, path as string, index as integer = 0) as boolean"),
    ROW(SetCellImageAEntry, "SetCellImageAnsi(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, path as string, index as integer = 0) as boolean"),
    ROW(SetCellImagePEntry, "SetCellImage(Row as Integer, Column as Integer, ForeGround as boolean, HAlign as Integer, VAlign as Integer, Width as double, Height as Double, path as FolderItem, index as integer = 0) as boolean"),
    ROW(SetFontAEntry, "SetFontAnsi(Row as Integer, Column as Integer, name as string, Style as Integer, Embed as Boolean, CodePage as Integer) as boolean"),
    ROW(SetFontWEntry, "SetFont(Row as Integer, Column as Integer, name as string, Style as Integer, Embed as Boolean, CodePage as Integer) as boolean"),
    ROW(SetBorderWidthEntry, "SetBorderWidth(Row as Integer, Column as Integer, left as double, top as double, right as double, bottom as double) as boolean"),
    ROW(SetCellSpacingEntry, "SetCellSpacing(Row as Integer, Column as Integer, left as double, top as double, right as double, bottom as double) as boolean"),
    ROW(SetCellPaddingEntry, "SetCellPadding(Row as Integer, Column as Integer, left as double, top as double, right as double, bottom as double) as boolean"),
    ROW(SetFontSizeEntry, "SetFontSize(Row as Integer, Column as Integer, size as double) as boolean"),
    ROW(SetFontSelModeEntry, "SetFontSelMode(Row as Integer, Column as Integer, value as Int32) as boolean"),
    ROW(SetGridWidthEntry, "SetGridWidth(h as double, v as double) as boolean"),
    ROW(SetGridHorizontalColorFloatAEntry, "SetGridHorizontalColorFloat(channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetGridVerticalColorFloatAEntry, "SetGridVerticalColorFloat(channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetGridHorizontalColorAEntry, "SetGridHorizontalColor(channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetGridVerticalColorAEntry, "SetGridVerticalColor(channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetTextColorFloatAEntry, "SetTextColorFloat(Row as Integer, Column as Integer, channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetImageColorFloatAEntry, "SetImageColorFloat(Row as Integer, Column as Integer, channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetBackColorFloatAEntry, "SetBackColorFloat(Row as Integer, Column as Integer, channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetBorderColorFloatAEntry, "SetBorderColorFloat(Row as Integer, Column as Integer, channels() as double, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetTextColorAEntry, "SetTextColor(Row as Integer, Column as Integer, channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetImageColorAEntry, "SetImageColor(Row as Integer, Column as Integer, channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetBackColorAEntry, "SetBackColor(Row as Integer, Column as Integer, channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(SetBorderColorAEntry, "SetBorderColor(Row as Integer, Column as Integer, channels() as integer, ExtColorSpace as Integer = 0, ColorSpaceHandle as integer = 0) as boolean"),
    ROW(ConstructorEntry, "Constructor"),
    ROW(SetGridHorizontalColorValueEntry, "SetGridHorizontalColorValue(TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetGridVerticalColorValueEntry, "SetGridVerticalColorValue(TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetTextColorValueEntry, "SetTextColorValue(Row as Integer, Column as Integer, TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetImageColorValueEntry, "SetImageColorValue(Row as Integer, Column as Integer, TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetBackColorValueEntry, "SetBackColorValue(Row as Integer, Column as Integer, TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetBorderColorValueEntry, "SetBorderColorValue(Row as Integer, Column as Integer, TPDFColorSpace as Integer, ColorValue as UInt32) as boolean"),
    ROW(SetGridHorizontalColorFloatEntry, "SetGridHorizontalColorFloat(paramarray channels as double) as boolean"),
    ROW(SetGridVerticalColorFloatEntry, "SetGridVerticalColorFloat(paramarray channels as double) as boolean"),
    ROW(SetGridHorizontalColorEntry, "SetGridHorizontalColor(paramarray channels as integer) as boolean"),
    ROW(SetGridVerticalColorEntry, "SetGridVerticalColor(paramarray channels as integer) as boolean"),
    ROW(SetImageColorFloatEntry, "SetImageColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean"),
    ROW(SetTextColorFloatEntry, "SetTextColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean"),
    ROW(SetBackColorFloatEntry, "SetBackColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean"),
    ROW(SetBorderColorFloatEntry, "SetBorderColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean"),
    ROW(SetTextColorEntry, "SetTextColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean"),
    ROW(SetImageColorEntry, "SetImageColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean"),
    ROW(SetBackColorEntry, "SetBackColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean"),
    ROW(SetBorderColorEntry, "SetBorderColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean"),
};
#undef ROW

// Cell content types, alignments, column adjustment, content kinds to clear
// and cell flags.
const ConstantRow kTableConstantRows[] = {
    TARVONI_CONSTANT(Tarvoni::cctText),
    TARVONI_CONSTANT(Tarvoni::cctImage),
    TARVONI_CONSTANT(Tarvoni::cctTable),
    TARVONI_CONSTANT(Tarvoni::cctTemplate),
    TARVONI_CONSTANT(Tarvoni::coLeft),
    TARVONI_CONSTANT(Tarvoni::coTop),
    TARVONI_CONSTANT(Tarvoni::coRight),
    TARVONI_CONSTANT(Tarvoni::coBottom),
    TARVONI_CONSTANT(Tarvoni::coCenter),
    TARVONI_CONSTANT(Tarvoni::coaUniqueWidth),
    TARVONI_CONSTANT(Tarvoni::coaAdjLeft),
    TARVONI_CONSTANT(Tarvoni::coaAdjRight),
    TARVONI_CONSTANT(Tarvoni::dcText),
    TARVONI_CONSTANT(Tarvoni::dcImage),
    TARVONI_CONSTANT(Tarvoni::dcTemplate),
    TARVONI_CONSTANT(Tarvoni::dcTable),
    TARVONI_CONSTANT(Tarvoni::dcAllCont),
    TARVONI_CONSTANT(Tarvoni::dcForeGround),
    TARVONI_CONSTANT(Tarvoni::dcBackGround),
    TARVONI_CONSTANT(Tarvoni::dcBoth),
    TARVONI_CONSTANT(Tarvoni::tfDefault),
    TARVONI_CONSTANT(Tarvoni::tfStatic),
    TARVONI_CONSTANT(Tarvoni::tfHeaderRow),
    TARVONI_CONSTANT(Tarvoni::tfNoLineBreak),
    TARVONI_CONSTANT(Tarvoni::tfScaleToRect),
    TARVONI_CONSTANT(Tarvoni::tfUseImageCS),
    TARVONI_CONSTANT(Tarvoni::tfAddFlags),
};
// Built from the rows above when the program is loaded. It has to stay ahead of
// TarvoniTableZVKClass, whose initialiser takes its address and size; within one source file,
// objects are initialised in the order of their definition.
auto gTableConstants = MakeConstantTable(std::array<const char*, 0>{}, kTableConstantRows);

}  // namespace

// Wraps an engine table in a new host object. On success that object owns the table, and its
// destructor deletes it, so the caller must not delete it as well.
HostObject TableToHost(HostObject document, Tarvoni::IPDF* engine, CTable* table) {
  // Without an engine or a table there is nothing to wrap, and the host receives nil rather than
  // an object that could not be used.
  if (!engine || !table) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniTableZVK");
  TableInstanceData* d = TableData(object);
  // No instance data means the host did not create the object. Nothing else would own the table
  // then, so it is deleted here before nil is returned.
  if (!d) {
    Tarvoni::tblDeleteTable(&table);
    return nullptr;
  }
  d->document = document;
  d->engine = engine;
  d->table = table;
  // Matches the unlock in the destructor and in SetPDFEntry. The document may be null; both places
  // test for that, so no lock is needed then.
  if (document) host::OMBRLockObject(document);
  return object;
}

// Builds the definition in a lambda so that it is complete once this object is initialised. The
// tables it points to are defined at namespace scope and outlive it.
OMBRclassDefinition TarvoniTableZVKClass = [] {
  // The size makes the host reserve room for TableInstanceData in each object. It comes from
  // sizeof, so added fields are covered, but they also need handling in TableDestructor if they
  // own something.
  OMBRclassDefinition d = MakeClassDefinition("TarvoniTableZVK", sizeof(TableInstanceData));
  d.destructor = EntryFunction(&TableDestructor);
  d.properties = gTableProperties;
  d.propertyCount = CountOf(gTableProperties);
  d.methods = gTableMethods;
  d.methodCount = CountOf(gTableMethods);
  // Points straight into gTableConstants, without a copy, so that table must not be changed or
  // moved afterwards.
  d.constants = gTableConstants.data();
  d.constantCount = HostWord(gTableConstants.size());
  return d;
}();

// Offers the same rows that gTableConstants is built from, so a constant added to
// kTableConstantRows shows up in both places.
std::vector<ConstantGroup> TableConstantRows() { return {GroupOf(kTableConstantRows)}; }
