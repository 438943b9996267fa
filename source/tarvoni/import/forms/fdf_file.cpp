// Reading FDF files and merging their field values, flags, options,
// actions and appearances into the form, and their annotations into the
// pages.
#include "tarvoni/import/forms/fdf_file.h"

#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_field_kinds.h"

namespace Tarvoni {

using NavImport::AsArray;
using NavImport::AsDict;
using NavImport::AsInt;
using NavImport::IsNumber;
using NavImport::KeyIs;

namespace {
constexpr std::uint64_t kMinFDFSize = 30;

// The error log names the FDF reader as the source of its warnings, with
// the line numbers callers know them by.
constexpr char kFDFLogSource[] = "source/tarvoni/pdf_fdf";
constexpr int kLineKidNotFound = 216;
constexpr int kLineFieldNotFound = 223;
constexpr int kLineInvalidFileID = 455;

// Direct values of another type than asked for make the reader's getters
// raise; FDF writers are loose about types, so they are only skipped here.
bool FDFHolds(const CPDFParsedObj* node, std::uint32_t type) {
  return node && (node->Type() == type || node->Type() == potReference);
}


// The search of the form: from both ends at once, the front candidate first.
CPDFBaseField* FDFFieldByPartialName(const std::vector<CPDFBaseField*>& fields,
                                 const DOCDRV::CString& name) {
  if (fields.empty()) return nullptr;
  auto matches = [&](const CPDFBaseField* f) {
    return f->IsUsed() && !f->FieldName.IsEmpty() && f->FieldName.Compare(name) == 0;
  };
  for (std::size_t i = 0, j = fields.size() - 1; i <= j; ++i, --j) {
    if (matches(fields[i])) return fields[i];
    if (matches(fields[j])) return fields[j];
    if (j == 0) break;
  }
  return nullptr;
}
}  // namespace

CFDFFile::CFDFFile(CPDF& engine) : CPDFFile(engine) {
  // Everything an FDF file brings is merged; fields are matched, not made.
  ImportFlags = 0x8FFFFFFEu & ~static_cast<std::uint32_t>(ifFormFields);
  m_AnnotsOfFDF = true;
}

std::int32_t CFDFFile::Open(const std::uint8_t* data, std::uint64_t size, const char* password) {
  if (size < kMinFDFSize) return ERR_READ_FILE;
  try {
    std::int32_t r = AttachSource(data, size, false);
    if (r < 0) return r;
    r = CheckHeader("%FDF-");
    if (r < 0) return r;
    std::uint64_t start = 0;
    r = FindStartXRef(start);
    if (r >= 0) r = OpenSections(start);
    if (r < 0) {
      // FDF files are often written without cross-reference data: the
      // objects are found by scanning.
      Reset();
      m_Flags |= FLAG_REPAIR;
      r = CheckHeader("%FDF-");
      if (r < 0) return r;
      r = ScanFile();
      if (r < 0) return r;
      r = ReadScannedObjStreams();
      if (r < 0) return r;
    }
    r = ReadTrailer(false, password, 0, 0);
    if (r < 0) return r;
    CPDFParsedObj* rootNode = FindTrailerKey("/Root", 5);
    // The scan marks the root as a catalog, which the dictionary getter refuses.
    CPDFParsedObj* rootObj = rootNode && rootNode->Type() == potReference
                                 ? GetObject(static_cast<CPDFParsedRef*>(rootNode)->ObjNum)
                                 : rootNode;
    CPDFParsedDict* root = rootObj && (rootObj->Type() == potCatalog || IsDictLike(rootObj->Type()))
                               ? static_cast<CPDFParsedDict*>(rootObj)
                               : nullptr;
    CPDFParsedObj* fdf = root ? FindKeyStr(root->First, "/FDF") : nullptr;
    m_FDF = fdf ? GetDictionary(fdf, false, false) : nullptr;
    if (!m_FDF) return ERR_READ_FILE;
    CPDFParsedObj* file = FindKeyStr(m_FDF->First, "/UF");
    if (!file) file = FindKeyStr(m_FDF->First, "/F");
    if (file) ReadFieldText(file, m_FileName);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  } catch (...) {
    return ERR_UNKNOWN;
  }
}

void CFDFFile::SetEncoding(const std::string& name) {
  // The multi-byte encodings FDF data may name; any other name leaves
  // PDFDocEncoding.
  static const struct {
    const char* Name;
    DOCDRV::TCJKDecoder Decoder;
  } kEncodings[] = {{"Shift-JIS", DOCDRV::DecodeCP932},
                    {"UHC", DOCDRV::DecodeCP949},
                    {"GBK", DOCDRV::DecodeGBK},
                    {"BigFive", DOCDRV::DecodeCP950}};
  m_Encoding = name;
  m_TextDecoder = nullptr;
  for (const auto& e : kEncodings)
    if (name == e.Name) m_TextDecoder = e.Decoder;
}

void CFDFFile::Warn(int line, const char* message) {
  if (DOCDRV::CErrLog* log = ErrLog()) log->AddMessage(kFDFLogSource, line, message, -1, -1);
}

bool CFDFFile::ReadFieldText(CPDFParsedObj* node, DOCDRV::CString& out) {
  // A dictionary is asked for its file name without the string getter,
  // which would log it as a value of the wrong type.
  CPDFParsedObj* target = node ? Target(node, false) : nullptr;
  const bool dictionary = target && IsDictLike(target->Type());
  CPDFParsedString* s = dictionary ? nullptr : GetString(node, false);
  if (!s) {
    // A file specification dictionary names its file in /UF or /F.
    CPDFParsedDict* spec = dictionary ? GetDictionary(node, false, true) : nullptr;
    CPDFParsedObj* inner = spec ? FindKeyStr(spec->First, "/UF") : nullptr;
    if (!inner && spec) inner = FindKeyStr(spec->First, "/F");
    s = inner ? GetString(inner, false) : nullptr;
    if (!s) return false;
  }
  SetTextBytes(s->Data, s->Data ? s->Length : 0, out);
  return true;
}

std::int32_t CFDFFile::ImportData(CPDFAcroForm& form) {
  if (!m_FDF) return ERR_READ_FILE;
  try {
    // The encoding holds for every string of the file, also those of
    // entries written before it.
    if (CPDFParsedObj* encoding = FindKeyStr(m_FDF->First, "/Encoding")) {
      std::string name;
      if (ReadNameText(Target(encoding, false), name)) SetEncoding(name);
    }
    for (CPDFParsedObj* entry = m_FDF->First; entry; entry = entry->Next) {
      if (KeyIs(entry, "/Fields")) {
        CPDFParsedArray* fields = FDFHolds(entry, potArray) ? GetArray(entry, false) : nullptr;
        if (!fields) continue;
        for (CPDFParsedObj* item = fields->First; item; item = item->Next) ImportField(form, item, nullptr, 0);
      } else if (KeyIs(entry, "/Annots")) {
        ImportAnnots(entry);
      } else if (KeyIs(entry, "/ID")) {
        ImportFileID(entry);
      }
    }
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  } catch (...) {
    return ERR_UNKNOWN;
  }
}

void CFDFFile::ImportAnnots(CPDFParsedObj* node) {
  CPDFParsedArray* annots = AsArray(Target(node, false));
  if (!annots) return;
  CPDFDocument& doc = m_Engine.Doc();
  // The annotations the data lists, which a pop-up entry may name as well.
  m_ListedAnnots = std::make_unique<std::unordered_set<std::uint32_t>>();
  for (CPDFParsedObj* item = annots->First; item; item = item->Next)
    if (item->Type() == potReference) m_ListedAnnots->insert(static_cast<CPDFParsedRef*>(item)->ObjNum);
  for (CPDFParsedObj* item = annots->First; item; item = item->Next) {
    CPDFParsedDict* dict = AsDict(Target(item, false));
    if (!dict) continue;
    CPDFParsedObj* pageKey = Target(FindKey(dict->First, "/Page", 5), false);
    if (!pageKey) continue;
    // A page the document does not have ends the list: the pages of the
    // rest belong to another document.
    const std::int32_t page = IsNumber(pageKey) ? AsInt(pageKey) : -1;
    if (page < 0 || page >= doc.Pages.Count()) break;
    // One that cannot be imported ends the list, and nothing of it stays.
    const TAnnotMark mark = MarkAnnots();
    try {
      if (ImportAnnot(item, *doc.Pages[page])) ++m_AnnotsImported;
    } catch (const DOCDRV::CDrvException& e) {
      if (!IsFatalError(e.Code())) DiscardAnnotsSince(mark);
      throw;
    }
  }
}

void CFDFFile::ImportFileID(CPDFParsedObj* node) {
  CPDFParsedArray* ids = AsArray(Target(node, false));
  CPDFParsedObj* first = ids ? ids->First : nullptr;
  CPDFParsedObj* second = first ? first->Next : nullptr;
  for (int i = 0; i < 2; ++i) {
    CPDFParsedObj* id = Target(i == 0 ? first : second, false);
    if (!id || id->Type() != potString) continue;
    auto* bytes = static_cast<CPDFParsedString*>(id);
    if (m_FileID[i].SetValue(bytes->Data, bytes->Data ? bytes->Length : 0, DOCDRV::CString::kRawBytes) < 0)
      throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
  }
  if (!m_FileID[0].IsEmpty() && m_FileID[1].IsEmpty()) Warn(kLineInvalidFileID, "Invalid File ID!");
}

void CFDFFile::ImportField(CPDFAcroForm& form, CPDFParsedObj* node, CPDFBaseField* parent,
                           int depth) {
  if (depth > kMaxFieldDepth) {
    Warn(__LINE__, "FDF field tree too deep!");
    return;
  }
  CPDFParsedDict* dict = node && (IsDictLike(node->Type()) || node->Type() == potReference)
                             ? GetDictionary(node, false, true)
                             : nullptr;
  if (!dict) return;
  CPDFParsedObj* t = FindKeyStr(dict->First, "/T");
  DOCDRV::CString name;
  if (!t || !ReadFieldText(t, name)) return;
  CPDFBaseField* field;
  if (parent) {
    field = FDFFieldByPartialName(parent->Kids, name);
  } else {
    std::vector<CPDFBaseField*> all;
    all.reserve(form.Fields.size());
    for (const std::unique_ptr<CPDFBaseField>& f : form.Fields) all.push_back(f.get());
    field = FDFFieldByPartialName(all, name);
  }
  if (!field) {
    Warn(parent ? kLineKidNotFound : kLineFieldNotFound, "Field not found!");
    return;
  }
  std::int32_t clrF = 0, setF = 0, clrFf = 0, setFf = 0;
  bool hasF = false, hasFf = false, hasAP = false, hasRV = false;
  const auto* box = field->FieldType == ftCheckBox ? dynamic_cast<CPDFCheckBox*>(field) : nullptr;
  const std::string onStateBefore = box ? box->OnStateName : std::string();
  // Set after the appearance step, which drops the rich value it had.
  DOCDRV::CString richValue;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/A")) {
      // The field's action: what its click ran before is replaced.
      if (IAction* action = ImportAction(e, 0)) field->Action = action;
    } else if (KeyIs(e, "/AA")) {
      // The file's events replace the field's.
      field->AA = CPDFActionList{};
      ImportTriggerEvents(e, DOCDRV::otField, field->AA);
    } else if (KeyIs(e, "/AP")) {
      field->DropAppearance();
      ImportAppearance(e, *field);
      hasAP = true;
    } else if (KeyIs(e, "/ClrF"))
      clrF = GetIntValue(e, false);
    else if (KeyIs(e, "/SetF"))
      setF = GetIntValue(e, false);
    else if (KeyIs(e, "/ClrFf"))
      clrFf = GetIntValue(e, false);
    else if (KeyIs(e, "/SetFf"))
      setFf = GetIntValue(e, false);
    else if (KeyIs(e, "/F")) {
      field->Flags = GetIntValue(e, false);
      hasF = true;
    } else if (KeyIs(e, "/Ff")) {
      field->OwnFf = static_cast<std::uint32_t>(GetIntValue(e, false));
      hasFf = true;
    } else if (KeyIs(e, "/IF")) {
      // Only push buttons have an icon to fit.
      if (field->FieldType == ftButton) {
        CPDFMKDict& mk = field->GetMK();
        mk.IF.reset();
        ReadIconFit(Target(e, false), mk.IF);
      }
    } else if (KeyIs(e, "/Kids")) {
      if (CPDFParsedArray* kids = FDFHolds(e, potArray) ? GetArray(e, false) : nullptr)
        for (CPDFParsedObj* kid = kids->First; kid; kid = kid->Next)
          ImportField(form, kid, field, depth + 1);
    } else if (KeyIs(e, "/Opt")) {
      ImportOptions(form, *field, e);
    } else if (KeyIs(e, "/RV")) {
      hasRV = ReadFieldText(e, richValue);
    } else if (KeyIs(e, "/V")) {
      ImportValue(form, *field, e);
    }
  }
  if (!hasF) field->Flags = (field->Flags & ~clrF) | setF;
  if (!hasFf)
    field->OwnFf =
        (field->OwnFf & ~static_cast<std::uint32_t>(clrFf)) | static_cast<std::uint32_t>(setFf);
  // The appearance follows the new value unless the file brought one;
  // check boxes keep theirs as it is (their states are drawn already, /AS
  // picks the one shown), unless they were given another on-state name:
  // their appearance has no state of that name, and a checked box would
  // show nothing.
  const bool onStateRenamed = box && !onStateBefore.empty() && box->OnStateName != onStateBefore;
  if (hasAP)
    field->ClearChanged();  // it shows what the file drew, not a new drawing
  else if (field->FieldType != ftCheckBox || onStateRenamed)
    field->DeleteAppearance();
  // The rich value is stored only now: dropping the appearance above also
  // drops the field's rich text, which would lose the value just read.
  if (hasRV) {
    if (auto* text = dynamic_cast<CPDFTextField*>(field))
      richValue.MoveTo(text->RV.Value);
    else if (auto* choice = dynamic_cast<CPDFChoiceField*>(field))
      richValue.MoveTo(choice->RV.Value);
    else if (auto* button = dynamic_cast<CPDFButton*>(field))
      richValue.MoveTo(button->RV.Value);
  }
  ++m_Imported;
}

