#pragma once
// The methods of the main document class that render pages into host
// pictures. Page rendering is not part of the engine yet: each raises the
// missing-function exception until it is.

void* Wrapper_RenderPagePicture();
void* Wrapper_RenderPagePictureSized();
void* Wrapper_RenderPageToPicture();
