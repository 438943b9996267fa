// Bookmark operations of the engine object: add (to a page, a named
// destination by index or by name), insert, change, delete, exchange,
// style, destination, read back and search.
#include <cstdint>
#include <cstring>

#include "tarvoni/api/cpdf_navigation.h"

namespace Tarvoni {

namespace {

// Edits, reads and searches the bookmark tree, where a handle is a bookmark's position in the
// outlines and a parent is another such position, or a negative number for the top level. Apart
// from AddPageBookmark, the add calls go from an A or W entry point into a shared body that
// decodes and checks the parent, creates the destination object and leaves the rest to
// AddBookmarkTo. A non-null 8-bit title selects the 8-bit path, otherwise the wide title is used.
// FindBookmark stores its criterion and a cursor in the engine object, FindNextBookmark continues
// from them, and DeleteBookmark adjusts the same cursor.
constexpr std::int32_t kParentMask = 0x0FFFFFFF;
// Flags cannot be combined with a negative parent, so inserting at the top level has two values of
// its own, this one and the one that also adopts children.
constexpr std::int32_t kTopInsert = -2;
constexpr std::int32_t kTopInsertAdopt = -3;
// Font styles that make a bookmark bold (host constants fs*).
constexpr std::int32_t fsItalic = 1;
// SetBookmarkStyle tests this with a bitwise and, so one matching bit of the value is enough to
// ask for bold.
constexpr std::int32_t fsBold = 0x2BC00000;

// Parent argument of the add operations, decoded.
struct TParent {
  // -1 stands for the top level and passes the parent checks of the callers, which compare only
  // against the upper bound.
  std::int32_t Index = -1;
  bool Insert = false;
  bool AddChildren = false;
};

// Splits the caller's number into a position and two flags. -1 appends at the top level, -2
// inserts there, -3 inserts there and adopts children; other negative numbers fall through to the
// defaults and act like -1. For parent 5 combined with BMK_INSERT the result is Index 5 with
// Insert set.
TParent DecodeParent(std::int32_t parent, bool maskAlways) {
  TParent result;
  if (parent == kTopInsertAdopt) {
    result.Insert = result.AddChildren = true;
  } else if (parent == kTopInsert) {
    result.Insert = true;
  } else if (parent >= 0) {
    result.Insert = (parent & BMK_INSERT) != 0;
    // Adopting children has a meaning only for an insert, so BMK_ADD_CHILDREN without BMK_INSERT
    // is not reported to the caller.
    result.AddChildren = result.Insert && (parent & BMK_ADD_CHILDREN) != 0;
    // Without BMK_INSERT the named-destination variants keep the flags,
    // which makes the parent invalid.
    result.Index = maskAlways || result.Insert ? (parent & kParentMask) : parent;
  }
  return result;
}

} // namespace

// Last step of the add operations. The bookmark is first appended below its parent and moved
// afterwards if an insert was asked for. Callers must have checked the parent and created dest
// before, since nothing is validated here.
std::int32_t CPDF::AddBookmarkTo(const char* operation, const char* title8, const std::uint16_t* title16,
                                 std::int32_t parent, IDestination* dest, bool open, bool insert,
                                 bool addChildren) {
  CPDFOutlines& outlines = Navigation().GetOutlines();
  CPDFBookmark& bookmark =
      title8 ? outlines.AddBookmarkA(title8, NavTextLength(title8), parent, open, dest)
             : outlines.AddBookmarkW(title16, NavTextLength(title16), parent, open, dest);
  // Sends an 8-bit title through StoreNavText, the same route ChangeBookmark takes, so that adding
  // and renaming treat the bytes alike.
  if (title8) StoreNavText(bookmark.Title, title8, nullptr);
  // Read before MoveBookmark runs, because this is the position of the appended bookmark and holds
  // only when nothing is moved.
  std::int32_t index = bookmark.Index;
  if (insert) {
    outlines.MoveBookmark(parent, addChildren);
    // After an insert the new bookmark is expected directly behind its parent: parent 3 gives 4,
    // and the top level, -1, gives 0. The result is capped at the last position.
    index = parent + 1 < outlines.Count() ? parent + 1 : outlines.Count() - 1;
  }
  (void)operation;
  // Every successful add asks viewers to open the document with the bookmark panel shown,
  // replacing a page mode set earlier.
  Doc().Catalog.SetPageMode(pmUseOutlines);
  return index;
}

// ------------------------------------------------------------------- add

std::int32_t CPDF::AddPageBookmark(const char* title8, const std::uint16_t* title16, double y) {
  // Output into a template: the nearest page among the objects it is open in.
  const CPDFPage* page = nullptr;
  for (const CPDFTemplate* target = OpenTarget(); target && !page; target = target->Parent())
    page = dynamic_cast<const CPDFPage*>(target);
  // Without a page around the current output the call returns 0 and reports no error.
  if (!page) return 0;
  const std::int32_t index = PageIndexOf(page);
  if (index < 0) return 0;
  return NavCall("AddBookmark", [&]() {
    CPDFDest& dest = Navigation().AddDestination<CPDFDest>();
    // SetDestination takes a page number counted from one, so index 0 is passed as 1. In a PDF
    // destination of this type a zoom of 0 leaves the reader's zoom as it is.
    SetDestination(dest, static_cast<std::uint32_t>(index + 1), dtXY_Zoom, 0, y, 0, 0);
    return AddBookmarkTo("AddBookmark", title8, title16, -1, &dest, false, false, false);
  });
}

// Shared body of AddBookmarkA and AddBookmarkW. destPage counts from one and has no upper check,
// so a bookmark may point to a page that does not exist yet.
std::int32_t CPDF::AddBookmarkToPage(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                                     std::uint32_t destPage, bool open) {
  if (destPage == 0) return SetError(EngineErr::kPageNotFound, "AddBookmark");
  return NavCall("AddBookmark", [&]() {
    // With true the flag bits are removed from the parent even if BMK_INSERT is missing, unlike in
    // the named-destination variants.
    const TParent p = DecodeParent(parent, true);
    CPDFNavigation& nav = Navigation();
    // Checked before AddDestination, so a wrong parent leaves no unused destination behind.
    if (p.Index >= nav.GetOutlines().Count()) return SetError(NavErr::kNoParent, "AddBookmark");
    CPDFDest& dest = nav.AddDestination<CPDFDest>();
    dest.Page = static_cast<std::int32_t>(destPage - 1);
    // Only an existing page can supply a position; for a later one A and B keep their defaults.
    // The crop box is preferred because it bounds what a viewer shows, with the media box as
    // fallback. A box from (0, 0) to (595, 842) gives A = 0 and B = 842, the top left corner.
    if (const CPDFPage* page = PageAt(dest.Page)) {
      TPDFRect box;
      if (!page->GetBox(pbCropBox, box)) box = page->MediaBox();
      dest.A = box.x1, dest.B = box.y2;
    }
    return AddBookmarkTo("AddBookmark", title8, title16, p.Index, &dest, open, p.Insert, p.AddChildren);
  });
}

// A null title becomes an empty string, because a null title8 would select the wide title further
// down.
std::int32_t CPDF::AddBookmarkA(const char* title, std::int32_t parent, std::uint32_t destPage, bool open) {
  return AddBookmarkToPage(title ? title : "", nullptr, parent, destPage, open);
}

std::int32_t CPDF::AddBookmarkW(const std::uint16_t* title, std::int32_t parent, std::uint32_t destPage, bool open) {
  static const std::uint16_t kEmpty[1] = {0};
  return AddBookmarkToPage(nullptr, title ? title : kEmpty, parent, destPage, open);
}

// Links to a named destination given by its position in the name tree. The bookmark receives a
// copy of the name and not the position, so it does not depend on the order of the tree
// afterwards.
std::int32_t CPDF::AddBookmarkEx(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                                 std::uint32_t namedDest, bool open) {
  return NavCall("AddBookmarkEx", [&]() {
    const TParent p = DecodeParent(parent, false);
    CPDFNavigation& nav = Navigation();
    CPDFOutlines& outlines = nav.GetOutlines();
    CPDFNameTree* tree = nav.DestTree();
    // Both the tree position and the parent are checked before the destination object is created,
    // so a refused call changes nothing.
    if (!tree || namedDest >= static_cast<std::uint32_t>(tree->Count()))
      return SetError(EngineErr::kInvalidHandle, "AddBookmarkEx");
    if (p.Index >= outlines.Count()) return SetError(NavErr::kNoParent, "AddBookmarkEx");
    CPDFNamedDestS& dest = nav.AddDestination<CPDFNamedDestS>();
    NavCheck(tree->At(static_cast<std::int32_t>(namedDest)).Key.CopyTo(dest.Name));
    static const std::uint16_t kEmpty[1] = {0};
    return AddBookmarkTo("AddBookmarkEx", title8, title8 ? nullptr : (title16 ? title16 : kEmpty), p.Index, &dest,
                         open, p.Insert, p.AddChildren);
  });
}

std::int32_t CPDF::AddBookmarkExA(const char* title, std::int32_t parent, std::uint32_t namedDest, bool open) {
  return AddBookmarkEx(title ? title : "", nullptr, parent, namedDest, open);
}

// A null title may pass through here, since AddBookmarkEx replaces it with an empty one.
std::int32_t CPDF::AddBookmarkExW(const std::uint16_t* title, std::int32_t parent, std::uint32_t namedDest,
                                  bool open) {
  return AddBookmarkEx(nullptr, title, parent, namedDest, open);
}

// Links to a destination by its name without looking the name up, so the destination may be
// defined after the bookmark. The unicode argument tells how namedDest is read, independently of
// the kind of title. convertName matters only for an 8-bit name.
std::int32_t CPDF::AddBookmarkEx2(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                                  const void* namedDest, bool unicode, bool open, bool convertName) {
  // The pointer must match the unicode argument, because this test already reads one 16-bit unit
  // or one byte through it.
  const bool empty = !namedDest || (unicode ? *static_cast<const std::uint16_t*>(namedDest) == 0
                                            : *static_cast<const char*>(namedDest) == 0);
  if (empty) return SetError(NavErr::kNullString, "AddBookmarkEx2");
  return NavCall("AddBookmarkEx2", [&]() {
    const TParent p = DecodeParent(parent, false);
    CPDFNavigation& nav = Navigation();
    if (p.Index >= nav.GetOutlines().Count()) return SetError(NavErr::kNoParent, "AddBookmarkEx2");
    CPDFNamedDestS& dest = nav.AddDestination<CPDFNamedDestS>();
    if (unicode) {
      const auto* name = static_cast<const std::uint16_t*>(namedDest);
      NavCheck(dest.Name.SetUnicode(name, NavTextLength(name)));
    } else if (convertName) {
      // Names from the A variant take the same conversion as 8-bit titles, while the W variant
      // passes false and has its 8-bit name stored byte for byte in the branch below.
      StoreNavText(dest.Name, static_cast<const char*>(namedDest), nullptr);
    } else {
      const auto* name = static_cast<const char*>(namedDest);
      NavCheck(dest.Name.SetValue(name, NavTextLength(name), DOCDRV::CString::kWinAnsi));
    }
    static const std::uint16_t kEmpty[1] = {0};
    return AddBookmarkTo("AddBookmarkEx2", title8, title8 ? nullptr : (title16 ? title16 : kEmpty), p.Index,
                         &dest, open, p.Insert, p.AddChildren);
  });
}

std::int32_t CPDF::AddBookmarkEx2A(const char* title, std::int32_t parent, const void* namedDest, bool unicode,
                                   bool open) {
  return AddBookmarkEx2(title ? title : "", nullptr, parent, namedDest, unicode, open, true);
}

std::int32_t CPDF::AddBookmarkEx2W(const std::uint16_t* title, std::int32_t parent, const void* namedDest,
                                   bool unicode, bool open) {
  return AddBookmarkEx2(nullptr, title, parent, namedDest, unicode, open, false);
}

// ---------------------------------------------------------------- change

std::int32_t CPDF::ChangeBookmark(const char* operation, std::int32_t handle, const char* text8,
                                  const std::uint16_t* text16, std::int32_t parent, std::uint32_t destPage,
                                  bool open) {
  // The shared body of both change operations makes all its checks before it touches the bookmark.
  // HasDocument comes first, so that Navigation is not called without a document. The parent is a
  // plain position here: the insert flags of the add operations are not decoded.
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  if (handle < 0 || !outlines || handle >= outlines->Count()) return SetError(EngineErr::kInvalidHandle, operation);
  if (parent >= outlines->Count()) return SetError(NavErr::kNoParent, operation);
  if (destPage == 0) return SetError(EngineErr::kPageNotFound, operation);
  // A bookmark cannot move below itself: the tree would become a cycle.
  if (parent >= 0 && outlines->IsAncestor(handle, parent)) return SetError(NavErr::kParentIsChild, operation);
  return NavCall(operation, [&]() {
    CPDFBookmark& bookmark = *outlines->At(handle);
    if (text8) {
      // An empty 8-bit text keeps the present title, and a null one does too, since
      // ChangeBookmarkA turns it into an empty string. An empty wide text is stored and clears the
      // title.
      if (*text8) StoreNavText(bookmark.Title, text8, nullptr);
    } else {
      NavCheck(bookmark.Title.SetUnicode(text16, NavTextLength(text16)));
    }
    // Set to 1 and not counted up, so after this line the value says that the parent has a child,
    // not how many.
    if (parent >= 0) outlines->At(parent)->ChildCount = 1;
    bookmark.SetOpen(open);
    // Any negative parent is stored as -1, so -7 also means the top level.
    bookmark.Parent = parent < 0 ? -1 : parent;
    // A direct destination takes precedence, then that of a GoTo action. Other actions keep their
    // target, and destPage has no effect for them. Stored pages count from zero, so destPage 1
    // becomes 0.
    if (bookmark.Dest) {
      bookmark.Dest->SetPage(static_cast<std::int32_t>(destPage - 1));
    } else if (bookmark.Action && bookmark.Action->Type == atGoTo) {
      if (IDestination* dest = bookmark.Action->GetDest()) dest->SetPage(static_cast<std::int32_t>(destPage - 1));
    }
    return 0;
  });
}

std::int32_t CPDF::ChangeBookmarkA(std::int32_t handle, const char* text, std::int32_t parent,
                                   std::uint32_t destPage, bool open) {
  return ChangeBookmark("ChangeBookmark", handle, text ? text : "", nullptr, parent, destPage, open);
}

std::int32_t CPDF::ChangeBookmarkW(std::int32_t handle, const std::uint16_t* text, std::int32_t parent,
                                   std::uint32_t destPage, bool open) {
  return ChangeBookmark("ChangeBookmark", handle, nullptr, text, parent, destPage, open);
}

std::int32_t CPDF::DeleteBookmark(std::int32_t handle) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  if (!outlines || handle < 0 || handle >= outlines->Count())
    return SetError(EngineErr::kInvalidHandle, "DeleteBookmark");
  // Lets a loop of find and delete continue at the right place: deleting hit 5 sets the cursor to
  // 4, and FindNextBookmark starts at 5 again instead of 6. A cursor of -1 must stay, as it means
  // that no search is active.
  if (m_BookmarkCursor > 0) --m_BookmarkCursor;
  return outlines->DeleteBookmark(handle);
}

