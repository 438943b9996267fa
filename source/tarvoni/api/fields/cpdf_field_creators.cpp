// Creating form fields: the common frame of the widget creators, the field
// tree by names and parents, each kind's defaults, choice values.
#include <cmath>
#include <cstring>
#include <string>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_caller_records.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;  // graphics flag gfAnsiStringIsUTF8
// Both limits are in user space units. The radio limit is the larger, so a size that passes for a
// radio button also passes the check-box test when CreateRadioButton calls CreateCheckBox.
constexpr double kMinFieldSize = 4.0;
constexpr double kMinRadioSize = 5.0;
// ZapfDingbats marks by check-box character (ccCheck ... ccStar).
constexpr char kCheckChars[] = "4l5678unH";

bool IsEmpty(const char* text) { return !text || !*text; }

// Characters of the check-mark caption by check-box character.
char CheckChar(std::int32_t value) {
  // The range test keeps the index inside kCheckChars; a value outside ccCheck to ccStar gives '4'
  // instead of reading past the table.
  return value >= ccCheck && value <= ccStar ? kCheckChars[value] : '4';
}
} // namespace

// ---------------------------------------------------------------- frame

CPDFAcroForm& CPDF::Form() {
  // The form is made on first use and points back to its document. CheckedField, CheckNoXFA and
  // FindTopField read m_Doc->Form directly instead, so that a mere lookup or a refused call does
  // not add an empty form to the document.
  CPDFDocument& doc = Doc();
  if (!doc.Form) {
    doc.Form = std::make_unique<CPDFAcroForm>();
    doc.Form->Document = &doc;
  }
  return *doc.Form;
}

// Turns a caller's handle into a field. No document, no form and a handle that At() does not
// resolve all end in the same kInvalidHandle, so callers can use the reference without a null
// test.
CPDFBaseField& CPDF::CheckedField(std::int32_t handle) {
  CPDFBaseField* field = m_Doc && m_Doc->Form ? m_Doc->Form->At(handle) : nullptr;
  if (!field) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
  return *field;
}

void CPDF::CheckNoXFA() {
  if (m_Doc && m_Doc->Form && m_Doc->Form->HasXFA()) throw DOCDRV::CDrvException(FieldErr::kXFAForm);
}

// Stores caller text in one of two ways. With keepUnicode false, as for names and export values,
// the result is always brought to 8-bit; with true, as for captions and display texts, UTF-16 is
// kept where narrowing would change a character. If both inputs are null or empty the target is
// emptied, so passing no text deletes the old one.
void CPDF::StoreFieldText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16,
                          bool keepUnicode) {
  if ((!text8 || !*text8) && (!text16 || !*text16)) {
    target.Free();
    return;
  }
  StoreNavText(target, text8, text16);
  if (!target.IsUnicode()) return;
  if (!keepUnicode) {
    target.ToAnsi();
    return;
  }
  // 8-bit only when every character keeps its value there: text beyond
  // Latin-1 (CJK, the euro sign) stays UTF-16.
  const std::uint16_t* units = target.Units();
  // One unit that does not fit keeps the whole string in UTF-16. 0xE9 may be narrowed, 0x20AC may
  // not, and 0x80 to 0x9F are control codes in Unicode but printable characters in WinAnsi, so
  // they would change their meaning.
  for (std::uint32_t i = 0; i < target.Length(); ++i)
    if (units[i] > 0xFF || (units[i] >= 0x80 && units[i] < 0xA0)) return;
  target.NarrowUnicode();
}

// Looks only at used fields without a parent. A field whose name is not stored yet cannot match,
// which is why the creators can add a new field to the form first and search for its name
// afterwards.
CPDFBaseField* CPDF::FindTopField(const DOCDRV::CString& name, bool nodesOnly) {
  if (name.IsEmpty() || !m_Doc || !m_Doc->Form) return nullptr;
  const auto& fields = m_Doc->Form->Fields;
  // From both ends at once: the field nearer to an end is found first.
  auto matches = [&](const CPDFBaseField& f) {
    return f.IsUsed() && !f.Parent && (!nodesOnly || f.IsNode()) && !f.FieldName.IsEmpty() &&
           f.FieldName.Compare(name) == 0;
  };
  // With an empty list size() - 1 would wrap round to a huge index.
  if (fields.empty()) return nullptr;
  // With ten fields and the name at 2 and at 8, the second round compares 1 and 8 and returns 8,
  // although 2 comes first in the list. Duplicates are therefore not resolved in list order.
  for (std::size_t i = 0, j = fields.size() - 1; i <= j; ++i, --j) {
    if (matches(*fields[i])) return fields[i].get();
    if (matches(*fields[j])) return fields[j].get();
    // Needed for a list of one: i and j are both 0, and --j would wrap to the largest size_t, so i
    // <= j would stay true and the next round would read past the end.
    if (j == 0) break;
  }
  return nullptr;
}

