/*
 * Numbers a document's portable collection and writes it as one PDF object plus the objects it
 * refers to. AssignObjNumbers has to run before WriteObject, which writes nothing while the
 * collection has no object number. Colours, split and schema fields become dictionaries inside the
 * collection's own object, whereas the root folder and the navigator are objects of their own,
 * referred to by number and written afterwards.
 */
#include "tarvoni/navigation/collection/pdf_collection.h"

#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
void WriteName(DOCDRV::CStream& out, const std::string& name) {
  WriteNameBytes(out, name.data(), static_cast<std::uint32_t>(name.size()));
}
} // namespace

void CPDFColColors::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder) {
  Put(out, "/Colors<<");
  pdf.WriteExtraKeys(this, out, holder);
  const std::pair<const char*, const DOCDRV::TPackedColor*> colors[] = {
      {"/Background", Background.get()},   {"/CardBackground", CardBackground.get()},
      {"/CardBorder", CardBorder.get()},   {"/PrimaryText", PrimaryText.get()},
      {"/SecondaryText", SecondaryText.get()}};
  for (const auto& color : colors)
    if (color.second) DOCDRV::WritePackedColor(*color.second, color.first, out);
  Put(out, ">>");
}

void CPDFColSplit::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder) {
  Put(out, "/Split<<");
  pdf.WriteExtraKeys(this, out, holder);
  if (!Direction.empty()) {
    Put(out, "/Direction");
    WriteName(out, Direction);
  }
  // Zero is a real position and is written; -1 and anything below it counts as not set.
  if (Position > -1.0f) PutF(out, "/Position %f", static_cast<double>(Position));
  Put(out, ">>");
}

CPDFColFolder* CPDFCollection::AddFolder() {
  // The list holds pointers, so a folder returned earlier keeps its address when the list grows.
  m_FolderList.push_back(std::make_unique<CPDFColFolder>());
  return m_FolderList.back().get();
}

CPDFColField* CPDFCollection::Field(std::int32_t index) const noexcept {
  // FieldCount is 0 while Schema is null, so this test also protects the dereference below.
  if (index < 0 || index >= FieldCount()) return nullptr;
  return (*Schema)[static_cast<std::size_t>(index)].get();
}

std::int32_t CPDFCollection::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // Colours, fields and split sit inside this object and take no number themselves; only their
  // extra keys are passed on for numbering.
  if (Colors) next = Colors->NumberExtraKeys(next, mark, numberPass);
  if (Folders) next = Folders->AssignObjNumbers(next, mark, numberPass);
  if (Navigator) next = Navigator->AssignObjNumbers(next, mark, numberPass);
  if (Schema)
    for (auto& field : *Schema) next = field->NumberExtraKeys(next, mark, numberPass);
  if (Split) next = Split->NumberExtraKeys(next, mark, numberPass);
  return next;
}

// One key is written as a plain name, several as an array. Keys Name ascending and Size descending
// give /Sort<</S[/Name/Size]/A[true false]>>.
void CPDFCollection::WriteSort(DOCDRV::CStream& out) const {
  if (!Sort || Sort->empty()) return;
  const std::vector<TSortKey>& keys = *Sort;
  if (keys.size() == 1) {
    Put(out, "/Sort<</S");
    WriteName(out, keys[0].Key);
  } else {
    Put(out, "/Sort<</S[");
    for (const TSortKey& key : keys) WriteName(out, key.Key);
    Put(out, "]");
    bool mixed = false;
    for (const TSortKey& key : keys) mixed = mixed || key.Ascending != keys[0].Ascending;
    if (mixed) {
      Put(out, "/A[");
      for (std::size_t i = 0; i < keys.size(); ++i)
        PutText(out, i == 0 ? (keys[i].Ascending ? "true" : "false") : (keys[i].Ascending ? " true" : " false"));
      Put(out, "]>>");
      return;
    }
  }
  // Reached with a single key or with keys that all agree, so one flag covers them all. Ascending
  // is the default in PDF and is left out.
  if (!keys[0].Ascending) Put(out, "/A false");
  Put(out, ">>");
}

void CPDFCollection::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten() || GetObjNum() <= 0) return;
  // Set before anything is written, so a call that leads back here returns at once.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  if (Colors) Colors->WriteDict(pdf, out, number);
  if (D) pdf.WriteStringKey(out, "/D", *D, number);
  // Without a number the folder would not be written either, so the key is left out instead of
  // pointing at nothing.
  if (Folders && Folders->GetObjNum() > 0) PutF(out, "/Folders %R", Folders->GetObjNum(), 0);
  if (Navigator && Navigator->GetObjNum() > 0) PutF(out, "/Navigator %R", Navigator->GetObjNum(), 0);
  if (Schema) {
    Put(out, "/Schema<<");
    for (auto& field : *Schema) field->WriteEntry(pdf, out, number);
    Put(out, ">>");
  }
  WriteSort(out);
  if (Split) Split->WriteDict(pdf, out, number);
  // Indexed by View, so the order must follow TCollectionView: civTile, 2, gives /View/T. The
  // range test keeps the null entry for civNotSet from being used.
  static const char* const kViews[] = {nullptr, "/View/D", "/View/T", "/View/H", "/View/C"};
  if (View >= civDetails && View <= civCustom) PutText(out, kViews[View]);
  WriteDictEnd(out);
  // PDF objects cannot nest, so everything referred to waits until this dictionary is closed.
  pdf.WriteReferencedObjects(out, this);
  if (Colors) pdf.WriteReferencedObjects(out, Colors.get());
  // Only the root is called; it passes the call on through its links.
  if (Folders) Folders->WriteObject(pdf, out);
  if (Navigator) Navigator->WriteObject(pdf, out);
  if (Schema)
    for (auto& field : *Schema) pdf.WriteReferencedObjects(out, field.get());
  if (Split) pdf.WriteReferencedObjects(out, Split.get());
}

} // namespace Tarvoni
