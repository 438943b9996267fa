// Signature fields with their value, seed-value and lock dictionaries, and
// the barcode parameters of barcode fields.
#include "tarvoni/forms/pdf_sig_dicts.h"

#include <cstring>

#include "tarvoni/api/pdf_field_types.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
void WriteNameKey(DOCDRV::CStream& out, const char* key, const std::string& name) {
  if (name.empty()) return;
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

void WriteNameArray(DOCDRV::CStream& out, const char* key, const CNameList& names) {
  if (names.empty()) return;
  PutText(out, key);
  for (const std::string& name : names) PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
  Put(out, "]");
}

void WriteOptString(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, DOCDRV::CString& value,
                    std::int32_t number) {
  if (!value.IsEmpty()) pdf.WriteStringKey(out, key, value, number);
}

// "/Contents<00...>/ByteRange[0" and the room for the other three numbers.
// The hexadecimal string is never encrypted: it holds the signature itself.
void WriteSignaturePlaceholder(DOCDRV::CStream& out, TSigningRecord& record) {
  static const char kZeros[] = "0000000000000000000000000000000000000000000000000000000000000000";
  Put(out, "/Contents");
  record.ContentsPos = static_cast<std::uint32_t>(out.Tell());
  Put(out, "<");
  for (std::uint32_t left = record.SigLen * 2; left > 0;) {
    const std::uint32_t n = left < 64 ? left : 64;
    PutBytes(out, kZeros, n);
    left -= n;
  }
  Put(out, ">");
  record.Range2Start = static_cast<std::uint32_t>(out.Tell());
  Put(out, "/ByteRange[0");
  record.ByteRangePos = record.Range2Start + 13;
  char room[TSigningRecord::kByteRangeRoom];
  std::memset(room, ' ', sizeof(room));
  PutBytes(out, room, sizeof(room));
  record.Written = true;
}
} // namespace

void WriteStringArray(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, const CStringList& list,
                      std::int32_t number) {
  PutText(out, key);
  for (const std::unique_ptr<DOCDRV::CString>& value : list) pdf.WriteStringKey(out, nullptr, *value, number);
  Put(out, "]");
}

// ---------------------------------------------------------------- signature field

CPDFSigField::CPDFSigField(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseField(form, ftSignature, handle, page) {}

CPDFSigField::~CPDFSigField() = default;

void CPDFSigField::SetFieldFlags(std::uint32_t flags, bool reset) {
  // Only the widget's annotation flags: signature fields take no /Ff bits.
  if (reset) Flags = 0;
  Flags |= static_cast<std::int32_t>((flags >> 3) & 0x3F);
}

void CPDFSigField::MoveFieldDataToParent(CPDFBaseField& parent) {
  CPDFBaseField::MoveFieldDataToParent(parent);
  static_cast<CPDFSigField&>(parent).SigDict = std::move(SigDict);
}

void CPDFSigField::WriteClassKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (Align != taNotSet) PutF(out, "/Q %d", Align);
  if (Lock && Lock->GetObjNum() > 0) PutF(out, "/Lock %R", Lock->GetObjNum(), 0);
  // /SV is the key under which readers (and our importer) look for the
  // seed value; a seed value under any other key would be ignored.
  if (Seed && Seed->GetObjNum() > 0) PutF(out, "/SV %R", Seed->GetObjNum(), 0);
  if (SigDict && SigDict->GetObjNum() > 0) PutF(out, "/V %R", SigDict->GetObjNum(), 0);
}

void CPDFSigField::WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Lock) Lock->WriteObject(pdf, out);
  if (Seed) Seed->WriteObject(pdf, out);
  if (SigDict) SigDict->WriteObject(pdf, out, ModDate);
}