// The same search from both ends as in FindTopField, but over the direct kids only; deeper levels
// are not entered. An empty name finds nothing, so a nameless widget is never matched to a
// sibling.
CPDFBaseField* CPDF::FindKidField(CPDFBaseField* parent, const DOCDRV::CString& name) {
  if (!parent || name.IsEmpty() || parent->Kids.empty()) return nullptr;
  auto& kids = parent->Kids;
  auto matches = [&](const CPDFBaseField& f) {
    return f.IsUsed() && !f.FieldName.IsEmpty() && f.FieldName.Compare(name) == 0;
  };
  for (std::size_t i = 0, j = kids.size() - 1; i <= j; ++i, --j) {
    if (matches(*kids[i])) return kids[i];
    if (matches(*kids[j])) return kids[j];
    if (j == 0) break;
  }
  return nullptr;
}

// Joins an existing widget and a new one of the same name under a new node, which takes the class
// of the existing widget. The node gets no page, as it has no rectangle of its own. The form owns
// the node; Kids holds plain pointers, the older widget first. Linking the node to a group or
// giving it the widget's handle is left to InsertField.
CPDFBaseField& CPDF::CreateParentField(CPDFBaseField& widget, CPDFBaseField& field) {
  CPDFAcroForm& form = Form();
  const std::int32_t handle = form.FieldCount();
  std::unique_ptr<CPDFBaseField> node;
  switch (widget.FieldType) {
    case ftButton: node = std::make_unique<CPDFButton>(&form, handle, nullptr); break;
    case ftCheckBox: node = std::make_unique<CPDFCheckBox>(&form, handle, nullptr); break;
    case ftComboBox:
    case ftListBox: node = std::make_unique<CPDFChoiceField>(&form, widget.FieldType, handle, nullptr); break;
    case ftText: node = std::make_unique<CPDFTextField>(&form, handle, nullptr); break;
    case ftSignature: node = std::make_unique<CPDFSigField>(&form, handle, nullptr); break;
    // Thrown before the node is added, so the form is unchanged. Groups and radio groups end here,
    // as neither can be merged this way.
    default: throw DOCDRV::CDrvException(FieldErr::kKindMismatch);
  }
  node->SetTypeCode(DOCDRV::otField);
  CPDFBaseField& parent = *form.Add(std::move(node));
  parent.Kids.push_back(&widget);
  parent.Kids.push_back(&field);
  widget.MoveFieldDataToParent(parent);
  field.Parent = &parent;
  return parent;
}

