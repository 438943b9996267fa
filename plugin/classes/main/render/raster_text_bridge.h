#pragma once
// The rasterizer's text hook as the event RasterShowText of a document
// object. The hook carries no object: the event goes to the document object
// constructed most recently, whatever document is being rendered.

#include "tarvoni/render/raster_text_hook.h"

// Raises RasterShowText for one drawn text run; runs on the rendering thread.
void RasterShowTextBridge(const Tarvoni::TRasterTextRun& run);

// Every document construction turns the hook on; the bridge turns it off
// when the most recent object has no handler, so that rendering then pays
// for one test per text run until the next object is constructed.
void EnableRasterShowText();