std::int32_t CPDFSigField::NumberClassObjects(std::int32_t next, bool mark, bool numberPass) {
  if (Lock) next = Lock->AssignObjNumbers(next, mark, numberPass);
  if (Seed) next = Seed->AssignObjNumbers(next, mark, numberPass);
  if (SigDict) next = SigDict->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// ---------------------------------------------------------------- dictionaries

namespace {
// /M: the field's date (the signing sets it), else the signing time the
// dictionary was read with. A dictionary without either gets none: the
// time of this output would state a signing that nobody made, and would
// replace the time a file gave.
void WriteSignTime(IObjectWriter& pdf, DOCDRV::CStream& out, const DOCDRV::CString& date, DOCDRV::CString& read,
                   std::int32_t number) {
  if (!date.IsEmpty()) pdf.WriteLiteralKey(out, "/M", date.Bytes(), date.Length(), number);
  else if (!read.IsEmpty()) pdf.WriteStringKey(out, "/M", read, number);
}
} // namespace

void CPDFSigFieldCert::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out, const DOCDRV::CString& date) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Sig");
  pdf.WriteExtraKeys(this, out, number);
  if (Signing) {
    // The form being signed: the filter and sub-filter side by side, and
    // the placeholders last, so that the signed bytes end just before them.
    if (Changes.size() == 3) PutF(out, "/Changes[%d %d %d]", Changes[0], Changes[1], Changes[2]);
    WriteOptString(pdf, out, "/ContactInfo", ContactInfo, number);
    WriteNameKey(out, "/Filter", Filter);
    WriteNameKey(out, "/SubFilter", SubFilter);
    WriteOptString(pdf, out, "/Location", Location, number);
    WriteSignTime(pdf, out, date, SignTime, number);
    WriteOptString(pdf, out, "/Name", Name, number);
    if (PropAuthTime != 0) PutF(out, "/Prop_AuthTime %d", PropAuthTime);
    WriteNameKey(out, "/Prop_AuthType", PropAuthType);
    if (Revision != 0) PutF(out, "/R %d", Revision);
    WriteOptString(pdf, out, "/Reason", Reason, number);
    if (Version != 0) PutF(out, "/V %d", Version);
    if (!Cert.empty()) WriteStringArray(pdf, out, "/Cert[", Cert, number);
    WriteSignaturePlaceholder(out, *Signing);
  } else {
    // A stored dictionary keeps its values for the reader; the changes
    // belonged to the signature it was made for.
    if (!Cert.empty()) WriteStringArray(pdf, out, "/Cert[", Cert, number);
    WriteOptString(pdf, out, "/ContactInfo", ContactInfo, number);
    WriteNameKey(out, "/Filter", Filter);
    WriteOptString(pdf, out, "/Location", Location, number);
    WriteSignTime(pdf, out, date, SignTime, number);
    WriteOptString(pdf, out, "/Name", Name, number);
    if (PropAuthTime != 0) PutF(out, "/Prop_AuthTime %d", PropAuthTime);
    WriteNameKey(out, "/Prop_AuthType", PropAuthType);
    if (Revision != 0) PutF(out, "/R %d", Revision);
    WriteOptString(pdf, out, "/Reason", Reason, number);
    WriteNameKey(out, "/SubFilter", SubFilter);
    if (Version != 0) PutF(out, "/V %d", Version);
  }
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

void CPDFSigFieldSeedCert::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // /SVCert is the type readers know for a certificate seed value; /SV
  // would make it look like the seed-value dictionary that holds it.
  Put(out, "/Type/SVCert");
  pdf.WriteExtraKeys(this, out, number);
  if (Flags != 0) PutF(out, "/Ff %d", Flags);
  if (!Issuer.empty()) WriteStringArray(pdf, out, "/Issuer[", Issuer, number);
  if (!KeyUsage.empty()) WriteStringArray(pdf, out, "/KeyUsage[", KeyUsage, number);
  if (!OID.empty()) WriteStringArray(pdf, out, "/OID[", OID, number);
  if (!Subject.empty()) WriteStringArray(pdf, out, "/Subject[", Subject, number);
  WriteOptString(pdf, out, "/URL", URL, number);
  WriteNameKey(out, "/URLType", URLType);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

std::int32_t CPDFSigFieldSeed::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Cert) next = Cert->AssignObjNumbers(next, mark, numberPass);
  if (MDP) next = MDP->NumberExtraKeys(next, mark, numberPass);
  if (TimeStamp) next = TimeStamp->NumberExtraKeys(next, mark, numberPass);
  return next;
}

