// The PDF form of optional content: /OCProperties with its configuration
// dictionaries, the /OCG and /OCMD objects with their /Usage dictionaries,
// the usage-application dictionaries and the /Order tree.
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// Raised by the usage dictionary for a user type that has no entry in its name table.
constexpr std::int32_t kErrUnknown = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);

// The groups in use as "%R %R ...", each first one without a blank.
void WriteGroupRefs(DOCDRV::CStream& out, const std::vector<CPDFOCGroup*>& groups, bool inUseOnly,
                    bool& any) {
  for (const CPDFOCGroup* group : groups) {
    // CPDFOCGroup::WriteObject writes no object for an unused group, so a reference to it would
    // point at nothing.
    if (inUseOnly && !group->IsUsed()) continue;
    PutF(out, any ? " %R" : "%R", group->GetObjNum(), 0);
    // Set only after a reference has really been written, so a skipped group leaves no stray
    // blank: with 5 unused, 8 and 9 used and inUseOnly set, the output is "8 0 R 9 0 R".
    any = true;
  }
}

void WriteName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

// Only 1 becomes /ON and any other value becomes /OFF, so callers must filter out kOCStateNotSet
// first; otherwise an unset state would be stated as /OFF.
void WriteOnOff(DOCDRV::CStream& out, const char* key, std::int32_t state) {
  PutText(out, key);
  PutText(out, state == 1 ? "/ON" : "/OFF");
}

// One array of a visibility expression: each operator name followed by
// its operands, a group as " %R", a nested array in brackets directly.
void WriteExpression(DOCDRV::CStream& out, const CPDFOCMD::TExprLevel& level) {
  // Indexed by the operator's value, so the order must follow opAnd to opOr.
  static const char* const kOperators[] = {"/And", "/Not", "/Or"};
  Put(out, "[");
  for (const CPDFOCMD::TExprNode& node : level) {
    if (node.Operator >= CPDFOCMD::opAnd && node.Operator <= CPDFOCMD::opOr)
      PutText(out, kOperators[node.Operator]);
    auto nested = node.Nested.begin();
    // Runs one step past the last operand so that nested arrays standing behind it are written
    // too. Position is the number of operands that go before the nested array: with operands 5 and
    // 7 and one nested array at 1, the output is " 5 0 R", the nested array, " 7 0 R". The
    // iterator only moves forward, so the nested arrays have to be sorted by Position.
    for (std::size_t i = 0; i <= node.Operands.size(); ++i) {
      for (; nested != node.Nested.end() && nested->Position <= i; ++nested)
        WriteExpression(out, nested->Level);
      if (i < node.Operands.size()) PutF(out, " %R", node.Operands[i]->GetObjNum(), 0);
    }
  }
  Put(out, "]");
}

} // namespace

// ----------------------------------------------------------- content usage

void CPDFOCContUsage::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder) {
  // The dictionary is written inline in the group's object, so the strings are passed the group's
  // number as holder.
  Put(out, "/Usage<<");
  pdf.WriteExtraKeys(this, out, holder);
  if (CreatorInfo) {
    // The key text also opens the sub-dictionary; each branch that does this has to close it with
    // its own ">>".
    pdf.WriteStringKey(out, "/CreatorInfo<</Creator", CreatorInfo->Creator, holder);
    WriteName(out, "/Subtype", CreatorInfo->Subtype);
    Put(out, ">>");
  }
  if (ExportState != kOCStateNotSet) {
    WriteOnOff(out, "/Export<</ExportState", ExportState);
    Put(out, ">>");
  }
  if (Language) {
    pdf.WriteStringKey(out, "/Language<</Lang", Language->Lang, holder);
    if (Language->Preferred != kOCStateNotSet) WriteOnOff(out, "/Preferred", Language->Preferred);
    Put(out, ">>");
  }
  static const char* const kElements[] = {"/PageElement<</Subtype/BG>>", "/PageElement<</Subtype/FG>>",
                                          "/PageElement<</Subtype/HF>>", "/PageElement<</Subtype/L>>"};
  // The range test protects the table and also covers the unset case: a value outside it writes no
  // /PageElement.
  if (PageElement >= peBackgroundImage && PageElement <= peLogo) PutText(out, kElements[PageElement]);
  if (Print) {
    Put(out, "/Print<<");
    if (!Print->Subtype.empty()) WriteName(out, "/Subtype", Print->Subtype);
    if (Print->PrintState != kOCStateNotSet) WriteOnOff(out, "/PrintState", Print->PrintState);
    Put(out, ">>");
  }
  if (User) {
    static const char* const kTypes[] = {"/User<</Type/Ind", "/User<</Type/Org", "/User<</Type/Ttl"};
    // The type has to be checked before it indexes the table. By then part of the dictionary is
    // already in the stream, so the exception has to end the write-out.
    if (User->Type < 0 || User->Type > 2) throw DOCDRV::CDrvException(kErrUnknown);
    PutText(out, kTypes[User->Type]);
    // A single name is written as a plain string; any other count becomes an array, so an empty
    // list gives "/Name[]".
    if (User->Names.size() == 1) {
      pdf.WriteStringKey(out, "/Name", *User->Names.front(), holder);
    } else {
      Put(out, "/Name[");
      for (auto& name : User->Names) pdf.WriteStringKey(out, nullptr, *name, holder);
      Put(out, "]");
    }
    Put(out, ">>");
  }
  if (ViewState != kOCStateNotSet) {
    WriteOnOff(out, "/View<</ViewState", ViewState);
    Put(out, ">>");
  }
  if (Zoom) {
    Put(out, "/Zoom<<");
    // A minimum of 0 is written but a maximum of 0 is not: with Min 0 and Max 0 only /min appears,
    // and readers take a missing /max as no upper limit.
    if (Zoom->Min >= 0) PutF(out, "/min %f", static_cast<double>(Zoom->Min));
    if (Zoom->Max > 0) PutF(out, "/max %f", static_cast<double>(Zoom->Max));
    Put(out, ">>");
  }
  Put(out, ">>");
}

