// CreateTable of the main document class: the engine makes the table, the
// table class wraps it.
#include <cstdint>

#include "classes/main/main_frame.h"
#include "classes/main/tables/main_tables.h"
#include "classes/table/table_class.h"
#include "tarvoni/api/pdf_flat_tables.h"

namespace {

// The parameters follow the order and types of the CreateTable row's declaration string; change
// both together.
HostObject CreateTableEntry(HostObject o, std::uint32_t allocRows, std::uint32_t numCols, double width,
                            double defRowHeight) {
  MainCall call(o, "zjtblCreateTable");
  call.trace.LogUInt64(allocRows, "AllocRows");
  call.trace.LogUInt64(numCols, "NumCols");
  call.trace.LogDouble(width, "width");
  call.trace.LogDouble(defRowHeight, "DefRowHeight");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The host hands over doubles but the engine takes floats, so width and row height keep only
  // about seven significant digits.
  Tarvoni::CTable* table = Tarvoni::tblCreateTable(pdf, allocRows, numCols, static_cast<float>(width),
                                                   static_cast<float>(defRowHeight));
  return call.ResultObject(TableToHost(o, pdf, table));
}

} // namespace

// Pastes the row name into both functions: CreateTable gives Wrapper_CreateTable, which returns
// the entry of CreateTableEntry. A new row needs a matching Entry function above.
#define TARVONI_TABLES_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_TABLES(TARVONI_TABLES_DEFINE_WRAPPER)
#undef TARVONI_TABLES_DEFINE_WRAPPER
