// Printing a document from the main document class: the engine renders the
// pages and hands them to the platform's print target.
#include <cstdint>

#include "classes/records/geometry_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/render/main_rendering.h"
#include "host/folder_item_path.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

bool PrintPDFFileEntry(HostObject object, HostFolderItem tmpDir, HostString docName, std::int32_t dc,
                       std::int32_t flags, HostObject margin) {
  MainCall call(object, "PrintPDFFile");
  call.trace.LogFolderItem(tmpDir, "TmpDir");
  call.trace.LogString(docName, "DocName");
  call.trace.LogInt64(dc, "DCHandle");
  call.trace.LogInt64(flags, "Flags");
  call.trace.LogPointer(margin, "Margin");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  FolderItemPath path(tmpDir);
  // A nil folder is allowed and becomes a null directory, with no exception raised.
  const char* dir = tmpDir ? path.GetPath() : nullptr;
  HostStringConverter name;
  name.Attach(docName);
  Tarvoni::TRectL rect{};
  if (margin) {
    const EngineIntRect r = HostRectToIntRect(margin);
    rect = Tarvoni::TRectL{r.left, r.top, r.right, r.bottom};
  }
  // The handle is made unsigned before it is widened, so a negative Integer is not sign-extended
  // on 64-bit systems: -1 becomes 4294967295. The rectangle is passed only if the host gave a
  // margin, which keeps "no margin" distinct from a margin of four zeros.
  return call.ResultBool(Tarvoni::PrintPDFFileA(pdf, dir, name.Ansi(), std::uintptr_t(std::uint32_t(dc)), flags,
                                                margin ? &rect : nullptr, nullptr));
}

}  // namespace

// A single method needs no row macro, so its wrapper is written out.
void* Wrapper_PrintPDFFile() { return EntryFunction(&PrintPDFFileEntry); }
