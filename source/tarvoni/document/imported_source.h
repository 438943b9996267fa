#pragma once

// Engine objects built from an object of an input file that keep the
// dictionary (and data) as read beside their own fields, for the readers
// that understand dictionaries (CImportedValue).

namespace Tarvoni {

class CPDFImportedObject;

class IImportedSource {
 public:
  virtual ~IImportedSource() = default;
  // The dictionary as read; null when the object has none.
  virtual const CPDFImportedObject* ImportedSource() const noexcept = 0;
};

} // namespace Tarvoni