void CFDFFile::ImportValue(CPDFAcroForm&, CPDFBaseField& field, CPDFParsedObj* value) {
  switch (field.FieldType) {
    case ftCheckBox:
      if (!field.Kids.empty()) {
        ImportGroupValue(field, value);
        return;
      }
      {
        auto* box = dynamic_cast<CPDFCheckBox*>(&field);
        CPDFParsedObj* name = box ? GetName(value, false) : nullptr;
        if (!name || name->Type() != potName) return;
        const auto* n = static_cast<CPDFParsedName*>(name);
        const std::string state(n->Text + 1, n->Length > 0 ? n->Length - 1 : 0);
        if (state == "Off") {
          box->SetState(cbUnChecked);
        } else if (!state.empty()) {
          // Any other name is the box's on state from now on.
          if (state != box->OnStateName) box->AS.clear();
          box->OnStateName = state;
          box->SetState(cbChecked);
        } else {
          // An empty name is no on state (an empty on-state name means the
          // box has none): the box is off and keeps the value.
          box->SetState(cbUnChecked);
          box->ImportedValue = state;
        }
        return;
      }
    case ftRadioBtn:
      ImportGroupValue(field, value);
      return;
    case ftComboBox:
    case ftListBox: {
      auto* choice = dynamic_cast<CPDFChoiceField*>(&field);
      if (!choice) return;
      choice->V.clear();
      auto add = [&](CPDFParsedObj* node) {
        auto s = std::make_unique<DOCDRV::CString>();
        if (ReadFieldText(node, *s)) choice->V.push_back(std::move(s));
      };
      if (CPDFParsedArray* list = FDFHolds(value, potArray) ? GetArray(value, false) : nullptr) {
        for (CPDFParsedObj* item = list->First; item; item = item->Next) add(item);
      } else {
        add(value);
      }
      return;
    }
    case ftText: {
      auto* text = dynamic_cast<CPDFTextField*>(&field);
      if (!text) return;
      // A long value may come as a text stream; anything else is read as a
      // string.
      CPDFParsedObj* target = Target(value, false);
      if (!target || target->Type() != potStream) {
        DOCDRV::CString v;
        if (ReadFieldText(value, v)) v.MoveTo(text->V.Value);
        return;
      }
      CPDFParsedDict* stream = GetDictionary(value, false, true);
      if (!stream || stream->Type() != potStream) return;
      std::vector<std::uint8_t> data;
      const CPDFParsedRef* ref =
          value->Type() == potReference ? static_cast<CPDFParsedRef*>(value) : nullptr;
      const TObjIdent ident{ref ? ref->ObjNum : 0, ref ? ref->Gen : 0};
      if (GetStreamData(ident, stream, data) < 0) return;
      SetTextBytes(data.data(), static_cast<std::uint32_t>(data.size()), text->V.Value);
      return;
    }
    case ftSignature:
      // The signature dictionary the file gives replaces the field's.
      if (auto* sig = dynamic_cast<CPDFSigField*>(&field)) {
        sig->SigDict.reset();
        ReadSigDict(value, *sig);
      }
      return;
    default:
      return;  // push buttons, groups
  }
}