// ---------------------------------------------------------------- objects

void CPDFOCGroup::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Makes repeated calls harmless: a group may be reached through a membership dictionary and
  // again through the group list, and only the first call writes it.
  if (!IsUsed() || IsWritten()) return;
  // Marked before anything is written, so a call that comes back here through referenced objects
  // returns at once.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/OCG");
  pdf.WriteExtraKeys(this, out, number);
  pdf.WriteStringKey(out, "/Name", Name, number);
  // /All is an intent of configurations only; a group states Design (and
  // View) or nothing, which readers take as View.
  if (Flags & oiDesign) PutText(out, (Flags & oiView) ? "/Intent[/Design/View]" : "/Intent/Design");
  if (Usage) Usage->WriteDict(pdf, out, number);
  WriteDictEnd(out);
  // Indirect objects cannot be nested, so referenced objects follow only after this one has been
  // closed.
  pdf.WriteReferencedObjects(out, this);
  if (Usage) pdf.WriteReferencedObjects(out, Usage);
}

void CPDFOCMD::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/OCMD");
  pdf.WriteExtraKeys(this, out, number);
  static const char* const kPolicies[] = {"/P/AllOff", "/P/AllOn", "/P/AnyOff", "/P/AnyOn"};
  // A policy outside the table leaves /P out, which readers take as AnyOn.
  if (Policy >= ovAllOff && Policy <= ovAnyOn) PutText(out, kPolicies[Policy]);
  if (Groups) {
    Put(out, "/OCGs[");
    bool any = false;
    WriteGroupRefs(out, *Groups, true, any);
    Put(out, "]");
  }
  if (Expression) {
    Put(out, "/VE");
    WriteExpression(out, *Expression);
  }
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Writes the member groups right behind the dictionary that refers to them; groups already
  // written return without output.
  ForEachGroup([&](CPDFOCGroup* group) { group->WriteObject(pdf, out); });
}

void CPDFOCAppUsage::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Writes the bare dictionary without an object frame, because configurations embed it in /AS
  // while WriteObject wraps it as an object of its own.
  Put(out, "<<");
  pdf.WriteExtraKeys(this, out, GetObjNum());
  Put(out, "/Category[");
  static const struct {
    std::int32_t bit;
    const char* name;
  } kCategories[] = {{oucExport, "/Export"}, {oucLanguage, "/Language"}, {oucPrint, "/Print"},
                     {oucUser, "/User"},     {oucView, "/View"},         {oucZoom, "/Zoom"}};
  for (const auto& c : kCategories)
    if (Categories & c.bit) PutText(out, c.name);
  Put(out, "]");
  PutText(out, Event == aeExport ? "/Event/Export" : Event == aePrint ? "/Event/Print" : "/Event/View");
  if (!Groups.empty()) {
    Put(out, "/OCGs[");
    bool any = false;
    WriteGroupRefs(out, Groups, false, any);
    Put(out, "]");
  }
  Put(out, ">>");
}

void CPDFOCAppUsage::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten()) return;
  SetWritten();
  // WriteDict supplies both "<<" and ">>", so the frame is WriteObjNumber with WriteObjEnd, not
  // the WriteObjHeader and WriteDictEnd pair that groups use.
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  WriteDict(pdf, out);
  WriteObjEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// ------------------------------------------------------------------- tree

void CPDFOCGroupRef::Write(IObjectWriter&, DOCDRV::CStream& out, std::int32_t, bool& first) {
  if (!Group || !Group->IsUsed()) return;
  // Here first is true once a reference precedes this one in the same array, which is when a blank
  // is needed to keep the two apart.
  PutF(out, first ? " %R" : "%R", Group->GetObjNum(), 0);
  first = true;
}

void CPDFOCGroupArray::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool& first) {
  // Each array starts its own separation, and the closing bracket separates by itself, hence the
  // second reset at the end. Group 4, an unlabelled array of 5 and 6, then group 7 give "[4 0 R[5
  // 0 R 6 0 R]7 0 R]".
  first = false;
  if (Label) pdf.WriteStringKey(out, "[", *Label, holder);
  else Put(out, "[");
  for (auto& child : Children) child->Write(pdf, out, holder, first);
  Put(out, "]");
  first = false;
}