void CPDFSigFieldSeedMDP::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  PutF(out, "/MDP<</P %d", P);
  pdf.WriteExtraKeys(this, out, number);
  Put(out, ">>");
}

void CPDFSigFieldSeedTimeStamp::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Put(out, "/TimeStamp<<");
  if (Flags != 0) PutF(out, "/Ff %d", Flags);
  WriteOptString(pdf, out, "/URL", URL, number);
  pdf.WriteExtraKeys(this, out, number);
  Put(out, ">>");
}

void CPDFSigFieldSeed::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  if (AddRevInfo) Put(out, "/AddRevInfo true");
  WriteOptString(pdf, out, "/AppearanceFilter", AppearanceFilter, number);
  if (Cert && Cert->GetObjNum() > 0) PutF(out, "/Cert %R", Cert->GetObjNum(), 0);
  WriteNameArray(out, "/DigestMethod[", DigestMethod);
  WriteNameKey(out, "/Filter", Filter);
  if (Flags != 0) PutF(out, "/Ff %d", Flags);
  if (!LegalAttestation.empty()) WriteStringArray(pdf, out, "/LegalAttestation[", LegalAttestation, number);
  // The seed value for locking the document is /LockDocument, the key it
  // was read from; /Lock names the field's lock dictionary instead.
  WriteNameKey(out, "/LockDocument", Lock);
  if (MDP) MDP->Write(pdf, out, number);
  if (!Reasons.empty()) WriteStringArray(pdf, out, "/Reasons[", Reasons, number);
  WriteNameArray(out, "/SubFilter[", SubFilter);
  if (TimeStamp) TimeStamp->Write(pdf, out, number);
  if (Version != 0) PutF(out, "/V %f", static_cast<double>(Version));
  WriteDictEnd(out);
  // The objects in the order they were numbered: those of the seed value's
  // own keys, the certificate seed value, then those of the MDP and time
  // stamp parts.
  pdf.WriteReferencedObjects(out, this);
  if (Cert) Cert->WriteObject(pdf, out);
  if (MDP) pdf.WriteReferencedObjects(out, MDP.get());
  if (TimeStamp) pdf.WriteReferencedObjects(out, TimeStamp.get());
}

void CPDFSigFieldLock::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  WriteNameKey(out, "/Action", Action);
  if (!Fields.empty()) WriteStringArray(pdf, out, "/Fields[", Fields, number);
  if (Permission != 0) PutF(out, "/P %f", static_cast<double>(Permission));
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// ---------------------------------------------------------------- barcode parameters

CPDFPMD::CPDFPMD(const TPDFBarcode& record)
    : DOCDRV::CBaseObject(DOCDRV::otPMD),
      ECC(record.ECC),
      Height(record.Height),
      CodeWordCol(record.nCodeWordCol),
      CodeWordRow(record.nCodeWordRow),
      Resolution(record.Resolution),
      Version(record.Version),
      Width(record.Width),
      XSymHeight(record.XSymHeight),
      XSymWidth(record.XSymWidth) {}

void CPDFPMD::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Put(out, "/PMD<<");
  pdf.WriteExtraKeys(this, out, number);
  WriteOptString(pdf, out, "/Caption", Caption, number);
  PutF(out, "/ECC %f/Height %f", static_cast<double>(ECC), static_cast<double>(Height));
  if (CodeWordCol > 0) PutF(out, "/nCodeWordCol %f", static_cast<double>(CodeWordCol));
  if (CodeWordRow > 0) PutF(out, "/nCodeWordRow %f", static_cast<double>(CodeWordRow));
  PutF(out, "/Resolution %d.0", Resolution);
  WriteNameKey(out, "/Symbology", Symbology);
  PutF(out, "/Version %f/Width %f/XSymHeight %f/XSymWidth %f>>", static_cast<double>(Version),
       static_cast<double>(Width), static_cast<double>(XSymHeight), static_cast<double>(XSymWidth));
}

} // namespace Tarvoni
