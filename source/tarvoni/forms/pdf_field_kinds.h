#pragma once
// The field classes: text (and barcode), check box (and radio group),
// choice (combo and list box), push button and signature fields, and the
// option list that choice fields share.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/drv_string.h"
#include "tarvoni/forms/pdf_base_field.h"

namespace Tarvoni {

class CPDFPMD;
class CPDFSigFieldCert;
class CPDFSigFieldLock;
class CPDFSigFieldSeed;
class CPDFTemplate;

class CPDFTextField final : public CPDFBaseField {
 public:
  CPDFTextField(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page);
  ~CPDFTextField() override;

  float DataPrep = 0;  // /DataPrep of barcode fields
  DOCDRV::CString DV;
  DOCDRV::CString DS;
  std::int32_t MaxLen = 0;  // 0 none
  std::unique_ptr<CPDFPMD> PMD;  // barcode parameters, null for plain text
  CPDFFieldString RV;
  CPDFFieldString V;

  std::uint32_t AcceptedFlags() const override { return 0x1D03007; }
  std::int32_t GetMaxLen() const override;
  void SetMaxLen(std::int32_t value) override;
  bool ValueText(const DOCDRV::CString*& text) const override;
  void MoveFieldDataToParent(CPDFBaseField& parent) override;

 protected:
  const char* TypeKeys() const override { return "/FT/Tx"; }
  void WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberClassObjects(std::int32_t next, bool mark, bool numberPass) override;
  void ClearOwnValues() override;
  void DropRichText() override { FreeRichText(DS, RV.Value); }
  void DropReplacedKeys() override;
};

// One option of a choice field: export value (empty: the display text
// serves) and display text.
struct CPDFChoiceVal {
  DOCDRV::CString ExpValue;
  DOCDRV::CString Value;
  const DOCDRV::CString& Key() const { return ExpValue.IsEmpty() ? Value : ExpValue; }
};

// An option list; several fields may share one (RefCount above 1 makes it
// an indirect object).
class CPDFChoiceValues : public DOCDRV::CBaseObject {
 public:
  CPDFChoiceValues() : DOCDRV::CBaseObject(DOCDRV::otChoiceValues) {}
  std::vector<std::unique_ptr<CPDFChoiceVal>> Entries;
  std::int32_t RefCount = 1;

