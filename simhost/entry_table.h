#pragma once
// The host's table of entry points, filled by one registration function per
// family. A new family adds its own file with a Register...Entries function
// and lists it in RegisterAllEntries (entry_table.cpp).

#include <map>
#include <string>

namespace simhost {

class EntryTable {
 public:
  template <class F>
  void Add(const std::string& name, F* function) {
    entries_[name] = reinterpret_cast<void*>(function);
  }
  void AddAddress(const std::string& name, void* address) { entries_[name] = address; }
  void* Find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, void*> entries_;
};

void RegisterObjectEntries(EntryTable& table);   // registration, objects, events, properties
void RegisterStringEntries(EntryTable& table);   // strings and encodings
void RegisterArrayEntries(EntryTable& table);    // arrays and element procedures
void RegisterPictureEntries(EntryTable& table);  // pictures, memory blocks, folder items
void RegisterShellEntries(EntryTable& table);   // string texts the shell plug-in reads
void RegisterAllEntries(EntryTable& table);

}  // namespace simhost
