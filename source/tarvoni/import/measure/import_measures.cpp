// Measures of import files: rectilinear measures with their number formats,
// geospatial measures with their coordinate systems, the viewports of pages
// and the point data of viewports. Each becomes the engine's own object, so
// that the document can read it back and writes it anew.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"
#include "tarvoni/reader/pdf_reader_errors.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// A page lists a few viewports; a longer /VP array is damage.
constexpr std::int32_t kMaxViewports = 4096;
// Point clouds are large but bounded; the rest of a longer /XPTS is dropped.
constexpr std::int32_t kMaxMeasurePoints = 1 << 20;

std::int64_t MeasureObjNum(const CPDFParsedObj* node) {
  return node && node->Type() == potReference ? static_cast<std::int64_t>(static_cast<const CPDFParsedRef*>(node)->ObjNum)
                                              : -1;
}

// The bytes of a string as they are (separators and affixes of number
// formats are written back unchanged).
void ReadRawString(CPDFParsedObj* value, std::unique_ptr<DOCDRV::CString>& out) {
  if (!value || value->Type() != potString) return;
  auto* s = static_cast<CPDFParsedString*>(value);
  auto text = std::make_unique<DOCDRV::CString>();
  if (s->Data && s->Length && text->SetValue(s->Data, s->Length, DOCDRV::CString::kRawBytes) < 0)
    throw DOCDRV::CDrvException(ERR_OUT_OF_MEMORY);
  out = std::move(text);
}

// Every number of a resolved array (plain elements and runs), at most
// kMaxMeasurePoints of them; elements that are no numbers are skipped.
void ReadNumberList(CPDFParsedObj* value, std::vector<float>& out) {
  out.clear();
  auto append = [&out](CPDFParsedObj* e) {
    if (e->Type() == potIntArray || e->Type() == potRealArray) {
      const std::int32_t n = ElementCount(e);
      const std::size_t at = out.size();
      if (at + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxMeasurePoints)) return;
      out.resize(at + static_cast<std::size_t>(n));
      ReadNumbers(e, out.data() + at, n);
    } else if (IsNumber(e) && out.size() < static_cast<std::size_t>(kMaxMeasurePoints)) {
      out.push_back(static_cast<float>(AsNumber(e)));
    }
  };
  if (!value) return;
  if (CPDFParsedArray* array = AsArray(value)) {
    for (CPDFParsedObj* e = array->First; e; e = e->Next) append(e);
  } else {
    append(value);
  }
}

// An array value, of any element kind (also an empty one).
bool IsNumberArray(CPDFParsedObj* value) {
  return value && (value->Type() == potArray || value->Type() == potIntArray || value->Type() == potRealArray);
}

// The names of an array without their slashes.
void ReadNameList(CPDFParsedArray* array, std::vector<std::string>& out) {
  for (CPDFParsedObj* e = array ? array->First : nullptr; e; e = e->Next)
    if (const char* name = AsName(e)) out.emplace_back(name + 1);
}

} // namespace

// ------------------------------------------------------------ dispatcher

void CPDFFile::ImportMeasure(CPDFParsedObj* node, CPDFMeasure*& measure) {
  if (measure || !node) return;
  if (DOCDRV::CBaseObject* known = GetRefObject(node)) {
    const std::int32_t type = known->GetTypeCode();
    if (type == DOCDRV::otMeasureRL || type == DOCDRV::otMeasureGeo) {
      measure = static_cast<CPDFMeasure*>(known);
      return;
    }
  }
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  if (NameIs(Target(FindKey(dict->First, "/Subtype", 8), false), "/GEO")) ImportGeoMeasure(node, measure);
  else ImportRectilinearMeasure(node, measure);
}

// ------------------------------------------------------------ rectilinear

void CPDFFile::ImportRectilinearMeasure(CPDFParsedObj* node, CPDFMeasure*& measure) {
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto* rl = new CPDFMeasureRL();
  m_Engine.AdoptObject(rl);
  measure = rl;
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), rl);
  // The y-to-x factor is /CYX. Files written by earlier versions of this
  // engine carry it as /CXY, which is read when /CYX is absent (and kept as
  // an unknown key otherwise).
  const bool standardFactor = FindKey(dict->First, "/CYX", 4) != nullptr;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/A")) {
      ImportNumberFormatArray(e, rl->A);
    } else if (KeyIs(e, "/D")) {
      ImportNumberFormatArray(e, rl->D);
    } else if (KeyIs(e, "/X")) {
      ImportNumberFormatArray(e, rl->X);
    } else if (KeyIs(e, "/CYX") || (!standardFactor && KeyIs(e, "/CXY"))) {
      CPDFParsedObj* v = Target(e, false);
      if (IsNumber(v)) rl->CXY = static_cast<float>(AsNumber(v));
    } else if (KeyIs(e, "/O")) {
      float origin[2] = {0, 0};
      if (ReadNumbers(Target(e, false), origin, 2) == 2) {
        rl->OriginX = origin[0];
        rl->OriginY = origin[1];
      }
    } else if (KeyIs(e, "/R")) {
      ReadText(e, rl->R);
    } else if (KeyIs(e, "/S")) {
      ImportNumberFormatList(e, rl->S);
    } else if (KeyIs(e, "/T")) {
      ImportNumberFormatList(e, rl->T);
    } else if (KeyIs(e, "/Y")) {
      ImportNumberFormatList(e, rl->Y);
    } else if (!KeyIs(e, "/Subtype") && !KeyIs(e, "/Type")) {
      AddExtraEntry(e, *rl);
    }
  }
}

