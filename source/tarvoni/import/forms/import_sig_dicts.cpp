// The dictionaries of signature fields in import and FDF files: the field
// lock (/Lock), the seed values (/SV) with their certificate, MDP and
// time-stamp parts, and the signature value (/V of FDF data), read into the
// engine's objects, which write them again.
// Keys the objects do not know are kept as extra entries.
#include <climits>
#include <memory>
#include <vector>

#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
// A dictionary with at least one entry, or null.
CPDFParsedDict* Filled(CPDFParsedDict* dict) { return dict && dict->First ? dict : nullptr; }
} // namespace

// Takes an array or a lone value: without an array the loop runs once on the value itself, since
// its step then yields null. The list is cleared first, so a repeated key replaces what an earlier
// one gave, and a missing value or an empty array leaves the list empty.
void CPDFFile::ReadSigStrings(CPDFParsedObj* node, CStringList& list, bool rawBytes) {
  list.clear();
  CPDFParsedObj* value = Target(node, false);
  CPDFParsedArray* array = AsArray(value);
  for (CPDFParsedObj* item = array ? array->First : value; item; item = array ? item->Next : nullptr) {
    auto text = std::make_unique<DOCDRV::CString>();
    CPDFParsedObj* s = Target(item, false);
    if (rawBytes) {
      // Raw mode takes string objects alone and copies their bytes by length, without going
      // through ReadText. An element of another kind is skipped and the loop goes on with the
      // next.
      if (!s || s->Type() != potString) continue;
      auto* bytes = static_cast<CPDFParsedString*>(s);
      // A string without data is passed with length 0, so a null pointer is not paired with a
      // stored length.
      if (text->SetValue(bytes->Data, bytes->Data ? bytes->Length : 0, DOCDRV::CString::kRawBytes) < 0)
        Raise(ERR_OUT_OF_MEMORY);
    } else if (!ReadText(s, *text)) {
      continue;
    }
    list.push_back(std::move(text));
  }
}

// Follows the same array-or-lone-value loop as ReadSigStrings. Elements that ReadNameText refuses
// are left out, so the list may be shorter than the array.
void CPDFFile::ReadSigNames(CPDFParsedObj* node, CNameList& list) {
  list.clear();
  CPDFParsedObj* value = Target(node, false);
  CPDFParsedArray* array = AsArray(value);
  for (CPDFParsedObj* item = array ? array->First : value; item; item = array ? item->Next : nullptr) {
    std::string name;
    if (ReadNameText(Target(item, false), name)) list.push_back(name);
  }
}

// The first non-empty dictionary wins: a field that has a lock keeps it, and an empty dictionary
// or another kind of object leaves the field without one. The lock is filled apart and moved in at
// the end, so an exception on the way leaves no half-read lock in the field.
void CPDFFile::ReadSigLock(CPDFParsedObj* node, CPDFSigField& field) {
  CPDFParsedDict* dict = Filled(AsDict(Target(node, false)));
  if (field.Lock || !dict) return;
  auto lock = std::make_unique<CPDFSigFieldLock>();
  lock->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    // /Type is passed over here because the last branch would otherwise keep it as an extra entry.
    if (!e->Key || KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/Action")) ReadNameText(Target(e, false), lock->Action);
    else if (KeyIs(e, "/Fields")) ReadSigStrings(e, lock->Fields, false);
    else if (KeyIs(e, "/P")) lock->Permission = static_cast<float>(AsNumber(Target(e, false)));
    else AddExtraEntry(e, *lock);
  }
  field.Lock = std::move(lock);
}