// --------------------------------------------------------- configurations

void CPDFOCConfig::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool isDefault) {
  Put(out, "<<");
  pdf.WriteExtraKeys(this, out, holder);
  if (AS) {
    bool any = false;
    for (CPDFOCAppUsage* entry : *AS) {
      if (!entry->IsUsed()) continue;
      // The key is held back until an entry in use turns up, so a list of unused entries leaves no
      // /AS behind.
      if (!any) Put(out, "/AS[");
      any = true;
      entry->WriteDict(pdf, out);
    }
    if (any) Put(out, "]");
  }
  // Any other base state writes nothing, which readers take as ON.
  if (BaseState == bsOff) Put(out, "/BaseState/OFF");
  else if (BaseState == bsUnchanged) Put(out, "/BaseState/Unchanged");
  if (Creator) pdf.WriteStringKey(out, "/Creator", *Creator, holder);
  // /All is written also without oiDesign: the layer import sets oiAll
  // alone for a configuration read with /Intent /All, and dropping it would
  // turn that configuration into a View-only one.
  if (Intent & oiAll) {
    Put(out, "/Intent/All");
  } else if (Intent & oiDesign) {
    // An intent of View alone is not written, since View is what readers assume.
    if (Intent & oiView) Put(out, "/Intent[/Design/View]");
    else Put(out, "/Intent/Design");
  }
  if (ListMode == 1) Put(out, "/ListMode/VisiblePages");
  if (Locked) {
    bool any = false;
    for (const CPDFOCGroup* group : *Locked) {
      if (!group->IsUsed()) continue;
      PutF(out, any ? " %R" : "/Locked[%R", group->GetObjNum(), 0);
      any = true;
    }
    if (any) Put(out, "]");
  }
  if (Name) {
    pdf.WriteStringKey(out, "/Name", *Name, holder);
  } else if (isDefault) {
    // 7 is the length of "Default"; only the default configuration gets this substitute name.
    pdf.WriteLiteralKey(out, "/Name", "Default", 7, holder);
  }
  for (const auto& list : {std::make_pair("/OFF[", &OFF), std::make_pair("/ON[", &ON)}) {
    // Only a null list is skipped. A list without used groups still gives an empty array, unlike
    // /Locked above, which is then left out.
    if (!*list.second) continue;
    PutText(out, list.first);
    bool any = false;
    WriteGroupRefs(out, **list.second, true, any);
    Put(out, "]");
  }
  bool first = false;
  if (Order) {
    Put(out, "/Order");
    Order->Write(pdf, out, holder, first);
  }
  if (RBGroups) {
    Put(out, "/RBGroups");
    RBGroups->Write(pdf, out, holder, first);
  }
  Put(out, ">>");
}

void CPDFOCConfig::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out, bool isDefault) {
  if (!IsUsed() || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjNumber(out, number, 0);
  WriteDict(pdf, out, number, isDefault);
  WriteObjEnd(out);
  WriteExtraObjects(pdf, out);
}

// Kept apart from WriteObject because configurations embedded in the properties dictionary never
// get an object of their own, yet the objects they refer to still have to be written.
void CPDFOCConfig::WriteExtraObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (AS)
    for (CPDFOCAppUsage* entry : *AS) pdf.WriteReferencedObjects(out, entry);
}

// ------------------------------------------------------------- properties

void CPDFOCProperties::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder) {
  Put(out, "/OCProperties<<");
  pdf.WriteExtraKeys(this, out, holder);
  if (m_Configs.size() > 1) {
    bool any = false;
    for (auto& config : m_Configs) {
      // The default configuration is left out here because it is written under /D below.
      if (config.get() == m_Default || !config->IsUsed()) continue;
      if (!any) Put(out, "/Configs[");
      any = true;
      config->WriteDict(pdf, out, holder, false);
    }
    if (any) Put(out, "]");
  }
  if (m_Default) {
    Put(out, "/D");
    m_Default->WriteDict(pdf, out, holder, true);
  } else {
    // The PDF format requires /D, so an empty dictionary stands in when there is no default
    // configuration.
    Put(out, "/D<<>>");
  }
  Put(out, "/OCGs[");
  bool any = false;
  for (auto& group : m_Groups) {
    if (!group->IsUsed()) continue;
    PutF(out, any ? " %R" : "%R", group->GetObjNum(), 0);
    any = true;
  }
  Put(out, "]>>");
}

void CPDFOCProperties::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Writes indirect objects, so it may run only after the object that holds the properties
  // dictionary has been closed.
  pdf.WriteReferencedObjects(out, this);
  for (auto& config : m_Configs) config->WriteExtraObjects(pdf, out);
  if (m_Default) m_Default->WriteExtraObjects(pdf, out);
  for (auto& group : m_Groups) group->WriteObject(pdf, out);
}

} // namespace Tarvoni
