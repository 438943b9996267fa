#pragma once
// The methods of the main document class that render pages into host
// pictures.

void* Wrapper_RenderPagePicture();
void* Wrapper_RenderPagePictureSized();
void* Wrapper_RenderPageToPicture();
// Page comparison with the differences marked as highlights.
void* Wrapper_ShowDifferences();
// Printing through the engine's print target.
void* Wrapper_PrintPDFFile();