// Finds the place of a new field in the tree. With a negative parentHandle the name decides: no
// match leaves the field at the top, a single widget of the same type is paired with it under a
// node, and a matching node or a group adopts it. With a handle, that field decides. The field
// must already be in the form, but its name must not be stored yet, or the search could find the
// field itself.
void CPDF::InsertField(CPDFBaseField& field, const char* name8, std::int32_t parentHandle) {
  CPDFAcroForm& form = Form();
  if (parentHandle >= form.FieldCount()) throw DOCDRV::CDrvException(FieldErr::kNoParent);
  // In PDF the period separates the partial names of a full field name, so "a.b" as one partial
  // name could not be told from field b under a.
  if (name8 && std::strchr(name8, '.')) throw DOCDRV::CDrvException(FieldErr::kPeriodInName);
  DOCDRV::CString name;
  StoreFieldText(name, name8, nullptr, false);
  // Parents are matched against the new field's own type: check boxes and
  // radio groups both answer the check-box group type, but a radio group
  // is never the kid of another radio group or of a check box, so a second
  // group of a taken name fails instead of nesting in the first.
  const std::int32_t type = field.FieldType;
  // Both directions are set together; Parent and Kids must agree, since searches go down by Kids
  // while naming and type checks go up by Parent.
  auto adopt = [&](CPDFBaseField& parent) {
    field.Parent = &parent;
    parent.Kids.push_back(&field);
  };
  if (parentHandle < 0) {
    CPDFBaseField* existing = FindTopField(name, false);
    if (!existing) return;
    if (!existing->IsNode() && existing->FieldType == field.FieldType) {
      CreateParentField(*existing, field);
      return;
    }
    if (existing->GetFieldKind() == type || existing->FieldType == ftGroup) {
      adopt(*existing);
      return;
    }
    throw DOCDRV::CDrvException(FieldErr::kKindMismatch);
  }
  CPDFBaseField* q = form.At(parentHandle);
  // The handle of one widget of a same-named pair or radio group stands for its parent.
  if (field.FieldType != ftGroup && q->Parent && q->Parent->FieldType != ftGroup &&
      q->Parent->GetFieldKind() == type)
    q = q->Parent;
  if (q->FieldType == ftGroup) {
    // An empty name finds no kid here, so a nameless field becomes a direct kid of the group.
    CPDFBaseField* c = FindKidField(q, name);
    if (!c) {
      adopt(*q);
    } else if (c->IsNode()) {
      if (c->GetFieldKind() != type && c->FieldType != ftGroup) throw DOCDRV::CDrvException(FieldErr::kKindMismatch);
      adopt(*c);
    } else {
      // The node made below has the class of the widget found: a kid of
      // another kind under it would make a tree no reader can fill in.
      if (c->FieldType != field.FieldType) throw DOCDRV::CDrvException(FieldErr::kKindMismatch);
      // The widget found leaves the group's list because the new node takes its place there. Left
      // in, it would hang under both the group and the node. The node is appended, so it comes
      // last among the kids whatever position the widget had.
      auto& kids = q->Kids;
      for (auto it = kids.begin(); it != kids.end(); ++it) {
        if (*it == c) {
          kids.erase(it);
          break;
        }
      }
      CPDFBaseField& node = CreateParentField(*c, field);
      node.Parent = q;
      kids.push_back(&node);
    }
    return;
  }
  if (q->GetFieldKind() != type) throw DOCDRV::CDrvException(FieldErr::kKindMismatch);
  if (q->IsNode()) {
    adopt(*q);
    return;
  }
  // A widget given as parent: a new node takes its place and its handle.
  CPDFBaseField& node = CreateParentField(*q, field);
  // The caller goes on using the handle it passed as the parent's, so the node must answer to it.
  // With q at 3, the new field at 7 and the node at 8, the swap puts the node at 3 and q at 8;
  // field stays at 7. Handles are positions in Fields, so both Handle members are set again to
  // match.
  auto& fields = form.Fields;
  const std::int32_t a = q->Handle, b = node.Handle;
  std::swap(fields[static_cast<std::size_t>(a)], fields[static_cast<std::size_t>(b)]);
  fields[static_cast<std::size_t>(a)]->Handle = a;
  fields[static_cast<std::size_t>(b)]->Handle = b;
}

namespace {
// The standard Helvetica in WinAnsi encoding: the form lists it as /Helv.
bool IsFormHelvetica(const DRV_FONT::IFont& font) {
  // The length is compared first because the base font name is used with its length and not as a
  // terminated string; it also rules out longer names such as Helvetica-Bold.
  return font.IsStandardFont() && font.GetBaseFontNameLength() == 9 &&
         std::memcmp(font.GetBaseFontName(), "Helvetica", 9) == 0;
}
} // namespace

