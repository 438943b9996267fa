// The /Encrypt dictionary of an input file: its values, crypt filters and
// password checks, and the crypt filter each stream's data is read with.
#include <cstring>

#include "tarvoni/reader/pdf_file_parser.h"

namespace Tarvoni {

namespace {

using DOCDRV::CEncrypt;
using DOCDRV::TCryptFilter;

// Copies a string value, cut to the field's size; an empty one leaves it.
std::uint32_t CopyValue(const CPDFParsedString* s, std::uint8_t* field, std::uint32_t size) {
  // A missing or empty string returns 0 and leaves the field as it was, so the minimum length
  // checks in ReadEncryptDict treat it like a value that is too short.
  if (s == nullptr || s->Data == nullptr || s->Length == 0) return 0;
  const std::uint32_t n = s->Length < size ? s->Length : size;
  std::memcpy(field, s->Data, n);
  // The result is the uncut source length, not the number of bytes copied: a 127-byte /O fills its
  // 48-byte field and returns 127. Callers compare it only with minimum lengths.
  return s->Length;
}

// Null and non-name nodes simply compare unequal, so callers can pass lookup results unchecked.
// The text must include the leading slash.
bool NameEquals(CPDFParsedObj* node, const char* text) {
  return node != nullptr && node->Type() == potName && std::strcmp(static_cast<CPDFParsedName*>(node)->Text, text) == 0;
}

} // namespace

// Fills m_CryptFilters, which FindCryptFilter searches, and returns 0 or a negative error. The
// list is cleared first, so no filters from an earlier call remain. Without a usable dictionary it
// stays empty, and every name looked up later resolves to no decryption.
std::int32_t CPDFFileParser::ReadCryptFilters(CPDFParsedObj* node) {
  m_CryptFilters.clear();
  CPDFParsedDict* cf = GetDictObject(node, false);
  if (cf == nullptr) return 0;
  // The index in this table is stored as the filter's Method, so the order must match the method
  // numbers of CEncrypt: /AESV2 gives 2, for example.
  static const char* const kMethods[] = {"/None", "/V2", "/AESV2", "/AESV3"};
  for (CPDFParsedObj* e = cf->First; e != nullptr; e = e->Next) {
    if (e->Key == nullptr) continue;
    CPDFParsedDict* d = GetDictObject(e, false);
    if (d == nullptr || d->First == nullptr) continue;
    // A filter without /CFM decrypts nothing: the method defaults to
    // /None, and the data of such files are stored in clear.
    TCryptFilter filter{0, CEncrypt::kMethodNone, 0};
    // The event that asks for the password (/DocOpen 0, /EFOpen 1) travels
    // with the filter.
    if (CPDFParsedObj* event = FindKey(d->First, "/AuthEvent", 10)) {
      if (NameEquals(Target(event, false), "/EFOpen")) filter.Reserved = 1;
    }
    if (CPDFParsedObj* cfm = FindKey(d->First, "/CFM", 4)) {
      CPDFParsedObj* name = GetName(cfm, true);
      // Starting at -1 keeps an unmatched name apart from a match at index 0. Both are refused
      // below unless the name is /Identity, which matches nothing in the table and is then set to
      // 0.
      filter.Method = -1;
      for (int m = 0; m < 4; ++m)
        if (NameEquals(name, kMethods[m])) filter.Method = m;
      // /None names no method the standard handler knows for decryption.
      if (filter.Method <= 0 && !NameEquals(name, "/Identity")) {
        Log(__LINE__, "Unknown crypt filter method!", -1, -1);
        return ERR_UNSUPPORTED_ENCRYPTION;
      }
      if (filter.Method < 0) filter.Method = 0;
    }
    std::int32_t length = 0;
    if (GetIntKey(d->First, "/Length", 7, length)) {
      // Crypt filter lengths are given in bytes or, by some writers, in bits.
      if (length > 32) length /= 8;
      if (length < 0 || length > 32) {
        Log(__LINE__, "Invalid crypt filter key length!", -1, -1);
        return ERR_UNSUPPORTED_ENCRYPTION;
      }
      filter.KeyLength = length;
    }
    // Only filters that really decrypt get a default key length. A clear one keeps 0, which
    // ReadEncryptDict takes as "no length given" when it falls back to the stream filter's length.
    if (filter.KeyLength == 0 && filter.Method != CEncrypt::kMethodNone)
      filter.KeyLength = filter.Method == CEncrypt::kMethodAES256 ? 32 : 16;
    m_CryptFilters.emplace_back(std::string(e->Key, e->KeyLength()), filter);
  }
  return 0;
}

void CPDFFileParser::FindCryptFilter(CPDFParsedObj* name, TCryptFilter& slot) {
  CPDFParsedObj* n = name != nullptr ? Target(name, false) : nullptr;
  if (n == nullptr || n->Type() != potName) {
    slot.Method = 0;
    return;
  }
  const char* text = static_cast<CPDFParsedName*>(n)->Text;
  // The first match wins, so if two filters share a name, the later one has no effect. The whole
  // entry is copied, including key length and event; the failure paths reset only the method.
  for (const auto& f : m_CryptFilters)
    if (f.first == text) {
      slot = f.second;
      return;
    }
  // /Identity and unknown names decrypt nothing.
  slot.Method = 0;
}

// Collects the values in one pass, normalises and checks them, then tries the passwords. A return
// of 0 means the document can be read, either by decrypting or because its strings and streams are
// in clear; a negative value is the error for the caller.
std::int32_t CPDFFileParser::ReadEncryptDict(CPDFParsedDict* dict, bool ownerPassword, const char* password) {
  const std::uint8_t* id = nullptr;
  std::int32_t idLength = 0;
  if (m_FileID[0] != nullptr && m_FileID[0]->Data != nullptr) {
    id = m_FileID[0]->Data;
    idLength = static_cast<std::int32_t>(m_FileID[0]->Length);
  } else {
    Log(__LINE__, "File is encrypted but contains no valid ID!", -1, -1);
  }
  DOCDRV::TEncryptDictValues v;
  // The filter names are only remembered during the loop, because /StmF may come before /CF in the
  // dictionary and m_CryptFilters would still be empty.
  CPDFParsedObj* stmF = nullptr;
  CPDFParsedObj* strF = nullptr;
  CPDFParsedObj* effF = nullptr;
  bool haveLength = false;
  std::uint32_t oeLength = 0, ueLength = 0, permsLength = 0;
  for (CPDFParsedObj* e = dict->First; e != nullptr; e = e->Next) {
    const char* k = e->Key;
    if (k == nullptr) continue;
    if (std::strcmp(k, "/Filter") == 0) {
      CPDFParsedObj* name = GetName(e, false);
      if (!NameEquals(name, "/Standard")) {
        // Certificate (public-key) handlers need a private key we never have.
        Log(__LINE__, "Only the standard password security handler is supported!", -1, -1);
        return ERR_UNSUPPORTED_ENCRYPTION;
      }
    } else if (std::strcmp(k, "/CF") == 0) {
      const std::int32_t r = ReadCryptFilters(e);
      if (r < 0) return r;
    } else if (std::strcmp(k, "/StmF") == 0) {
      stmF = GetName(e, false);
    } else if (std::strcmp(k, "/StrF") == 0) {
      strF = GetName(e, false);
    } else if (std::strcmp(k, "/EFF") == 0) {
      effF = GetName(e, false);
    } else if (std::strcmp(k, "/EncryptMetadata") == 0) {
      // The sense is inverted here: /EncryptMetadata false sets MetadataPlain to true.
      v.MetadataPlain = !GetBool(e);
    } else if (std::strcmp(k, "/Length") == 0) {
      v.KeyLength = GetIntValue(e, true);
      haveLength = true;
    } else if (std::strcmp(k, "/P") == 0) {
      v.P = GetIntValue(e, true);
    } else if (std::strcmp(k, "/R") == 0) {
      v.R = GetIntValue(e, true);
    } else if (std::strcmp(k, "/V") == 0) {
      v.V = GetIntValue(e, true);
    } else if (std::strcmp(k, "/O") == 0) {
      v.OLength = CopyValue(GetString(e, true), v.O, 48);
    } else if (std::strcmp(k, "/U") == 0) {
      v.ULength = CopyValue(GetString(e, true), v.U, 48);
    } else if (std::strcmp(k, "/OE") == 0) {
      oeLength = CopyValue(GetString(e, true), v.OE, 32);
    } else if (std::strcmp(k, "/UE") == 0) {
      ueLength = CopyValue(GetString(e, true), v.UE, 32);
    } else if (std::strcmp(k, "/Perms") == 0) {
      permsLength = CopyValue(GetString(e, true), v.Perms, 16);
    }
  }
  if (stmF != nullptr) FindCryptFilter(stmF, v.StreamFilter);
  if (strF != nullptr) FindCryptFilter(strF, v.StringFilter);
  // The fallback copies the resolved stream filter, so this must come after the /StmF lookup.
  if (effF != nullptr)
    FindCryptFilter(effF, v.EmbeddedFilter);
  else
    v.EmbeddedFilter = v.StreamFilter;
  // A missing or zero /Length takes the stream filter's key length, or 5 bytes if that is 0 too.
  // The next line turns bits into bytes, so 128 becomes 16 while 5 stays 5. Version 5 overrides
  // both with 32.
  if (!haveLength || v.KeyLength == 0) v.KeyLength = v.StreamFilter.KeyLength != 0 ? v.StreamFilter.KeyLength : 5;
  if (v.KeyLength > 32) v.KeyLength /= 8;
  if (v.V == 5) v.KeyLength = 32;

  const bool revision56 = v.V == 5 && v.R > 4;
  const char* fault = nullptr;
  // The chain stops at the first fault, and only that one is logged. The key length is tested in
  // bytes, so it relies on the conversion above.
  if (v.V != 1 && v.V != 2 && v.V != 4 && v.V != 5)
    fault = "Unsupported encryption version /V!";
  else if (v.R < 2 || v.R > 6)
    fault = "Unsupported encryption revision /R!";
  else if (v.KeyLength < 5 || v.KeyLength > 32)
    fault = "Invalid encryption key length!";
  else if (v.OLength < (revision56 ? 48u : 32u) || v.ULength < (revision56 ? 48u : 32u))
    fault = "Encryption dictionary: /O or /U too short!";
  else if (revision56 && (oeLength < 32 || ueLength < 32 || permsLength < 16))
    fault = "Encryption dictionary: /OE, /UE or /Perms missing or too short!";
  if (fault != nullptr) {
    Log(__LINE__, fault, -1, -1);
    return ERR_UNSUPPORTED_ENCRYPTION;
  }

  // The order matters: the dictionary values are loaded first, then decryption is initialised, and
  // only then can Authenticate test passwords against them.
  m_Security.LoadDictionary(v);
  const std::int32_t r = m_Security.InitDecryption();
  if (r < 0) return r;

  const std::uint32_t length = password != nullptr ? static_cast<std::uint32_t>(std::strlen(password)) : 0;
  const std::int32_t given = ownerPassword ? CEncrypt::kOwnerPassword : CEncrypt::kUserPassword;
  const std::int32_t other = ownerPassword ? CEncrypt::kUserPassword : CEncrypt::kOwnerPassword;
  auto attempt = [&](std::int32_t kind, const char* pw, std::uint32_t n, bool fallback, bool noMapping) {
    return m_Security.Authenticate(id, idLength, kind, pw, n, m_PasswordUTF8, fallback, noMapping);
  };
  bool ok = false;
  // In exact mode only the given password in its given role counts. Otherwise the attempts stop at
  // the first success, so if the empty user password opens the file, the given one is never tested
  // and a wrong one goes unreported.
  if (m_ExactPassword) {
    ok = attempt(given, password, length, false, false) || attempt(given, password, length, false, true);
  } else {
    // The empty user password opens most encrypted files; then the given
    // password as either kind, so that an owner password given as the open
    // password (or the reverse) still opens the file.
    ok = attempt(CEncrypt::kUserPassword, "", 0, false, false) ||
         attempt(CEncrypt::kOwnerPassword, "", 0, true, false) ||
         (length > 0 && (attempt(given, password, length, false, false) ||
                         attempt(given, password, length, false, true) ||
                         attempt(other, password, length, false, false) ||
                         attempt(other, password, length, false, true)));
  }
  if (ok) {
    m_Decrypting = true;
    return 0;
  }
  if (m_Security.StreamFilter().Method == 0 && m_Security.StringFilter().Method == 0) {
    // Neither strings nor streams are encrypted (at most embedded files
    // are): the document itself is readable without the password.
    m_Flags |= FLAG_NO_DECRYPT;
    // m_Security is deliberately not reset on this path: GetEncryptionFlags still reads the
    // permissions and filters from it once FLAG_NO_DECRYPT is set.
    return 0;
  }
  m_Security.Reset();
  // With no password the caller learns that one is needed; otherwise the error follows the role
  // the caller gave, even though the other role may have been tried as well.
  if (length == 0) return ERR_NEED_PASSWORD;
  return ownerPassword ? ERR_BAD_OWNER_PASSWORD : ERR_BAD_OPEN_PASSWORD;
}

// Picks the filter in order of precedence: cross-reference streams and plain metadata first, then
// an explicit /Crypt filter, and last the document's default for embedded files or other streams.
DOCDRV::TCryptFilter CPDFFileParser::StreamCryptFilter(CPDFParsedDict* stream) {
  const TCryptFilter none;
  CPDFParsedObj* type = FindKey(stream->First, "/Type", 5);
  CPDFParsedObj* t = type != nullptr ? Target(type, false) : nullptr;
  if (NameEquals(t, "/XRef")) return none;  // cross-reference streams are never encrypted
  if (NameEquals(t, "/Metadata") && m_Security.MetadataPlain()) return none;
  const TCryptFilter& slot = NameEquals(t, "/EmbeddedFile") ? m_Security.EmbeddedFilter() : m_Security.StreamFilter();

  CPDFParsedObj* filter = FindKey(stream->First, "/Filter", 7);
  CPDFParsedObj* f = filter != nullptr ? Target(filter, false) : nullptr;
  CPDFParsedObj* parms = FindKey(stream->First, "/DecodeParms", 12);
  CPDFParsedObj* p = parms != nullptr ? Target(parms, false) : nullptr;
  // Only the first array entry is examined, and /DecodeParms is paired with it by position. For
  // /Filter [/Crypt /FlateDecode], the first element of a /DecodeParms array supplies the /Name.
  // An empty filter array leaves f null and so selects the default slot.
  if (f != nullptr && f->Type() == potArray) {
    f = static_cast<CPDFParsedArray*>(f)->First;
    if (f != nullptr) f = Target(f, false);
    if (p != nullptr && p->Type() == potArray) {
      p = static_cast<CPDFParsedArray*>(p)->First;
      if (p != nullptr) p = Target(p, false);
    }
  }
  if (!NameEquals(f, "/Crypt")) return slot;
  // An explicit crypt filter: the one named by /Name, else Identity.
  TCryptFilter chosen;
  CPDFParsedDict* d = p != nullptr && p->Type() == potDictionary ? static_cast<CPDFParsedDict*>(p) : nullptr;
  if (d != nullptr)
    if (CPDFParsedObj* name = FindKey(d->First, "/Name", 5)) FindCryptFilter(name, chosen);
  return chosen;
}

void CPDFFileParser::DecryptStreamData(const TObjIdent& ident, CPDFParsedDict* stream,
                                       std::vector<std::uint8_t>& data) {
  // The object holding the encryption dictionary is skipped because its values are needed to
  // derive the key and are not themselves encrypted.
  if (!m_Decrypting || data.empty() || ident.ObjNum == m_EncryptObjNum) return;
  const TCryptFilter filter = StreamCryptFilter(stream);
  if (filter.Method == 0) return;
  // The length is taken before the extra byte is added, so that byte is not passed as data: 48
  // bytes of input sit in a 49-byte buffer with length 48.
  std::uint32_t length = static_cast<std::uint32_t>(data.size());
  // Room for the zero the AES unpadding writes after the plain bytes.
  data.push_back(0);
  m_Security.DecryptBuffer(filter, data.data(), length, static_cast<std::int32_t>(ident.ObjNum),
                           static_cast<std::int32_t>(ident.Gen));
  // Cuts the vector back to length, which drops the extra byte again.
  data.resize(length);
}

std::uint32_t CPDFFileParser::GetEncryptionFlags() const {
  if (!m_Decrypting && (m_Flags & FLAG_NO_DECRYPT) == 0) return 0;
  // The permission bits of /P grant when set; the host's flags deny when set.
  constexpr std::uint32_t kPermissionBits = 0x1F3C;
  // Inverting /P turns missing grants into denials. With /P -4 the inverted value is 3 and the
  // mask leaves 0, so nothing is denied; with /P -44 it is 0x2B and 0x28 remains.
  std::uint32_t flags = ~static_cast<std::uint32_t>(m_Security.Permissions()) & kPermissionBits;
  const bool plainDocument = m_Security.StreamFilter().Method == CEncrypt::kMethodNone &&
                             m_Security.StringFilter().Method == CEncrypt::kMethodNone;
  if (m_Security.EmbeddedFilesOnly() || plainDocument)
    flags |= CEncrypt::rsExlMetadata | CEncrypt::rsEmbFilesOnly;
  else if (m_Security.MetadataPlain())
    flags |= CEncrypt::rsExlMetadata;
  return flags;
}

} // namespace Tarvoni