std::int32_t CPDF::ExchangeBookmarks(std::int32_t first, std::int32_t second) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  // At doubles as the range check here and has to give null for a position outside the outlines.
  if (!outlines || !outlines->At(first) || !outlines->At(second))
    return SetError(EngineErr::kInvalidHandle, "ExchangeBookmarks");
  outlines->ExchangeBookmarks(first, second);
  return 0;
}

// Styles are only added: a style of 0 removes neither italic nor bold, whereas the colour is
// replaced on each call. The bits are merged into Style because it also holds the open state,
// which an assignment would lose.
std::int32_t CPDF::SetBookmarkStyle(std::int32_t handle, std::int32_t style, std::uint32_t rgbColor) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  CPDFBookmark* bookmark = outlines ? outlines->At(handle) : nullptr;
  if (!bookmark) return SetError(EngineErr::kInvalidHandle, "SetBookmarkStyle");
  if (style & fsItalic) bookmark->Style |= CPDFBookmark::kItalic;
  // The bookmark style constant bmsBold (2) asks for bold as well as the
  // font style fsBold does.
  if ((style & fsBold) || (style & CPDFBookmark::kBold)) bookmark->Style |= CPDFBookmark::kBold;
  // Only the three colour bytes are kept: values above 0xFFFFFF stand for
  // "no colour" (imported bookmarks without /C), so a high byte from the
  // caller would drop the colour from the file.
  bookmark->Color = rgbColor & 0xFFFFFF;
  return 0;
}