// Fills the field's own default appearance from the current graphics state: font, size, text
// colour and, if textState is set, spacing and scaling. Only CreateTextField asks for the text
// state. Later changes of the state do not reach the field.
void CPDF::SetFieldDA(CPDFBaseField& field, std::int32_t align, bool textState) {
  CPDFDefaultAppearance& da = field.OwnDA();
  da.FontName = "Helv";
  // The current font's form counterpart becomes the field's font, unless it
  // is the form's own Helvetica; a CID font of an imported document stands
  // for itself through a host font bound to its collection's Unicode CMap.
  // Without a form font the field keeps Helvetica.
  if (DRV_FONT::IFont* font = m_ActiveFont) {
    if (!IsFormHelvetica(*font)) {
      const char* base = font->GetBaseFontName();
      const std::string name = base ? std::string(base, font->GetBaseFontNameLength()) : std::string();
      DRV_FONT::IFont* formFont = font->IsImported() && font->GetFontType() == DRV_FONT::ftType0
                                      ? SetFormCIDFont(font)
                                      : SetFormFont(font, name.c_str(), font->GetStyle(), DRV_FONT::fcpPDFDoc);
      // A counterpart that is missing or is Helvetica again leaves the name "Helv" set above, so
      // no second resource is added for the same font.
      if (formFont && !IsFormHelvetica(*formFont)) {
        da.FontName = AddFormFontResource(formFont);
        MarkFontRemap(field, *formFont);
      }
    }
  }
  double size = m_ActiveFont ? m_ActiveFont->GetFontSize() : 0;
  // A size of 0 in a default appearance means automatic sizing in PDF. No active font and sizes
  // below 1.01 both lead to it.
  if (size < 1.01) size = 0;
  da.FontSize = static_cast<float>(size);
  da.TextColor = TAnnotColor{m_FieldTextColor, m_FieldTextSpace};
  if (textState) {
    da.CharSpacing = static_cast<float>(m_CharSpacing);
    da.WordSpacing = static_cast<float>(m_WordSpacing);
    da.TextScaling = static_cast<float>(m_TextScaling);
  }
  field.Align = align;
}

// The common path of all creators that put a widget on a page. The field is added to the form,
// placed in the tree, attached to the page and given the current colours, border and rotation;
// only then does init set what is special to its kind. Init may therefore read the border width or
// the parent and overwrite any default. The caller makes the field with FieldCount() as its
// handle, so no other field may be added between that and the Add() here.
template <class Field, class Init>
std::int32_t CPDF::CreateWidget(const char* operation, std::unique_ptr<Field> made, const char* name,
                                std::int32_t parent, double posX, double posY, double width, double height,
                                Init init) {
  return FieldCall(operation, [&]() {
    CPDFAcroForm& form = Form();
    CPDFBaseField* field = form.Add(std::move(made));
    try {
      InsertField(*field, name, parent);
    } catch (...) {
      // The refusals in InsertField come before it adds a node, so the last field is still the one
      // added above and the form returns to its former state.
      form.RemoveLast();
      throw;
    }
    CPDFPage& page = AnnotPage();
    page.AddAnnot(field);
    field->SetChanged();
    ConvertRect(posX, posY, width, height, field->Rect);
    CPDFMKDict& mk = field->GetMK();
    mk.BackColor = TAnnotColor{m_FieldBackColor, m_FieldBackSpace};
    mk.BorderColor = TAnnotColor{m_FieldBorderColor, m_FieldBorderSpace};
    field->Border.Width = static_cast<float>(std::fabs(m_LineWidth));
    field->Border.Style = m_BorderStyle;
    field->Page = &page;
    // Only pages with turned coordinates pass their rotation on to the widget.
    field->Rotate = page.GetFlags() & kTplTurnedCoordinates ? page.Rotation() : 0;
    // Brings the angle into 0 to 359, since % keeps the sign of a negative value: -90 gives 270
    // and 450 gives 90.
    if (field->Rotate != 0) mk.Rotation = ((field->Rotate % 360) + 360) % 360;
    // A widget under a node of its own kind shares the node's name and stores none. Only a
    // top-level field or a kid of a group carries a partial name. This must follow InsertField,
    // which sets Parent.
    if (!field->Parent || field->Parent->FieldType == ftGroup) StoreFieldText(field->FieldName, name, nullptr, false);
    init(static_cast<Field&>(*field));
    TagNewAnnot(*field);
    return field->Handle;
  });
}

namespace {
// Checks shared by the creators, in the order the callers give.
void CheckSize(double width, double height, double minimum) {
  // The comparisons are negated so that NaN fails them too; infinity would pass them and needs
  // isfinite.
  if (!(width >= minimum) || !(height >= minimum) || !std::isfinite(width) || !std::isfinite(height))
    throw DOCDRV::CDrvException(FieldErr::kTooSmall);
}
} // namespace

// ---------------------------------------------------------------- creators

