// The entries of each annotation kind of an import file that the engine's
// annotation classes keep as members: icons, stamps, links, geometry,
// line endings, callouts and the default appearance of free text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// The index of the name (without "/") in the list, or -1.
template <std::size_t N>
std::int32_t IndexOf(const char* const (&names)[N], const std::string& name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<std::int32_t>(i);
  return -1;
}

constexpr const char* kTextIcons[] = {"Comment", "Help", "Insert", "Key", "NewParagraph", "Note", "Paragraph"};
constexpr const char* kStamps[] = {"Approved",   "AsIs",         "Confidential", "Departmental",     "Draft",
                                   "Experimental", "Expired",    "Final",        "ForComment",       "ForPublicRelease",
                                   "NotApproved", "NotForPublicRelease", "Sold", "TopSecret"};
constexpr const char* kHighlightModes[] = {"N", "I", "O", "P", "T"};

std::int32_t LineEnding(const std::string& name) {
  for (std::int32_t style = leNone; style <= leSquare; ++style) {
    const char* known = LineEndingName(style);
    if (known && name == (known[0] == '/' ? known + 1 : known)) return style;
  }
  return leNone;
}

} // namespace

bool CPDFFile::ImportAnnotKindKey(CPDFParsedObj* e, CPDFBaseAnnot& annot, CPDFTemplate& page) {
  CPDFParsedObj* value = Target(e, false);
  std::string name;
  switch (annot.Type) {
    case atText: {
      auto& text = static_cast<CPDFTextAnnot&>(annot);
      if (KeyIs(e, "/Name")) {
        if (!ReadNameText(value, name)) return true;
        text.Icon = IndexOf(kTextIcons, name);
        if (text.Icon < 0) {
          text.Icon = aiUserDefined;
          text.IconName = name;
        }
      } else if (KeyIs(e, "/Open")) {
        text.Open = AsBool(value, false);
      } else if (KeyIs(e, "/State")) {
        ReadText(e, text.State);
      } else if (KeyIs(e, "/StateModel")) {
        ReadText(e, text.StateModel);
      } else {
        return false;
      }
      return true;
    }
    case atStamp: {
      if (!KeyIs(e, "/Name")) return false;
      auto& stamp = static_cast<CPDFStampAnnot&>(annot);
      if (!ReadNameText(value, name)) return true;
      stamp.StampName = IndexOf(kStamps, name);
      if (stamp.StampName < 0) {
        stamp.StampName = rsUserDefined;
        stamp.IconName = name;
      }
      return true;
    }
    case atPageLink: {
      auto& link = static_cast<CPDFLinkAnnot&>(annot);
      // Only a destination whose page was left out is noted in the log; one
      // that is no destination at all is dropped quietly.
      const std::uint32_t leftOut = m_DestsLeftOut;
      if (KeyIs(e, "/A")) {
        IAction* action = ImportAction(e, 0);
        // A plain go-to action is the same as a destination of the link.
        if (action && action->Type == atGoTo && action->Followers().empty() && action->GetDest()) link.Dest = action->GetDest();
        else if (action) link.Action = action;
        else if (m_DestsLeftOut != leftOut)
          WarnOnce(0x200, __LINE__, "A link leads to a page that was not imported, its destination is dropped!", -1);
      } else if (KeyIs(e, "/Dest")) {
        // Taken in the file's order: after a plain go-to action it replaces
        // that action's destination, beside any other action it stays.
        link.Dest = ImportDest(e, false);
        if (!link.Dest && m_DestsLeftOut != leftOut)
          WarnOnce(0x200, __LINE__, "A link leads to a page that was not imported, its destination is dropped!", -1);
      } else if (KeyIs(e, "/AA")) {
        ImportTriggerEvents(e, DOCDRV::otAnnotation, link.AA);
      } else if (KeyIs(e, "/PA")) {
        // An action the engine cannot take stays a copied value.
        IAction* action = ImportAction(e, 0);
        if (!action) return false;
        link.PA = action;
      } else if (KeyIs(e, "/BS")) {
        ReadBorderStyle(e, link.Border);
      } else if (KeyIs(e, "/H")) {
        if (ReadNameText(value, name) && IndexOf(kHighlightModes, name) >= 0)
          link.HighlightMode = IndexOf(kHighlightModes, name);
      } else {
        // /QuadPoints stay a copied value: the link's writer would otherwise
        // make its rectangle from them.
        return false;
      }
      if (link.Dest && link.Dest->IsNamed()) m_NamedDestsWanted = true;
      if (link.Dest && (m_ImportedLinks.empty() || m_ImportedLinks.back() != &link)) m_ImportedLinks.push_back(&link);
      return true;
    }
    case atFreeText: {
      auto& text = static_cast<CPDFFreeTextAnnot&>(annot);
      if (KeyIs(e, "/BE")) {
        ReadBorderEffect(e, text.BE);
      } else if (KeyIs(e, "/BS")) {
        ReadBorderStyle(e, text.Border);
      } else if (KeyIs(e, "/CL")) {
        ReadFloats(e, text.CL, true);
      } else if (KeyIs(e, "/DA")) {
        ReadDefaultAppearance(value, text.DA);
      } else if (KeyIs(e, "/DS")) {
        ReadText(e, text.DS);
      } else if (KeyIs(e, "/LE")) {
        ReadNameText(value, text.LE);
      } else if (KeyIs(e, "/Q")) {
        // A /Q or /Rotate that is no integer is passed over and the entries
        // after it are read: stopping the annotation there would keep it
        // with the entries before only, and lose those after.
        const std::int32_t q = AsInt(value);
        if (IsNumber(value) && q >= 0 && q <= 2) text.Q = q;
      } else if (KeyIs(e, "/RD")) {
        ReadFloats(e, text.RD, false);
        if (text.RD.size() != 4) text.RD.clear();
      } else if (KeyIs(e, "/Rotate")) {
        text.Rotate = AsInt(value);
      } else {
        return false;
      }
      return true;
    }
    case atLine: {
      auto& line = static_cast<CPDFLineAnnot&>(annot);
      if (KeyIs(e, "/BS")) {
        ReadBorderStyle(e, line.Border);
      } else if (KeyIs(e, "/Cap")) {
        line.Cap = AsBool(value, false);
      } else if (KeyIs(e, "/DA")) {
        if (value && value->Type() == potString) ReadDefaultAppearance(value, line.GetDA());
      } else if (KeyIs(e, "/CO")) {
        ReadFloats(e, line.CO, false);
        if (line.CO.size() != 2) line.CO.clear();
      } else if (KeyIs(e, "/CP")) {
        ReadNameText(value, line.CP);
      } else if (KeyIs(e, "/IC")) {
        ReadAnnotColor(e, line.IC);
      } else if (KeyIs(e, "/L")) {
        std::vector<float> l;
        ReadFloats(e, l, true);
        if (l.size() == 4) std::copy(l.begin(), l.end(), line.L);
      } else if (KeyIs(e, "/LE")) {
        CPDFParsedArray* ends = AsArray(value);
        CPDFParsedObj* first = ends ? ends->First : nullptr;
        if (first && ReadNameText(Target(first, false), name)) line.LEStart = LineEnding(name);
        if (first && first->Next && ReadNameText(Target(first->Next, false), name)) line.LEEnd = LineEnding(name);
      } else if (KeyIs(e, "/LL")) {
        line.LL = static_cast<float>(AsNumber(value));
      } else if (KeyIs(e, "/LLE")) {
        line.LLE = static_cast<float>(AsNumber(value));
      } else if (KeyIs(e, "/LLO")) {
        line.LLO = static_cast<float>(AsNumber(value));
      } else {
        return false;
      }
      return true;
    }
    case atSquare:
    case atCircle: {
      auto& shape = static_cast<CPDFCircleAnnot&>(annot);
      if (KeyIs(e, "/BE")) ReadBorderEffect(e, shape.BE);
      else if (KeyIs(e, "/BS")) ReadBorderStyle(e, shape.Border);
      else if (KeyIs(e, "/IC")) ReadAnnotColor(e, shape.IC);
      else if (KeyIs(e, "/RD")) {
        ReadFloats(e, shape.RD, false);
        if (shape.RD.size() != 4) shape.RD.clear();
      } else return false;
      return true;
    }
    case atPolygon:
    case atPolyLine: {
      auto& poly = static_cast<CPDFPolygonAnnot&>(annot);
      if (KeyIs(e, "/BE")) ReadBorderEffect(e, poly.BE);
      else if (KeyIs(e, "/BS")) ReadBorderStyle(e, poly.Border);
      else if (KeyIs(e, "/IC")) ReadAnnotColor(e, poly.IC);
      else if (KeyIs(e, "/Vertices")) ReadFloats(e, poly.Vertices, true);
      else if (KeyIs(e, "/LE")) {
        CPDFParsedArray* ends = AsArray(value);
        CPDFParsedObj* first = ends ? ends->First : nullptr;
        if (first && ReadNameText(Target(first, false), name)) poly.LEStart = LineEnding(name);
        if (first && first->Next && ReadNameText(Target(first->Next, false), name)) poly.LEEnd = LineEnding(name);
      } else return false;
      return true;
    }
    case atInk: {
      auto& ink = static_cast<CPDFInkAnnot&>(annot);
      if (KeyIs(e, "/BS")) {
        ReadBorderStyle(e, ink.Border);
        return true;
      }
      if (!KeyIs(e, "/InkList")) return false;
      ink.InkList.clear();
      CPDFParsedArray* list = AsArray(value);
      for (CPDFParsedObj* path = list ? list->First : nullptr; path; path = path->Next) {
        std::vector<float> points;
        ReadFloats(path, points, true);
        // Every element is a path, one that holds no numbers an empty one:
        // the paths after it keep their places.
        ink.InkList.push_back(std::move(points));
      }
      return true;
    }
    case atHighlight:
    case atUnderline:
    case atSquiggly:
    case atStrikeOut: {
      if (!KeyIs(e, "/QuadPoints")) return false;
      ReadFloats(e, static_cast<CPDFHighlightAnnot&>(annot).QuadPoints, true);
      return true;
    }
    case atCaret: {
      auto& caret = static_cast<CPDFCaretAnnot&>(annot);
      if (KeyIs(e, "/RD")) {
        ReadFloats(e, caret.RD, false);
        if (caret.RD.size() != 4) caret.RD.clear();
      } else if (KeyIs(e, "/Rotate")) {
        caret.Rotate = AsInt(value);
      } else if (KeyIs(e, "/Sy")) {
        caret.Sy = NameIs(value, "/P");
      } else {
        return false;
      }
      return true;
    }
    default:
      (void)page;
      return ImportMediaAnnotKey(e, annot);
  }
}

} // namespace Tarvoni
