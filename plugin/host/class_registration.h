#pragma once
// Class registration: the fix-ups the class records get before the host
// sees them, and the conversion to the interface-9 layout.

#include "host/class_definition.h"

// Turns bare constant entries from index start on into declarations
// ("kName = 5", "kName = &h0000000A") and clears their values.
void DeclareClassConstants(OMBRclassDefinition* definition, HostWord start, bool withPrefix,
                           bool forceDecimal);
// Turns the marker bits 0x40000 and 0x80000 into the flags 4 and 8 on hosts
// that know them, and clears the markers everywhere.
void FixMemberFlags(OMBRclassDefinition* definition);
HostWord FixFlagsWord(HostWord flags);
// A new zero-filled interface-9 record (kV9ClassWords words) with shortened
// copies of the entry lists; null when memory runs out.
HostWord* ConvertClassDefinitionToV9(OMBRclassDefinition* definition);
// Rounds the data size up and hands the record to the host in the layout of
// the agreed interface version.
void OMBRRegisterClass(OMBRclassDefinition* definition);
// Fills the fold table, fixes the records and registers all classes.
void RegisterPluginClasses();
