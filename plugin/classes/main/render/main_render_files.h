#pragma once
// The methods of the main document class that render pages into image
// files, on the host thread or on a worker thread.

void* Wrapper_RenderPDFFile();
void* Wrapper_RenderPageToImage();
void* Wrapper_RenderPageToImageMT();