void CPDFFile::ImportNumberFormatArray(CPDFParsedObj* node, std::vector<CPDFNumberFormat*>& list) {
  if (!list.empty()) return;
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array) return;
  std::size_t dicts = 0;
  for (CPDFParsedObj* e = array->First; e; e = e->Next)
    if (AsDict(Target(e, false))) ++dicts;
  if (dicts == 0) return;
  list.reserve(dicts);
  for (CPDFParsedObj* e = array->First; e; e = e->Next) ImportNumberFormat(e, list);
}

void CPDFFile::ImportNumberFormatList(CPDFParsedObj* node, std::unique_ptr<std::vector<CPDFNumberFormat*>>& list) {
  if (list) return;
  list = std::make_unique<std::vector<CPDFNumberFormat*>>();
  // The entry holds one number format (an array of them is read as well:
  // writers use both forms).
  if (AsArray(Target(node, false))) ImportNumberFormatArray(node, *list);
  else ImportNumberFormat(node, *list);
  if (list->empty()) list.reset();
}

void CPDFFile::ImportNumberFormat(CPDFParsedObj* node, std::vector<CPDFNumberFormat*>& list) {
  if (node->Type() == potReference) {
    if (DOCDRV::CBaseObject* known = GetRefObject(node)) {
      if (known->GetTypeCode() == DOCDRV::otNumberFormat) {
        list.push_back(static_cast<CPDFNumberFormat*>(known));
        return;
      }
    }
  }
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto* format = new CPDFNumberFormat();
  m_Engine.AdoptObject(format);
  list.push_back(format);
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), format);
  // An entry without /C converts by nothing: the value the file says, or 0.
  format->C = 0.0f;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/C")) {
      if (IsNumber(v)) format->C = static_cast<float>(AsNumber(v));
    } else if (KeyIs(e, "/D")) {
      // A number; a fraction counts its whole part.
      if (!IsNumber(v)) Raise(ERR_INVALID_VALUE);
      format->D = GetIntValue(v, true);
    } else if (KeyIs(e, "/F")) {
      const char* name = AsName(v);
      if (name && std::strlen(name) == 2) {
        switch (name[1]) {
          case 'D': format->F = nfDecimal; break;
          case 'F': format->F = nfFraction; break;
          case 'R': format->F = nfRound; break;
          case 'T': format->F = nfTruncate; break;
          default: break;
        }
      }
    } else if (KeyIs(e, "/FD")) {
      format->FD = AsBool(v, false) ? 1 : 0;
    } else if (KeyIs(e, "/O")) {
      format->O = NameIs(v, "/P") ? 1 : 0;
    } else if (KeyIs(e, "/PS")) {
      ReadRawString(v, format->PS);
    } else if (KeyIs(e, "/RD")) {
      ReadRawString(v, format->RD);
    } else if (KeyIs(e, "/RT")) {
      ReadRawString(v, format->RT);
    } else if (KeyIs(e, "/SS")) {
      ReadRawString(v, format->SS);
    } else if (KeyIs(e, "/U")) {
      ReadText(e, format->U);
    }
    // /Type and keys no number format has are dropped.
  }
}

// ------------------------------------------------------------ geospatial

void CPDFFile::ImportGeoMeasure(CPDFParsedObj* node, CPDFMeasure*& measure) {
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto* geo = new CPDFMeasureGeo();
  m_Engine.AdoptObject(geo);
  measure = geo;
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), geo);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Bounds")) {
      ReadNumberList(Target(e, false), geo->Bounds);
      geo->HasBoundsArray = IsNumberArray(Target(e, false));
    } else if (KeyIs(e, "/DCS")) {
      ImportCoordSystem(e, geo->DCS);
    } else if (KeyIs(e, "/GCS")) {
      ImportCoordSystem(e, geo->GCS);
    } else if (KeyIs(e, "/GPTS")) {
      ReadNumberList(Target(e, false), geo->GPTS);
    } else if (KeyIs(e, "/LPTS")) {
      ReadNumberList(Target(e, false), geo->LPTS);
      geo->HasLPTSArray = IsNumberArray(Target(e, false));
    } else if (KeyIs(e, "/PDU")) {
      if (geo->PDU.empty()) ReadNameList(AsArray(Target(e, false)), geo->PDU);
    } else if (!KeyIs(e, "/Subtype") && !KeyIs(e, "/Type")) {
      AddExtraEntry(e, *geo);
    }
  }
}

