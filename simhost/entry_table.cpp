/*
 * Fills the table family by family; a name added again replaces the earlier address.
 */
#include "simhost/entry_table.h"

namespace simhost {

void RegisterAllEntries(EntryTable& table) {
  RegisterObjectEntries(table);
  RegisterStringEntries(table);
  RegisterArrayEntries(table);
  RegisterPictureEntries(table);
  RegisterShellEntries(table);
}

}  // namespace simhost