// Spreads the seed value over the object and its three parts. A repeated /Ff or /V overwrites the
// earlier number, while a repeated /Cert, /MDP or /TimeStamp is ignored once its part exists,
// because those readers return early.
void CPDFFile::ReadSeedValue(CPDFParsedObj* node, CPDFSigField& field) {
  CPDFParsedDict* dict = Filled(AsDict(Target(node, false)));
  if (field.Seed || !dict) return;
  auto seed = std::make_unique<CPDFSigFieldSeed>();
  seed->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    // Resolved once for the branches that read a single value. The list readers get the entry
    // itself and resolve it on their own.
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/AddRevInfo")) {
      seed->AddRevInfo = AsBool(value, false);
    } else if (KeyIs(e, "/AppearanceFilter")) {
      ReadText(value, seed->AppearanceFilter);
    } else if (KeyIs(e, "/Cert")) {
      ReadSeedCert(value, *seed);
    } else if (KeyIs(e, "/DigestMethod")) {
      ReadSigNames(e, seed->DigestMethod);
    } else if (KeyIs(e, "/SubFilter")) {
      ReadSigNames(e, seed->SubFilter);
    } else if (KeyIs(e, "/Filter")) {
      ReadNameText(value, seed->Filter);
    } else if (KeyIs(e, "/LockDocument")) {
      ReadNameText(value, seed->Lock);
    } else if (KeyIs(e, "/Ff")) {
      seed->Flags = AsInt(value);
    } else if (KeyIs(e, "/LegalAttestation")) {
      ReadSigStrings(e, seed->LegalAttestation, false);
    } else if (KeyIs(e, "/Reasons")) {
      ReadSigStrings(e, seed->Reasons, false);
    } else if (KeyIs(e, "/MDP")) {
      ReadSeedMDP(value, *seed);
    } else if (KeyIs(e, "/TimeStamp")) {
      ReadSeedTimeStamp(value, *seed);
    } else if (KeyIs(e, "/V")) {
      seed->Version = static_cast<float>(AsNumber(value));
    } else {
      // The entry is handed over, not the resolved value, because the entry carries the key.
      AddExtraEntry(e, *seed);
    }
  }
  field.Seed = std::move(seed);
}

// Expects a value that ReadSeedValue has already resolved. /Type has no special case here, so one
// found in the dictionary is kept as an extra entry.
void CPDFFile::ReadSeedMDP(CPDFParsedObj* value, CPDFSigFieldSeed& seed) {
  CPDFParsedDict* dict = Filled(AsDict(value));
  if (seed.MDP || !dict) return;
  auto mdp = std::make_unique<CPDFSigFieldSeedMDP>();
  mdp->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    if (KeyIs(e, "/P")) mdp->P = AsInt(Target(e, false));
    else AddExtraEntry(e, *mdp);
  }
  seed.MDP = std::move(mdp);
}

// Works like ReadSeedMDP: the value comes resolved, the first non-empty dictionary wins, and the
// part is attached when it is complete.
void CPDFFile::ReadSeedTimeStamp(CPDFParsedObj* value, CPDFSigFieldSeed& seed) {
  CPDFParsedDict* dict = Filled(AsDict(value));
  if (seed.TimeStamp || !dict) return;
  auto stamp = std::make_unique<CPDFSigFieldSeedTimeStamp>();
  stamp->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    if (KeyIs(e, "/Ff")) stamp->Flags = AsInt(Target(e, false));
    else if (KeyIs(e, "/URL")) ReadText(e, stamp->URL);
    else AddExtraEntry(e, *stamp);
  }
  seed.TimeStamp = std::move(stamp);
}

void CPDFFile::ReadSeedCert(CPDFParsedObj* node, CPDFSigFieldSeed& seed) {
  CPDFParsedDict* dict = Filled(AsDict(Target(node, false)));
  if (seed.Cert || !dict) return;
  auto cert = std::make_unique<CPDFSigFieldSeedCert>();
  cert->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    // /Issuer, /OID and /Subject are read byte for byte, since certificates and identifiers are
    // binary data that text decoding could change. /KeyUsage holds readable strings and takes the
    // text path.
    if (KeyIs(e, "/Ff")) cert->Flags = AsInt(Target(e, false));
    else if (KeyIs(e, "/Issuer")) ReadSigStrings(e, cert->Issuer, true);
    else if (KeyIs(e, "/OID")) ReadSigStrings(e, cert->OID, true);
    else if (KeyIs(e, "/Subject")) ReadSigStrings(e, cert->Subject, true);
    else if (KeyIs(e, "/KeyUsage")) ReadSigStrings(e, cert->KeyUsage, false);
    else if (KeyIs(e, "/URL")) ReadText(e, cert->URL);
    else if (KeyIs(e, "/URLType")) ReadNameText(Target(e, false), cert->URLType);
    else AddExtraEntry(e, *cert);
  }
  seed.Cert = std::move(cert);
}