void CFDFFile::ImportGroupValue(CPDFBaseField& field, CPDFParsedObj* value) {
  auto* group = dynamic_cast<CPDFCheckBox*>(&field);
  if (!group) return;
  // The buttons of the group, also those under a nested group node.
  std::vector<CPDFCheckBox*> buttons;
  std::vector<CPDFBaseField*> pending(group->Kids.rbegin(), group->Kids.rend());
  // A bounded walk: a broken tree cannot keep it going.
  for (std::size_t steps = 0; !pending.empty() && steps < 100000; ++steps) {
    CPDFBaseField* f = pending.back();
    pending.pop_back();
    if (!f->IsNode()) {
      if (auto* b = dynamic_cast<CPDFCheckBox*>(f)) buttons.push_back(b);
    } else {
      pending.insert(pending.end(), f->Kids.rbegin(), f->Kids.rend());
    }
  }
  auto kid = [&](std::size_t i) { return i < buttons.size() ? buttons[i] : nullptr; };
  // A string value names an export value: it is no misspelt name.
  if (CPDFParsedObj* name = Target(value, false); name && name->Type() == potName) {
    const auto* n = static_cast<CPDFParsedName*>(name);
    const std::string state(n->Text + 1, n->Length > 0 ? n->Length - 1 : 0);
    if (state == "Off") {
      // Every button goes off. The group's own setter would leave the
      // checked button of an exclusive group on (unchecking a group
      // changes none of its buttons), losing the value the file gives.
      for (CPDFCheckBox* k : buttons) k->SetState(cbUnChecked);
      return;
    }
    if (group->FieldType == ftCheckBox) {
      // The widgets of one check box: the name is the box's on state, and
      // its widgets of that name are checked, the others not.
      if (state.empty()) {
        // An empty name is no on state: the box is off and keeps the value.
        for (CPDFCheckBox* k : buttons) k->SetState(cbUnChecked);
        group->ImportedValue = state;
        return;
      }
      // A single widget takes the state itself; several switch by their
      // on-state names: those of the given name go on, the others off.
      group->OnStateName = state;
      group->State = cbChecked;
      if (buttons.size() == 1) {
        buttons.front()->SetState(cbChecked);
        return;
      }
      for (CPDFCheckBox* k : buttons) k->SetOwnState(k->OnStateName == state ? cbChecked : cbUnChecked);
      return;
    }
    // The button of that on-state name, searched from both ends; a name no
    // button has changes nothing.
    CPDFCheckBox* named = nullptr;
    for (std::size_t i = 0, j = buttons.size(); !named && i < j; ++i) {
      if (buttons[i]->OnStateName == state) {
        named = buttons[i];
      } else if (--j > i && buttons[j]->OnStateName == state) {
        named = buttons[j];
      }
    }
    if (!named || state.empty()) return;
    group->SetState(cbChecked);
    named->SetState(cbChecked);
    return;
  }
  DOCDRV::CString text;
  if (!ReadFieldText(value, text)) return;
  const std::int32_t i = ExportValueIndex(*group, text);
  if (i < 0) return;
  if (CPDFCheckBox* k = kid(static_cast<std::size_t>(i))) {
    static const char kOff[] = "Off";
    const bool off =
        text.Length() == 3 && !text.IsUnicode() && std::memcmp(text.Bytes(), kOff, 3) == 0;
    group->State = off ? cbUnChecked : cbChecked;
    k->SetState(group->State);
  }
  return;
}

