#pragma once
// Converters from the engine's font, CMap and system-font records to their
// host record objects.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_font_records.h"

// A new TarvoniCMapZVK holding a copy of the record; null for a null record,
// a record whose size field is not the engine's record size, or when the
// host makes no object.
HostObject CMapToHost(const Tarvoni::TCMapInfo* record);

// A new TarvoniSysFontZVK from a system-font record; null for a null or
// wrongly sized record or one without family name. position is where the
// enumeration continues (-1: it ends here); owner is the document object
// that enumerates, held by the new object.
HostObject MakeHostSysFont(const Tarvoni::TSysFontInfo* record, std::int32_t position,
                           Tarvoni::IPDF* engine, HostObject owner);

// A new TarvoniGlyphOutlineZVK with one point object per outline point;
// null for a null record or an absurd point count.
HostObject GlyphOutlineToHost(const Tarvoni::TGlyphOutline* record);

// The pieces of text of a text-showing operator: 8-bit text of length bytes,
// or UTF-16 text of length code units; no text for a length of 0.
HostObject MakeHostTextRecordA(const char* text, std::int32_t length, float advance);
HostObject MakeHostTextRecordW(const std::uint16_t* text, std::int32_t length, float advance,
                               float width);

// A new TarvoniFontInfoZVK holding copies of the record's texts, buffers and
// widths; null for a null or wrongly sized record.
HostObject FontInfoRecordToHost(const Tarvoni::TPDFFontInfo* record);
HostObject MakeHostCIDMetric(float width, float x, float y);
// Fills a font-information record for a font handle; 1 on success.
using FontInfoReader = std::int32_t (*)(const void* font, Tarvoni::TPDFFontInfo* record);
// The TarvoniFontInfoZVK of a font handle, read with read; asking twice in a
// row for an unchanged font gives the same object (with a new reference).
// Null for a null handle or when the font cannot be read.
HostObject FontInfoToHost(const void* font, FontInfoReader read);
// Gives back the object kept for the last font; documents call it when they
// are destroyed.
void ForgetFontInfo();

// A new TarvoniFontZVK with copies of the widths, encoding and font file;
// null for a null record.
HostObject FontRecordToHost(const Tarvoni::TPDFFontObj* record);

// The TarvoniFontZVK of an engine font: asking again for the font converted
// last gives the same object (with an added reference) while the engine
// still describes it alike; read fills the engine's record and answers 1.
// Null for a null font or a failed read.
using FontObjReader = std::int32_t (*)(const void* font, Tarvoni::TPDFFontObj* record);
HostObject FontToHost(const void* font, FontObjReader read);
// Gives back the remembered font object; a document object that goes calls it.
void ForgetFont();