// Reads the signature value even though a signed one is not written again: FinishSigField needs
// its /Contents to tell a signed field from an unsigned one, so this has to run before it.
void CPDFFile::ReadSigDict(CPDFParsedObj* node, CPDFSigField& field) {
  CPDFParsedDict* dict = Filled(AsDict(Target(node, false)));
  if (field.SigDict || !dict) return;
  auto sig = std::make_unique<CPDFSigFieldCert>();
  sig->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/ByteRange")) {
      std::vector<float> range;
      // 2147483520 is the largest float below 2^31. So 1024 stays 1024, 3000000000 becomes
      // INT32_MAX and -3000000000 becomes INT32_MIN. The comparisons are negated so that a NaN,
      // which fails both, ends in the first branch as INT32_MIN instead of reaching the cast.
      ReadFloats(e, range, false);
      // Offsets beyond 32 bits are clamped, never converted out of range.
      for (float v : range)
        sig->ByteRange.push_back(!(v > -2147483648.0f) ? INT32_MIN
                                 : !(v < 2147483520.0f) ? INT32_MAX
                                                        : static_cast<std::int32_t>(v));
    } else if (KeyIs(e, "/Cert")) {
      ReadSigStrings(e, sig->Cert, true);
    } else if (KeyIs(e, "/ContactInfo")) {
      ReadText(value, sig->ContactInfo);
    } else if (KeyIs(e, "/Location")) {
      ReadText(value, sig->Location);
    } else if (KeyIs(e, "/Name")) {
      ReadText(value, sig->Name);
    } else if (KeyIs(e, "/Reason")) {
      ReadText(value, sig->Reason);
    } else if (KeyIs(e, "/Filter")) {
      ReadNameText(value, sig->Filter);
    } else if (KeyIs(e, "/SubFilter")) {
      ReadNameText(value, sig->SubFilter);
    } else if (KeyIs(e, "/Prop_AuthType")) {
      ReadNameText(value, sig->PropAuthType);
    } else if (KeyIs(e, "/Prop_AuthTime")) {
      sig->PropAuthTime = AsInt(value);
    } else if (KeyIs(e, "/R")) {
      sig->Revision = AsInt(value);
    } else if (KeyIs(e, "/V")) {
      sig->Version = AsInt(value);
    } else if (KeyIs(e, "/Contents")) {
      // A value that is no string leaves Contents as it was. With nothing in it, the field later
      // counts as unsigned.
      if (value && value->Type() == potString) {
        auto* bytes = static_cast<CPDFParsedString*>(value);
        if (sig->Contents.SetValue(bytes->Data, bytes->Data ? bytes->Length : 0, DOCDRV::CString::kRawBytes) < 0)
          Raise(ERR_OUT_OF_MEMORY);
      }
    } else if (KeyIs(e, "/Changes")) {
      std::vector<float> changes;
      ReadFloats(e, changes, false);
      // The three numbers belong together. With two or four of them none is stored, and the key is
      // not kept as an extra entry either.
      if (changes.size() == 3)
        for (float v : changes)
          sig->Changes.push_back(!(v > -2147483648.0f) ? INT32_MIN
                                 : !(v < 2147483520.0f) ? INT32_MAX
                                                        : static_cast<std::int32_t>(v));
    } else if (KeyIs(e, "/M")) {
      ReadText(value, sig->SignTime);
    } else {
      AddExtraEntry(e, *sig);
    }
  }
  // A signature belongs to the bytes of the file it was made in; this
  // dictionary is not written again.
  if (!sig->Contents.IsEmpty()) sig->ClearUsed();
  // Attached even when it was just marked unused, because FinishSigField looks at its Contents
  // through the field.
  field.SigDict = std::move(sig);
}

// Must run after the field's keys are read and its kids are linked, as it decides by SigDict and
// walks Kids. A signed field is taken out with everything below it; an unsigned one is offered for
// signing.
void CPDFFile::FinishSigField(CPDFBaseField& field) {
  auto* sig = dynamic_cast<CPDFSigField*>(&field);
  // A widget below a signed parent went with it.
  if (!sig || !sig->IsUsed()) return;
  // A /V dictionary without /Contents counts as unsigned too. With several unsigned fields the one
  // finished last is remembered, since the handle is overwritten.
  if (!sig->SigDict || sig->SigDict->Contents.IsEmpty()) {
    // An unsigned field is the one a later signing fills.
    m_Engine.Form().SigField = sig->Handle;
    return;
  }
  // A rewritten document no longer holds the bytes the signature covers:
  // written again it would only show as broken. The field, with the
  // widgets below it, is left out, and the engine records that it was.
  std::vector<CPDFBaseField*> pending{sig};
  // Walks the tree with a stack instead of recursion. A field with two widgets takes three steps;
  // the step limit ends the walk should Kids lead back to a field above.
  for (std::size_t steps = 0; !pending.empty() && steps < 100000; ++steps) {
    CPDFBaseField* f = pending.back();
    // The entry has to go before the kids are appended, or pop_back would remove a kid instead.
    pending.pop_back();
    f->ClearUsed();
    pending.insert(pending.end(), f->Kids.begin(), f->Kids.end());
  }
  m_Engine.NoteDroppedSignature();
}