std::int32_t CPDF::CreateTextField(const char* name, std::int32_t parent, bool multiLine, std::int32_t maxLen,
                                   double posX, double posY, double width, double height) {
  const char* op = "CreateTextField";
  // All checks run before CreateWidget is called, because its arguments already call Form() and
  // would create the form. A refused call thus leaves the document without a new field or form.
  // The other widget creators follow the same two steps.
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    // A nameless text field is accepted with a parent handle, as it can be a further widget of
    // that parent; without one it could not be addressed.
    if (IsEmpty(name) && parent < 0) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    CheckSize(width, height, kMinFieldSize);
    if (m_ActiveFont && m_ActiveFont->IsSymbolic()) throw DOCDRV::CDrvException(FieldErr::kSymbolFont);
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFTextField>(&Form(), Form().FieldCount(), m_OpenPage), name, parent,
                      posX, posY, width, height, [&](CPDFTextField& field) {
                        field.SetMaxLen(maxLen);
                        // The two values differ only in 0x1000, the bit that multiLine adds.
                        field.SetFieldFlags(multiLine ? 0x00401020u : 0x00400020u, false);
                        SetFieldDA(field, taLeft, true);
                      });
}

// Serves check boxes and also the buttons of a radio group; for those the name is null and parent
// is the group's handle, so the name test lets them through.
std::int32_t CPDF::CreateCheckBox(const char* name, const char* expValue, bool checked, std::int32_t parent,
                                  double posX, double posY, double width, double height) {
  const char* op = "CreateCheckBox";
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    if (IsEmpty(name) && parent < 0) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    if (IsEmpty(expValue)) throw DOCDRV::CDrvException(FieldErr::kEmptyExpValue);
    CheckSize(width, height, kMinFieldSize);
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFCheckBox>(&Form(), Form().FieldCount(), m_OpenPage), name, parent,
                      posX, posY, width, height, [&](CPDFCheckBox& field) {
                        field.HighlightMode = hmPush;
                        const char mark = CheckChar(m_CheckBoxChar);
                        FieldCheck(field.GetMK().Caption.SetValue(&mark, 1, DOCDRV::CString::kWinAnsi));
                        DOCDRV::CString value;
                        StoreFieldText(value, expValue, nullptr, false);
                        // The export value becomes the name of the on state, under which
                        // BuildCheckBoxAppearance stores the marked appearance. It has been
                        // brought to 8-bit before, so bytes and length belong together.
                        field.OnStateName.assign(value.Bytes(), value.Length());
                        // A new checked button turns its group to it; a new
                        // unchecked one leaves the others as they are.
                        if (checked) field.SetState(cbChecked);
                        else field.SetOwnState(cbUnChecked);
                        field.SetFieldFlags(ffPrint, false);
                        // SetFieldDA is not used here: the mark needs ZaDb whatever font is
                        // active, so only size and colour come from the current state.
                        CPDFDefaultAppearance& da = field.OwnDA();
                        da.FontName = "ZaDb";
                        double size = m_ActiveFont ? m_ActiveFont->GetFontSize() : 0;
                        const double inner = 2.0 * field.Border.Width;
                        // A size that does not fit inside the border becomes 0, automatic. In a 12
                        // by 12 box with a border of 1, inner is 2: size 12 is more than 10 and
                        // becomes 0, size 10 stays.
                        if (size > width - inner || size > height - inner || size < 1.01) size = 0;
                        da.FontSize = static_cast<float>(size);
                        da.TextColor = TAnnotColor{m_FieldTextColor, m_FieldTextSpace};
                      });
}

// Builds two fields: a group without a page that carries the name, and its first button, a check
// box below it. The handle returned is the group's, not the button's, since further buttons need
// it as their parent.
std::int32_t CPDF::CreateRadioButton(const char* name, const char* expValue, bool checked, std::int32_t parent,
                                     double posX, double posY, double width, double height) {
  const char* op = "CreateRadioButton";
  std::int32_t group = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    if (IsEmpty(expValue)) throw DOCDRV::CDrvException(FieldErr::kEmptyExpValue);
    CheckSize(width, height, kMinRadioSize);
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    CPDFAcroForm& form = Form();
    // Further buttons of a group are check boxes with the group's handle as
    // parent; a second group of a taken name is refused by InsertField.
    auto made = std::make_unique<CPDFCheckBox>(&form, form.FieldCount(), nullptr);
    made->SetTypeCode(DOCDRV::otField);
    // Must be set before InsertField, which compares FieldType to decide where the field may go.
    made->FieldType = ftRadioBtn;
    made->SetFieldFlags(ffNoToggleToOff, false);
    CPDFBaseField* field = form.Add(std::move(made));
    try {
      InsertField(*field, name, parent);
    } catch (...) {
      form.RemoveLast();
      throw;
    }
    // Stored whatever the parent is, unlike in CreateWidget, because the buttons below have no
    // name of their own.
    StoreFieldText(field->FieldName, name, nullptr, false);
    return field->Handle;
  });
  if (group < 0) return group;
  // CreateCheckBox repeats only checks that have already passed here, so a failure now is not one
  // of the arguments, and its code is replaced by kOutOfMemory.
  if (CreateCheckBox(nullptr, expValue, checked, group, posX, posY, width, height) < 0)
    return SetError(FieldErr::kOutOfMemory, op);
  return group;
}

