#pragma once
// The base of every form field. A terminal field is at the same time its
// widget annotation; a parent node (object type otField) holds kids and no
// widget of its own. The form owns every field; parents and kids only point
// at each other.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_string.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace Tarvoni {

class CPDFAcroForm;

class CPDFBaseField : public CPDFBaseAnnot {
 public:
  CPDFBaseField(CPDFAcroForm* form, std::int32_t fieldType, std::int32_t handle, CPDFTemplate* page);
  ~CPDFBaseField() override;

  CPDFAcroForm* const Form;
  std::int32_t FieldType;
  std::int32_t HighlightMode = -1;  // -1 not set
  std::vector<CPDFBaseField*> Kids;
  CPDFBaseField* Parent = nullptr;
  DOCDRV::CString MapName;    // /TM
  DOCDRV::CString FieldName;  // /T, the partial name
  DOCDRV::CString ToolTip;    // /TU
  std::unique_ptr<CPDFDefaultAppearance> DA;  // null: inherited
  std::unique_ptr<CPDFMKDict> MK;
  std::uint32_t OwnFf = 0;  // /Ff of this field
  std::int32_t Align = taNotSet;
  // The action a click runs (/A), followed by its /Next chain, and the
  // actions of the other trigger events; the document owns the actions.
  CPDFActionChain Action;
  CPDFActionList AA;
  // Texts and lists a full field record points into; each field keeps its
  // own so that reading the kids of a record leaves the record intact.
  struct TRecordData {
    std::vector<const void*> Kids;
    std::u16string UniqueName;
    std::string ExpValue;
    std::string FontName;
  } RecordData;

  // --- kind
  bool IsFormField() const override { return true; }
  // A parent node or group without a widget of its own.
  bool IsNode() const { return GetTypeCode() == DOCDRV::otField; }
  // The kind a widget compares with its parent: check boxes and radio
  // groups are one family.
  virtual std::int32_t GetFieldKind() const { return FieldType; }
  // The own default appearance while it is flagged for remapping; check
  // boxes and radio buttons keep ZapfDingbats.
  CPDFDefaultAppearance* RemappableDA() override {
    return (GetFlags() & kRemapFont) && DA && GetFieldKind() != ftCheckBox ? DA.get() : nullptr;
  }
  // The kind callers see: a parent node reads as a group.
  std::int32_t GroupType() const { return IsNode() && FieldType != ftGroup ? ftGroup : FieldType; }
  virtual bool AcceptsKid(std::int32_t kind) const { return kind == ftGroup || kind == FieldType; }
  virtual bool IsRadioButton() const { return false; }
  // The parent when it is of the same kind, else null: values of such a
  // widget live on the parent.
  CPDFBaseField* SameKindParent() const;
  // The field that holds shared values: the same-kind parent or this field.
  CPDFBaseField& ValueHolder() { CPDFBaseField* p = SameKindParent(); return p ? *p : *this; }

  // --- flags
  // The combined flag word: /Ff (own, else the first non-zero one up the
  // tree) and the widget's annotation flags shifted left by 3.
  std::uint32_t GetFieldFlags() const;
  // Annotation flags from bits 3-8; the /Ff bits the kind accepts go to
  // the field or its same-kind parent.
  virtual void SetFieldFlags(std::uint32_t flags, bool reset);
  virtual std::uint32_t AcceptedFlags() const { return 0; }

