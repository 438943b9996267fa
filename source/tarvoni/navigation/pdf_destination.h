#pragma once

// Destinations: a page of this or another document with a view of it
// (CPDFDest), or a name under which such a place is registered: a string
// of the destination name tree (CPDFNamedDestS) or a name object of the
// catalog's /Dests dictionary (CPDFNamedDestN). The document's destination
// list owns them; actions, bookmarks, name trees and the /Dests dictionary
// only point to them.

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_pdf_name.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
class CPDFNameTrees;
class CPDFDests;
class CPDFDest;

// Destination types (host constants dt*).
enum TDestType : std::int32_t {
  dtXY_Zoom = 0, dtFit = 1, dtFitH_Top = 2, dtFitV_Left = 3,
  dtFit_Rect = 4, dtFitB = 5, dtFitBH_Top = 6, dtFitBV_Left = 7,
};

// Named destinations may name actions whose destinations are named again;
// an imported file can make that a loop, so resolving stops at this depth.
constexpr std::int32_t kMaxDestResolveDepth = 32;

class IDestination : public DOCDRV::CBaseObject {
 public:
  // Flag bit: the destination lies in another document (its page is a
  // page number there).
  static constexpr std::uint32_t kRemote = 0x1;

  IDestination() noexcept : CBaseObject(DOCDRV::otDestination) {}

  bool IsRemote() const noexcept { return (GetFlags() & kRemote) != 0; }
  virtual void SetPage(std::int32_t) {}
  // The explicit destination this one stands for in this document, or
  // null: names are looked up in the name trees or the /Dests dictionary.
  virtual CPDFDest* Resolve(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth = 0) = 0;
  virtual bool IsNamed() const = 0;
  // Whether this document defines the name, in its name tree or in its
  // /Dests dictionary (an explicit destination needs no name: true).
  virtual bool IsNameDefined(const CPDFNameTrees* trees, const CPDFDests* dests) const = 0;
  // The key (may be null), then the value; strings under the reference.
  virtual void WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) = 0;
  // The value as an indirect object of its own.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// An explicit destination: page and view. The parameters are in PDF user
// space; 0 means "keep the viewer's value" and is written as null.
class CPDFDest final : public IDestination {
 public:
  std::int32_t Page = 0;  // zero-based index here, or page number in the other file
  float A = 0, B = 0, C = 0, D = 0;
  std::int32_t Type = dtXY_Zoom;

  void SetPage(std::int32_t page) override { Page = page; }
  CPDFDest* Resolve(const CPDFNameTrees*, const CPDFDests*, std::int32_t) override {
    return IsRemote() ? nullptr : this;
  }
  bool IsNamed() const override { return false; }
  bool IsNameDefined(const CPDFNameTrees*, const CPDFDests*) const override { return true; }
  void WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  // Left, bottom-or-top ... in storage order.
  void GetRect(double rect[4]) const noexcept { rect[0] = A, rect[1] = B, rect[2] = C, rect[3] = D; }
  // Scales the parameters of an imported page; values beyond 32767 are dropped.
  void Scale(float sx, float sy) noexcept;
};

// A destination registered in the destination name tree under a string.
class CPDFNamedDestS final : public IDestination {
 public:
  DOCDRV::CString Name;

  CPDFDest* Resolve(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) override;
  bool IsNamed() const override { return true; }
  bool IsNameDefined(const CPDFNameTrees* trees, const CPDFDests* dests) const override;
  void WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// A destination given as a name object: an entry of the catalog's /Dests
// dictionary (of this document, or of another one when remote). Written
// back as a name, the form its document looks up in /Dests.
class CPDFNamedDestN final : public IDestination {
 public:
  DOCDRV::CPDFName Name;  // with its leading slash

  CPDFDest* Resolve(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) override;
  bool IsNamed() const override { return true; }
  bool IsNameDefined(const CPDFNameTrees* trees, const CPDFDests* dests) const override;
  void WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// Resolves the value of a destination name-tree or /Dests entry (a
// destination or a go-to action) to an explicit destination, or null.
CPDFDest* ResolveDestValue(DOCDRV::CBaseObject* value, const CPDFNameTrees* trees, const CPDFDests* dests,
                           std::int32_t depth);

} // namespace Tarvoni