std::int32_t CPDF::CreateComboBox(const char* name, bool sort, std::int32_t parent, double posX, double posY,
                                  double width, double height) {
  const char* op = "CreateComboBox";
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    // Unlike a text field, a combo box needs a name even when a parent is given.
    if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    CheckSize(width, height, kMinFieldSize);
    if (m_ActiveFont && m_ActiveFont->IsSymbolic()) throw DOCDRV::CDrvException(FieldErr::kSymbolFont);
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFChoiceField>(&Form(), ftComboBox, Form().FieldCount(), m_OpenPage),
                      name, parent, posX, posY, width, height, [&](CPDFChoiceField& field) {
                        field.HighlightMode = hmPush;
                        field.SetFieldFlags(sort ? 0x00080020u : 0x20u, false);
                        SetFieldDA(field, taLeft, false);
                      });
}

std::int32_t CPDF::CreateListBox(const char* name, bool sort, std::int32_t parent, double posX, double posY,
                                 double width, double height) {
  const char* op = "CreateListBox";
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    CheckSize(width, height, kMinFieldSize);
    // The colour space is tested before the font, the other way round than in CreateComboBox. If
    // both are wrong, a list box reports kColorSpace and a combo box kSymbolFont.
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    if (m_ActiveFont && m_ActiveFont->IsSymbolic()) throw DOCDRV::CDrvException(FieldErr::kSymbolFont);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFChoiceField>(&Form(), ftListBox, Form().FieldCount(), m_OpenPage),
                      name, parent, posX, posY, width, height, [&](CPDFChoiceField& field) {
                        field.HighlightMode = hmPush;
                        field.SetFieldFlags(sort ? 0x00080020u : 0x20u, false);
                        SetFieldDA(field, taLeft, false);
                      });
}

namespace {
// A free function cannot read the active font, so the caller passes in whether it is symbolic.
void CheckButton(const char* name, double width, double height, bool symbolic) {
  if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
  CheckSize(width, height, kMinFieldSize);
  if (symbolic) throw DOCDRV::CDrvException(FieldErr::kSymbolFont);
}
} // namespace

// Both text forms of CreateButton: the caption comes as 8-bit or UTF-16 text.
std::int32_t CPDF::CreateButtonText(const char* name, const char* caption8, const std::uint16_t* caption16,
                                    std::int32_t parent, double posX, double posY, double width, double height) {
  const char* op = "CreateButton";
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    CheckButton(name, width, height, m_ActiveFont && m_ActiveFont->IsSymbolic());
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFButton>(&Form(), Form().FieldCount(), m_OpenPage), name, parent,
                      posX, posY, width, height, [&](CPDFButton& field) {
                        field.HighlightMode = hmPush;
                        // The caption may stay in UTF-16, while the field name is always brought
                        // to 8-bit. With neither text given the caption is empty.
                        StoreFieldText(field.GetMK().Caption, caption8, caption16, true);
                        SetFieldDA(field, taCenter, false);
                      });
}

std::int32_t CPDF::CreateButtonA(const char* name, const char* caption, std::int32_t parent, double posX,
                                 double posY, double width, double height) {
  return CreateButtonText(name, caption, nullptr, parent, posX, posY, width, height);
}