// Changes the type and coordinates of the target. If the bookmark uses a named destination, the
// object behind the name is edited, so other links through that name follow the change.
std::int32_t CPDF::SetBookmarkDest(std::int32_t handle, std::int32_t destType, double a, double b, double c,
                                   double d) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  CPDFBookmark* bookmark = outlines ? outlines->At(handle) : nullptr;
  if (!bookmark) return SetError(EngineErr::kInvalidHandle, "SetBookmarkDest");
  return NavCall("SetBookmarkDest", [&]() {
    CPDFNavigation& nav = Navigation();
    CPDFDest* dest = nullptr;
    if (bookmark->Dest) {
      dest = nav.Resolve(bookmark->Dest);
      if (!dest) return 0;  // a name that resolves to nothing changes nothing
    } else {
      // A bookmark without a direct destination gets its own. An existing action stays in place,
      // but ResolveBookmarkDest looks at Dest first, so the new destination wins when reading
      // back.
      dest = &nav.AddDestination<CPDFDest>();
      bookmark->Dest = dest;
    }
    // Page 0 names no page, since page numbers passed to SetDestination count from one.
    SetDestination(*dest, 0, destType, a, b, c, d);
    return 0;
  });
}

// ----------------------------------------------------------- read back

CPDFDest* CPDF::ResolveBookmarkDest(const CPDFBookmark& bookmark) {
  CPDFNavigation& nav = Navigation();
  // Dest has to be asked before Action, because SetBookmarkDest can leave a bookmark with both.
  if (bookmark.Dest) return nav.Resolve(bookmark.Dest);
  if (bookmark.Action) return nav.ResolveValue(bookmark.Action);
  return nullptr;
}