// True means the key is dealt with, even when its reader took nothing, as with an empty /Lock. For
// another field type the answer is false, which leaves /V, whose meaning depends on the type, to
// the caller.
bool CPDFFile::ImportSigFieldKey(CPDFParsedObj* e, CPDFBaseField& field) {
  auto* sig = dynamic_cast<CPDFSigField*>(&field);
  if (!sig) return false;
  if (KeyIs(e, "/Lock")) return ReadSigLock(e, *sig), true;
  if (KeyIs(e, "/SV")) return ReadSeedValue(e, *sig), true;
  if (KeyIs(e, "/V")) return ReadSigDict(e, *sig), true;
  return false;
}

// Returns false when there is no filled dictionary and true when the slot holds parameters,
// whether read now or before. A slot already filled is not read again.
bool CPDFFile::ReadBarcodeParams(CPDFParsedObj* node, std::unique_ptr<CPDFPMD>& slot) {
  CPDFParsedDict* dict = Filled(AsDict(Target(node, false)));
  if (!dict) return false;
  if (slot) return true;
  slot = std::make_unique<CPDFPMD>();
  CPDFPMD& pmd = *slot;
  // Ties a key to the member it fills, so a further plain number needs just a row in the table.
  struct TNumberKey {
    const char* Key;
    float CPDFPMD::*Member;
  };
  static const TNumberKey kNumbers[] = {{"/ECC", &CPDFPMD::ECC},
                                        {"/Height", &CPDFPMD::Height},
                                        {"/nCodeWordCol", &CPDFPMD::CodeWordCol},
                                        {"/nCodeWordRow", &CPDFPMD::CodeWordRow},
                                        {"/Version", &CPDFPMD::Version},
                                        {"/Width", &CPDFPMD::Width},
                                        {"/XSymHeight", &CPDFPMD::XSymHeight},
                                        {"/XSymWidth", &CPDFPMD::XSymWidth}};
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    // Tells whether the object will write this key itself. It starts false for each entry, so an
    // unknown key ends among the extra entries.
    bool own = false;
    for (const TNumberKey& k : kNumbers) {
      if (!KeyIs(e, k.Key)) continue;
      // The object always writes its numbers but the code-word counts,
      // which it writes when positive: another count stays as read, a
      // value that is no number gives way to the default.
      const bool count = k.Member == &CPDFPMD::CodeWordCol || k.Member == &CPDFPMD::CodeWordRow;
      // /nCodeWordCol 12 is stored; /nCodeWordCol 0 is kept as an extra entry instead. /ECC with a
      // name as its value counts as the object's own, but the member keeps its default.
      own = !count || (IsNumber(value) && AsNumber(value) > 0);
      if (own && IsNumber(value)) pmd.*k.Member = static_cast<float>(AsNumber(value));
    }
    if (KeyIs(e, "/Caption")) {
      own = ReadText(e, pmd.Caption) && !pmd.Caption.IsEmpty();
    } else if (KeyIs(e, "/Resolution")) {
      // Set whatever the value is: a /Resolution that is no number leaves the default and is not
      // kept beside it, which would write the key twice.
      own = true;
      if (IsNumber(value)) pmd.Resolution = static_cast<std::int32_t>(AsNumber(value));
    } else if (KeyIs(e, "/Symbology")) {
      // Names come with their slash: /PDF417 is stored as PDF417, while a bare slash has nothing
      // behind it and stays as read.
      own = AsName(value) && AsName(value)[1];
      if (own) pmd.Symbology = AsName(value) + 1;
    }
    // What the object cannot write back as it was read stays as read.
    if (!own) AddExtraEntry(e, pmd);
  }
  return true;
}

} // namespace Tarvoni