// The name is stored converted in UTF-8 mode, as CreateButtonA stores it:
// the lookup of same-named fields reads it converted, so a name kept as the
// UTF-8 bytes would never match again (two fields with one full name that
// are not one field) and would be read back as other characters.
std::int32_t CPDF::CreateButtonW(const char* name, const std::uint16_t* caption, std::int32_t parent, double posX,
                                 double posY, double width, double height) {
  return CreateButtonText(name, nullptr, caption, parent, posX, posY, width, height);
}

// A small size is no error here but asks for an invisible signature field. Both sides must be more
// than kMinFieldSize, so 4 by 20 is invisible although the other creators accept a side of 4.
std::int32_t CPDF::CreateSigField(const char* name, std::int32_t parent, double posX, double posY, double width,
                                  double height) {
  const char* op = "CreateSigField";
  std::int32_t rc = FieldCall(op, [&]() {
    CheckNoXFA();
    AnnotPage();
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  const bool visible = width > kMinFieldSize && height > kMinFieldSize;
  return CreateWidget(op, std::make_unique<CPDFSigField>(&Form(), Form().FieldCount(), m_OpenPage), name, parent,
                      posX, posY, visible ? width : 0, visible ? height : 0, [&](CPDFSigField& field) {
                        field.HighlightMode = m_LinkHighlightMode;
                        if (visible) {
                          field.SetFieldFlags(ffPrint, false);
                        } else {
                          // Zero width and height alone would leave the rectangle at the given
                          // position; an invisible field gets four zeros.
                          for (float& v : field.Rect) v = 0;
                          field.Flags = afHidden | afNoView;
                        }
                        SetFieldDA(field, taLeft, false);
                        CPDFAcroForm& form = Form();
                        // Keeps the handle of the first signature field; later ones do not replace
                        // it.
                        if (form.SigField < 0) form.SigField = field.Handle;
                        form.SigFlags |= 1;
                      });
}

// A group only structures names and has no widget, so it does not go through CreateWidget and gets
// neither page, rectangle nor border. Its handle can be passed as the parent of fields of
// different kinds.
std::int32_t CPDF::CreateGroupField(const char* name, std::int32_t parent) {
  return FieldCall("CreateGroupField", [&]() {
    CheckNoXFA();
    AnnotPage();
    if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    CPDFAcroForm& form = Form();
    auto made = std::make_unique<CPDFBaseField>(&form, ftGroup, form.FieldCount(), nullptr);
    made->SetTypeCode(DOCDRV::otField);
    CPDFBaseField* field = form.Add(std::move(made));
    try {
      InsertField(*field, name, parent);
    } catch (...) {
      form.RemoveLast();
      throw;
    }
    StoreFieldText(field->FieldName, name, nullptr, false);
    return field->Handle;
  });
}

// A barcode field is a text field with a PMD record that holds the symbology and caption.
std::int32_t CPDF::CreateBarcodeField(const char* name, std::int32_t parent, double posX, double posY, double width,
                                      double height, const TPDFBarcode* barcode) {
  const char* op = "CreateBarcodeField";
  std::int32_t rc = FieldCall(op, [&]() {
    if (!barcode) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    // The size of the caller's record is checked before any member is read, so this must stay
    // ahead of the Symbology test.
    if (!CallerRecordFits(TCallerRecord::Barcode, barcode)) throw DOCDRV::CDrvException(EngineErr::kErrStructSize);
    if (IsEmpty(barcode->Symbology)) throw DOCDRV::CDrvException(FieldErr::kNullString);
    CheckNoXFA();
    AnnotPage();
    if (IsEmpty(name)) throw DOCDRV::CDrvException(FieldErr::kEmptyName);
    CheckSize(width, height, kMinFieldSize);
    if (GetColorSpace() > 2) throw DOCDRV::CDrvException(FieldErr::kColorSpace);
    return 0;
  });
  if (rc < 0) return rc;
  return CreateWidget(op, std::make_unique<CPDFTextField>(&Form(), Form().FieldCount(), m_OpenPage), name, parent,
                      posX, posY, width, height, [&](CPDFTextField& field) {
                        field.PMD = std::make_unique<CPDFPMD>(*barcode);
                        // The 8-bit caption wins if both are given. The test is for null only, so
                        // an empty CaptionA still hides CaptionW.
                        if (barcode->CaptionA) StoreFieldText(field.PMD->Caption, barcode->CaptionA, nullptr, true);
                        else if (barcode->CaptionW) StoreFieldText(field.PMD->Caption, nullptr, barcode->CaptionW, true);
                        field.PMD->Symbology = barcode->Symbology;
                        field.SetFieldFlags(0x00401025u, true);
                        Doc().Catalog.SetBarcodeExtension(true);
                        // The version is only ever raised; a document above 1.7 keeps its own.
                        if (GetPDFVersion() < pvPDF_1_7) SetPDFVersion(pvPDF_1_7);
                      });
}

// ---------------------------------------------------------------- choice values

// Both text forms of AddValToChoiceField: the display text comes as 8-bit or
// UTF-16 text.
std::int32_t CPDF::AddChoiceValue(std::int32_t field, const char* expValue, const char* value8,
                                  const std::uint16_t* value16, bool selected) {
  return FieldCall("AddValToChoiceField", [&]() {
    // A null or empty text in either form is refused.
    if (value16 ? !*value16 : IsEmpty(value8)) throw DOCDRV::CDrvException(FieldErr::kNullString);
    auto* choice = dynamic_cast<CPDFChoiceField*>(&CheckedField(field));
    if (!choice) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    DOCDRV::CString exp, display;
    StoreFieldText(exp, expValue, nullptr, false);
    StoreFieldText(display, value8, value16, true);
    choice->AddValue(exp, display, selected);
    return 0;
  });
}

std::int32_t CPDF::AddValToChoiceFieldA(std::int32_t field, const char* expValue, const char* value, bool selected) {
  return AddChoiceValue(field, expValue, value, nullptr, selected);
}

std::int32_t CPDF::AddValToChoiceFieldW(std::int32_t field, const char* expValue, const std::uint16_t* value,
                                        bool selected) {
  return AddChoiceValue(field, expValue, nullptr, value, selected);
}

// Gives dest the options, top index, values and default values of source. With share set both use
// one list and later changes show in both; otherwise dest gets its own copies of the entries.
std::int32_t CPDF::CopyChoiceValues(std::int32_t source, std::int32_t dest, bool share) {
  return FieldCall("CopyChoiceValues", [&]() {
    auto* s = dynamic_cast<CPDFChoiceField*>(&CheckedField(source));
    auto* d = dynamic_cast<CPDFChoiceField*>(&CheckedField(dest));
    if (!s || !d) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    // For widgets paired under a node of their kind the node is used instead, on both sides. Two
    // widgets of one field therefore end up as the same object, and nothing is left to copy.
    if (auto* p = dynamic_cast<CPDFChoiceField*>(s->SameKindParent())) s = p;
    if (auto* p = dynamic_cast<CPDFChoiceField*>(d->SameKindParent())) d = p;
    if (s == d) return 0;
    if (share) {
      if (d->Options == s->Options) return 0;
      // The lists are owned by the form's OptionLists; only the count changes here, and nothing is
      // deleted.
      if (d->Options) --d->Options->RefCount;
      d->Options = s->Options;
      if (d->Options) ++d->Options->RefCount;
    } else if (s->Options && !s->Options->Entries.empty()) {
      // A list that others also use must not be cleared, or their options would vanish too. Dest
      // leaves it and gets a new one. This also covers a dest that shares its list with the
      // source, whose entries are still to be read.
      if (!d->Options || d->Options->RefCount > 1) {
        if (d->Options) --d->Options->RefCount;
        Form().OptionLists.push_back(std::make_unique<CPDFChoiceValues>());
        d->Options = Form().OptionLists.back().get();
      }
      d->Options->Entries.clear();
      for (const std::unique_ptr<CPDFChoiceVal>& entry : s->Options->Entries) {
        d->Options->Entries.push_back(std::make_unique<CPDFChoiceVal>());
        CopyString(entry->ExpValue, d->Options->Entries.back()->ExpValue);
        CopyString(entry->Value, d->Options->Entries.back()->Value);
      }
    }
    d->TopIndex = s->TopIndex;
    auto copyList = [](const CStringList& from, CStringList& to) {
      to.clear();
      for (const std::unique_ptr<DOCDRV::CString>& value : from) {
        to.push_back(std::make_unique<DOCDRV::CString>());
        CopyString(*value, *to.back());
      }
    };
    copyList(s->V, d->V);
    copyList(s->DV, d->DV);
    // The old appearance still shows the former selection, so it is dropped.
    d->DeleteAppearance();
    return 0;
  });
}

} // namespace Tarvoni