// Fills the record with defaults before reading, so fields without a source do not keep old
// values. Title is handed out as the pointer from the bookmark's string, not as a copy made here,
// so callers should use it before changing or deleting the bookmark.
std::int32_t CPDF::GetBookmark(std::int32_t handle, TBookmark* record) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  CPDFBookmark* bookmark = outlines ? outlines->At(handle) : nullptr;
  if (!bookmark) return SetError(EngineErr::kInvalidHandle, "GetBookmark");
  if (!record) return SetError(EngineErr::kNullPointer, "GetBookmark");
  *record = TBookmark{};
  if (const CPDFDest* dest = ResolveBookmarkDest(*bookmark)) {
    // Pages are stored from zero and reported from one, so a stored 2 is reported as 3. Without a
    // target the record names page 1.
    record->DestPage = dest->Page + 1;
    dest->GetRect(record->DestPos);
    record->DestType = dest->Type;
  } else {
    record->DestPage = 1;
  }
  // Must come before Data, Length and the second IsUnicode test, since the conversion works on the
  // stored title itself and those have to describe its result.
  if (!bookmark->Title.IsUnicode()) bookmark->Title.ToAnsi();
  record->Color = static_cast<std::int32_t>(bookmark->Color);
  record->Open = bookmark->IsOpen() ? 1 : 0;
  record->Parent = bookmark->Parent;
  // The open state shares the Style field and is reported separately in Open, so its bit is masked
  // out.
  record->Style = static_cast<std::int32_t>(bookmark->Style & ~CPDFBookmark::kOpen);
  record->Title = bookmark->Title.Data();
  record->TitleLen = static_cast<std::int32_t>(bookmark->Title.Length());
  record->TitleUni = bookmark->Title.IsUnicode() ? 1 : 0;
  return 0;
}