std::int32_t CFDFFile::ExportValueIndex(const CPDFCheckBox& group, const DOCDRV::CString& text) {
  if (!group.ExpValues.empty()) return FindString(group.ExpValues, text);
  // A group taken over from a file keeps the /Opt it came with as it was.
  const CImportedValue kept = CImportedValue::Of(group.FindKey("/Opt", 4));
  if (!kept.IsArray()) return -1;
  for (std::uint32_t i = 0; i < kept.Count(); ++i) {
    std::uint32_t length = 0;
    const std::uint8_t* bytes = kept.At(i).Bytes(length);
    if (!bytes) continue;
    DOCDRV::CString entry;
    SetTextBytes(bytes, length, entry);
    if (entry.Compare(text) == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void CFDFFile::ImportOptions(CPDFAcroForm& form, CPDFBaseField& field, CPDFParsedObj* value) {
  auto* choice = dynamic_cast<CPDFChoiceField*>(&field);
  CPDFParsedArray* list = choice && FDFHolds(value, potArray) ? GetArray(value, false) : nullptr;
  if (!list) return;
  // The old list may be shared: it stays with the form for the others.
  auto options = std::make_unique<CPDFChoiceValues>();
  for (CPDFParsedObj* item = list->First; item; item = item->Next) {
    auto entry = std::make_unique<CPDFChoiceVal>();
    if (CPDFParsedArray* pair = FDFHolds(item, potArray) ? GetArray(item, false) : nullptr) {
      if (!pair->First || !pair->First->Next) continue;
      if (!ReadFieldText(pair->First, entry->ExpValue) || !ReadFieldText(pair->First->Next, entry->Value))
        continue;
    } else if (!ReadFieldText(item, entry->Value)) {
      continue;
    }
    options->Entries.push_back(std::move(entry));
  }
  if (choice->Options) --choice->Options->RefCount;
  form.OptionLists.push_back(std::move(options));
  choice->Options = form.OptionLists.back().get();
}

}  // namespace Tarvoni
