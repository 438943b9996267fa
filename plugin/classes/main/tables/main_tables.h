#pragma once
// The table method of the main document class, with its row in the method
// table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_TABLES(X) \
  X(CreateTable, "CreateTable(AllocRows as UInt32, NumCols as UInt32, width as double, DefRowHeight as double) as TarvoniTableZVK")

#define TARVONI_MAIN_DECLARE_TABLE_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_TABLES(TARVONI_MAIN_DECLARE_TABLE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_TABLE_WRAPPER