  // --- appearance
  // The field's own default appearance, else the nearest one up the tree.
  const CPDFDefaultAppearance* GetOwnDARecord() const;
  // The default appearance in effect: the field's own or inherited one,
  // else the form's.
  const CPDFDefaultAppearance* GetEffectiveDARecord() const;
  // The field's own default appearance, made blank (Helvetica by name,
  // automatic size, black) when it has none, whatever it inherits.
  CPDFDefaultAppearance& OwnDA();
  // The field whose own record is the one this field uses (this field or a
  // parent), or null.
  CPDFBaseField* DAHolder();
  // The field whose record takes a font and size set on this one (it has a
  // record afterwards): this field's own record; the record a parent shares
  // when it names that font or has that size; else a new blank record of
  // this field's own, or a copy of the form's when that names the font or
  // has the size. Widgets that share a parent's record are marked for a new
  // appearance.
  CPDFBaseField& TakeFontRecord(const std::string& fontName, float size);
  // Marks this field and every widget below it that draws with its record
  // (none of its own on the way) for a new appearance.
  void MarkDAUsers();
  CPDFMKDict& GetMK();
  virtual std::int32_t GetTextAlign() const;
  void SetTextAlign(std::int32_t align);
  // Stores the width or style and drops the appearance when it changed.
  void SetBorderWidth(float width);
  void SetBorderStyle(std::int32_t style);
  // Push buttons, check boxes and signature fields only (else false).
  bool SetHighlightMode(std::int32_t mode);
  // Colours of the widget (/MK); a group passes them to its fields, any
  // other field keeps them, a parent of widgets too.
  void SetBackColor(std::uint32_t color, std::int32_t space);
  void SetBorderColor(std::uint32_t color, std::int32_t space);
  // Text colour of the default appearance: the own record changes; a field
  // that inherits one gets a blank record of its own in the colour; without
  // any, the parent (unless a group) or else the field gets a new record.
  // Kids with a record of their own take the colour too.
  void SetTextColor(std::uint32_t color, std::int32_t space);
  // Font size of the default appearance: the record the field uses changes
  // where it is kept (a parent's too); without any, the parent (unless a
  // group) or else the field gets a new record. Kids with a record of their
  // own take the size too.
  void SetFontSize(float size);
  void DeleteAppearance();

  // --- values
  virtual std::int32_t GetMaxLen() const { return 0; }
  virtual void SetMaxLen(std::int32_t) {}
  // The check state (0 for kinds without one).
  virtual std::int32_t CheckState() const { return cbUnknown; }
  // The value as viewers show it; false for kinds without a text value.
  virtual bool ValueText(const DOCDRV::CString*& text) const { (void)text; return false; }
  // Moves the field-level members to a new parent made for a second widget
  // of the same name.
  virtual void MoveFieldDataToParent(CPDFBaseField& parent);

  // --- writing
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Widget"; }
  // "/FT/..." of the class, or null (group fields).
  virtual const char* TypeKeys() const { return nullptr; }
  // The /Ff bits the writer adds by kind.
  virtual void AddClassFlags() {}
  virtual void WriteClassKeys(IObjectWriter&, DOCDRV::CStream&, std::int32_t) {}
  virtual void WriteClassObjects(IObjectWriter&, DOCDRV::CStream&) {}
  virtual std::int32_t NumberClassObjects(std::int32_t next, bool, bool) { return next; }
  // Own values a widget under a same-kind parent drops so that it shows the parent's.
  virtual void ClearOwnValues() {}
  // Drops the rich value (/RV) and default style (/DS) of kinds that have
  // them, kept keys of an imported file included: once the field is drawn
  // anew they would show viewers of rich text what it was before.
  virtual void DropRichText() {}
  void FreeRichText(DOCDRV::CString& style, DOCDRV::CString& richValue);
  // Keys kept from an imported file that a value of the engine's replaces:
  // a key the writer writes from a member is never written a second time
  // from the copy. Kinds with keys of their own drop those too.
  virtual void DropReplacedKeys();

 private:
  void WriteFieldCommon(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  // Stores a colour of /MK (or gives it to the kids of a field without a widget).
  void SetMKColor(TAnnotColor CPDFMKDict::*slot, std::uint32_t color, std::int32_t space);
  // The field that takes a new record when neither the field nor a parent
  // has one: the parent unless it is a group, else the field.
  CPDFBaseField& NewDAHolder();
};

// A value (/V, /RV) of a field. Values of any length are written inline as
// strings, also those over 256 characters, which could go into a text
// stream: readers lose a value written as a stream. Measured on a text
// field whose /V is a stream of UTF-16BE text with FE FF: pdftk-java 3.3.2
// (dump_data_fields) lists the field without a value, and poppler 22.12
// (the form-field text its viewers edit) reads none; mupdf 1.21 reads it.
struct CPDFFieldString {
  DOCDRV::CString Value;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, std::int32_t number);
};

} // namespace Tarvoni