  // The index of the option with this display text, or -1.
  std::int32_t Find(const DOCDRV::CString& value) const;
  void WriteInline(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// A list of strings (values, default values, export values).
using CStringList = std::vector<std::unique_ptr<DOCDRV::CString>>;
// The index of a string equal to `value`, or -1.
std::int32_t FindString(const CStringList& list, const DOCDRV::CString& value);
// Copies a string; throws when memory runs out.
void CopyString(const DOCDRV::CString& source, DOCDRV::CString& target);

class CPDFChoiceField final : public CPDFBaseField {
 public:
  CPDFChoiceField(CPDFAcroForm* form, std::int32_t type, std::int32_t handle, CPDFTemplate* page);
  ~CPDFChoiceField() override;

  CStringList DV;
  DOCDRV::CString DS;
  CPDFChoiceValues* Options = nullptr;  // owned by the document's objects
  CPDFFieldString RV;
  std::int32_t TopIndex = 0;
  CStringList V;

  std::uint32_t AcceptedFlags() const override { return 0x46C0007; }
  void MoveFieldDataToParent(CPDFBaseField& parent) override;
  bool ValueText(const DOCDRV::CString*& text) const override;
  // The option list of the field or of its same-kind parent.
  CPDFChoiceValues* OptionList() const;

  // Adds the option or updates the one with this display text; selects it
  // or removes it from both selections. A new option list belongs to the form.
  void AddValue(const DOCDRV::CString& expValue, const DOCDRV::CString& value, bool selected);
  // Replaces, removes (empty value) or, for a combo box with index beyond
  // the options, sets free text. Throws engine errors.
  void ChangeValue(std::int32_t index, const DOCDRV::CString& value, const DOCDRV::CString& expValue,
                   bool selected);
  void SelectValue(std::int32_t index, bool selected, bool defSelected);
  // Puts the options (shared ones too) in the order of their display texts.
  void SortValues();

 protected:
  const char* TypeKeys() const override { return "/FT/Ch"; }
  void AddClassFlags() override;
  void WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberClassObjects(std::int32_t next, bool mark, bool numberPass) override;
  void DropRichText() override { FreeRichText(DS, RV.Value); }

 private:
  void UpdateList(CStringList& list, const DOCDRV::CString& key, bool selected);
};

class CPDFCheckBox final : public CPDFBaseField {
 public:
  CPDFCheckBox(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page);
  ~CPDFCheckBox() override;

  std::int32_t DefaultState = cbUnknown;
  std::string OnStateName;  // without "/"
  CStringList ExpValues;    // /Opt
  std::int32_t State = cbUnknown;
  // The mark of an imported /MK that is kept as it was (its /CA), 0 for
  // none: a rebuilt appearance draws the mark the file chose.
  std::int32_t KeptCheckChar = 0;
  // The value an imported group (or box) came with that none of its buttons
  // names as its on state (buttons without appearance states, or a state
  // no widget draws, the empty name included): written as /V while no
  // button is on, until a state is set.
  std::optional<std::string> ImportedValue;

  std::int32_t GetFieldKind() const override { return ftCheckBox; }
  bool AcceptsKid(std::int32_t kind) const override {
    return kind == ftCheckBox || kind == ftRadioBtn || kind == ftGroup;
  }
  bool IsRadioButton() const override;
  std::int32_t GetTextAlign() const override { return taCenter; }
  std::uint32_t AcceptedFlags() const override { return 0x2004007; }
  std::int32_t CheckState() const override;
  // Sets the state; checking a radio button unchecks its siblings, while in
  // a radio group in unison or among the widgets of one check box the
  // siblings of the same on-state name follow and the others go off. A
  // button checked without an on-state name gets one first (NameOnState).
  void SetState(std::int32_t state);
  // The same for this widget alone: its siblings keep their states.
  void SetOwnState(std::int32_t state);
  // Gives a button without an on-state name one that no sibling uses: the
  // value its group or itself came with, else "Yes", else its index.
  void NameOnState();
  std::int32_t GetDefaultState() const;
  // Sets the default state, with the siblings' default states following
  // as the states do in SetState.
  void SetDefaultState(std::int32_t state);

 private:
  template <class Current, class Follow>
  void ForEachFollower(std::int32_t state, Current current, Follow follow);

 public:
  // The mark character: /MK caption (the engine's or the file's), else a
  // filled circle for radio buttons, else a check mark.
  std::int32_t GetCheckChar() const;
  // "Off" or the on-state name.
  std::string ExportValue() const;
  // The state written as /AS: a radio button shows its mark unless it is
  // unchecked, a check box only when it is checked.
  std::string AppearanceState() const override;

 protected:
  const char* TypeKeys() const override { return "/FT/Btn"; }
  void AddClassFlags() override;
  void WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;

 public:
  // A radio group: gives its buttons distinct on-state names where two on
  // one page would switch together; the export values keep the names.
  // Running it again changes nothing.
  void SettleRadioStates();

 private:
  // A button of a radio group, whose parent holds the value.
  bool IsRadioKid() const;
};

class CPDFButton final : public CPDFBaseField {
 public:
  CPDFButton(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page);
  ~CPDFButton() override;

  DOCDRV::CString DS;
  CPDFFieldString RV;

  std::int32_t GetTextAlign() const override { return taCenter; }
  std::uint32_t AcceptedFlags() const override { return 0x5; }

 protected:
  const char* TypeKeys() const override { return "/FT/Btn"; }
  void AddClassFlags() override;
  void WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void DropRichText() override { FreeRichText(DS, RV.Value); }
};

class CPDFSigField final : public CPDFBaseField {
 public:
  CPDFSigField(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page);
  ~CPDFSigField() override;

  std::unique_ptr<CPDFSigFieldLock> Lock;
  std::unique_ptr<CPDFSigFieldSeed> Seed;
  std::unique_ptr<CPDFSigFieldCert> SigDict;  // /V
  // The caller's drawing that takes the place of the signer text (layer
  // "n2"), a template of the document; null: the signer text is drawn.
  CPDFTemplate* AppearanceLayer = nullptr;
  // Where the validity mark goes in the box (x1, y1, x2, y2), when set.
  bool HasMarkRect = false;
  float MarkRect[4] = {0, 0, 0, 0};
  bool NoValidityMark = false;  // the signed appearance shows no mark

  std::uint32_t AcceptedFlags() const override { return 0; }
  void SetFieldFlags(std::uint32_t flags, bool reset) override;
  void MoveFieldDataToParent(CPDFBaseField& parent) override;

 protected:
  const char* TypeKeys() const override { return "/FT/Sig"; }
  void WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberClassObjects(std::int32_t next, bool mark, bool numberPass) override;
};

} // namespace Tarvoni