void CPDFFile::ImportCoordSystem(CPDFParsedObj* node, CPDFCoordSystem*& system) {
  if (system) return;
  if (DOCDRV::CBaseObject* known = GetRefObject(node)) {
    if (known->GetTypeCode() == DOCDRV::otCoordSystem) {
      system = static_cast<CPDFCoordSystem*>(known);
      return;
    }
  }
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  CPDFParsedDict* dict = AsDict(value);
  if (!dict) Raise(ERR_INVALID_VALUE);
  auto* cs = new CPDFCoordSystem();
  m_Engine.AdoptObject(cs);
  system = cs;
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), cs);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/EPSG")) {
      if (v && v->Type() == potInteger) cs->EPSG = static_cast<CPDFParsedInt*>(v)->Value;
    } else if (KeyIs(e, "/WKT")) {
      auto text = std::make_unique<DOCDRV::CString>();
      if (ReadText(e, *text)) cs->WKT = std::move(text);
    } else if (KeyIs(e, "/Type")) {
      cs->Projected = NameIs(v, "/PROJCS") ? 1 : 0;
    }
  }
  // A WKT string that is given names the system, also an empty one.
  if (cs->EPSG == 0 && !cs->WKT) {
    // Nothing names the system: it is left out rather than written empty.
    cs->ClearUsed();
    system = nullptr;
    Warn(__LINE__, "Either EPSG or WKT must be set in a geographic coordinate system!", MeasureObjNum(node));
    return;
  }
  if (cs->WKT && cs->WKT->IsUnicode()) {
    cs->WKT->ToAnsi();
    Warn(__LINE__, "The WKT string of a geographic coordinate system must be an ASCII string!", MeasureObjNum(node));
  }
}

// ------------------------------------------------------------ point data

void CPDFFile::ImportPointData(CPDFParsedObj* node, std::unique_ptr<CPDFPointData>& data) {
  if (data) return;
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  data = std::make_unique<CPDFPointData>();
  bool namesRead = false, pointsRead = false;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Subtype")) {
      // The file's kind of point data is kept; without a name it stays
      // /Cloud, the kind PDF knows and asks for.
      if (const char* subtype = AsName(Target(e, false)))
        if (subtype[1]) data->Subtype = subtype + 1;
    } else if (KeyIs(e, "/Names") && !namesRead) {
      namesRead = true;
      ReadNameList(AsArray(Target(e, false)), data->Names);
    } else if (KeyIs(e, "/XPTS") && !pointsRead) {
      pointsRead = true;
      CPDFParsedArray* points = AsArray(Target(e, false));
      std::int32_t n = 0;
      for (CPDFParsedObj* p = points ? points->First : nullptr; p; p = p->Next) {
        if (++n > kMaxMeasurePoints) {
          Warn(__LINE__, "Point data hold too many points, the rest is dropped!", MeasureObjNum(node));
          break;
        }
        data->Points.emplace_back();
        ReadNumberList(Target(p, false), data->Points.back());
      }
    }
  }
}

// ------------------------------------------------------------ viewports

void CPDFFile::ImportViewports(CPDFParsedObj* node, CPDFPage& page) {
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array) return;
  std::int32_t count = 0;
  for (CPDFParsedObj* e = array->First; e; e = e->Next) {
    if (++count > kMaxViewports) {
      Warn(__LINE__, "A page has too many viewports, the rest is left out!", -1);
      return;
    }
    CPDFParsedDict* dict = GetDictionary(e, false, true);
    if (!dict) continue;
    auto* viewport = new CPDFViewport();
    m_Engine.AdoptObject(viewport);
    try {
      for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
        if (KeyIs(k, "/BBox")) {
          float box[4] = {0, 0, 0, 0};
          ReadNumbers(Target(k, false), box, 4);
          viewport->x1 = box[0];
          viewport->y1 = box[1];
          viewport->x2 = box[2];
          viewport->y2 = box[3];
        } else if (KeyIs(k, "/Measure")) {
          ImportMeasure(k, viewport->Measure);
        } else if (KeyIs(k, "/Name")) {
          auto name = std::make_unique<DOCDRV::CString>();
          if (ReadText(k, *name)) viewport->Name = std::move(name);
        } else if (KeyIs(k, "/PtData")) {
          ImportPointData(k, viewport->PtData);
        } else if (!KeyIs(k, "/Type")) {
          AddExtraEntry(k, *viewport);
        }
      }
    } catch (const DOCDRV::CDrvException& ex) {
      if (IsFatalError(ex.Code())) throw;
      // A damaged measure costs the viewport, not the page.
      viewport->ClearUsed();
      Warn(__LINE__, "A viewport cannot be imported, it is left out!", MeasureObjNum(e));
      continue;
    }
    page.AddViewport(viewport);
  }
}

} // namespace Tarvoni