std::int32_t CPDF::GetBookmarkCount() {
  const CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  return outlines ? outlines->Count() : 0;
}

// ----------------------------------------------------------------- search

std::int32_t CPDF::FindBookmark(std::int32_t destPage, const void* text, bool unicode) {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  if (!outlines) return -1;
  // Both values are reset first, so that after a failed search FindNextBookmark returns -1. A
  // search page of -1 also tells it to compare titles instead of pages.
  m_BookmarkSearchPage = -1;
  m_BookmarkCursor = -1;
  // A positive page selects the page search and the text is ignored; 0 or a negative page searches
  // the titles.
  if (destPage > 0) {
    for (std::int32_t i = 0; i < outlines->Count(); ++i) {
      const CPDFDest* dest = ResolveBookmarkDest(*outlines->At(i));
      if (!dest || dest->Page + 1 != destPage) continue;
      m_BookmarkSearchPage = destPage - 1;
      m_BookmarkCursor = i;
      return i;
    }
    return -1;
  }
  // The text is kept in the engine object because FindNextBookmark takes no arguments and compares
  // with it again.
  const std::int32_t stored = NavCall("FindBookmark", [&]() {
    if (unicode) {
      const auto* units = static_cast<const std::uint16_t*>(text);
      NavCheck(m_BookmarkSearchText.SetUnicode(units, NavTextLength(units)));
    } else {
      StoreNavText(m_BookmarkSearchText, text ? static_cast<const char*>(text) : "", nullptr);
    }
    return 0;
  });
  if (stored < 0) return stored;
  for (std::int32_t i = 0; i < outlines->Count(); ++i) {
    if (!outlines->At(i)->Title.Contains(m_BookmarkSearchText)) continue;
    m_BookmarkCursor = i;
    return i;
  }
  return -1;
}

std::int32_t CPDF::FindNextBookmark() {
  CPDFOutlines* outlines = HasDocument() ? Navigation().Outlines.get() : nullptr;
  // Ends at once if no search has found anything, or if the cursor already stands behind the last
  // bookmark.
  if (m_BookmarkCursor < 0 || !outlines || m_BookmarkCursor >= outlines->Count()) return -1;
  for (std::int32_t i = m_BookmarkCursor + 1; i < outlines->Count(); ++i) {
    bool hit;
    if (m_BookmarkSearchPage >= 0) {
      const CPDFDest* dest = ResolveBookmarkDest(*outlines->At(i));
      hit = dest && dest->Page == m_BookmarkSearchPage;
    } else {
      hit = outlines->At(i)->Title.Contains(m_BookmarkSearchText);
    }
    if (!hit) continue;
    m_BookmarkCursor = i;
    return i;
  }
  // Parks the cursor behind the last bookmark, so repeated calls return -1 without scanning again.
  m_BookmarkCursor = outlines->Count();
  return -1;
}

} // namespace Tarvoni
