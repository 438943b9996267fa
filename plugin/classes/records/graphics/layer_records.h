#pragma once
// Layer records: a layer, its content usage and a node of the layer display
// tree, and their conversions to and from the engine's records.

#include "host/host_types.h"
#include "tarvoni/api/pdf_layer_types.h"

// New host objects; nil for a null record or node.
HostObject MakeHostOCG(const Tarvoni::TPDFOCG* record);
HostObject MakeHostOCGContUsage(const Tarvoni::TPDFOCGContUsage* record);
// A display-tree node owned by a document object, which the node keeps alive.
HostObject MakeHostLayerGroup(void* node, HostObject document);

// The engine record of a content-usage object (size set, all else 0 for nil).
// Its texts are views the object keeps until it is destroyed, so the record
// stays valid as long as the object lives.
Tarvoni::TPDFOCGContUsage OCGContUsageToEngine(HostObject object);
// The engine node of a layer group; null for nil or an object of another class.
void* LayerGroupNode(HostObject object);
