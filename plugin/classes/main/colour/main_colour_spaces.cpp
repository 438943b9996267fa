// The colour members of TarvoniZVK (this folder): colour spaces and colour
// management (here), colours from host colours, arrays and memory blocks
// (main_colour_arrays), spot colours (main_spot_colors).
//
// Wrappers of the colour-space methods of the main document class:
// ICC-based spaces from files and buffers, calibrated and Lab spaces from
// memory blocks of floats, colour management with profiles in memory, and
// the colour-space records of the document.
#include <cstdint>
#include <new>
#include <vector>

#include "classes/records/colour/colour_profile_records.h"
#include "classes/records/colour/colour_space_records.h"
#include "classes/main/buffer_arguments.h"
#include "classes/main/colour/main_colour_spaces.h"
#include "classes/main/main_frame.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/images/pdf_image.h"

using Tarvoni::IPDF;

namespace {

std::int32_t CreateICCBasedColorSpaceFileMethod(HostObject object, HostFolderItem file) {
  MainCall call(object, "CreateICCBasedColorSpaceFile");
  call.trace.LogFolderItem(file, "file");
  if (!file) {
    call.Finish();
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  FolderItemPath path(file);
  const char* native = path.GetPath();
  return call.ResultInt(Tarvoni::CreateICCBasedColorSpaceA(pdf, native && *native ? native : nullptr));
}

// The path of the folder item goes to the engine as native 8-bit text.
std::int32_t ReplaceICCProfileMethod(HostObject object, std::int32_t handle, HostFolderItem file) {
  MainCall call(object, "ReplaceICCProfileWfile");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogFolderItem(file, "file");
  if (!file) {
    call.Finish();
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  FolderItemPath path(file);
  // An empty path goes to the engine as no path at all.
  const char* native = path.GetPath();
  return call.ResultInt(Tarvoni::ReplaceICCProfileA(pdf, handle, native && *native ? native : nullptr));
}

// A nil profiles object ends colour management. The record points into the
// object's path holders, which stay until its next conversion.
bool InitColorManagementMethod(HostObject object, HostObject profiles, std::int32_t destSpace, std::int32_t flags) {
  MainCall call(object, "InitColorManagement");
  call.trace.LogPointer(profiles, "Profiles");
  call.trace.LogInt64(destSpace, "DestSpace");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TPDFColorProfiles record{};
  const bool converted = profiles && ColorProfilesToEngine(profiles, &record);
  return call.ResultFlag(Tarvoni::InitColorManagement(pdf, converted ? &record : nullptr, destSpace, flags));
}

std::int32_t ICCFromBytes(MainCall& call, IPDF* pdf, const HostLockedData& data) {
  const EngineBytes bytes = KnownBytes(data);
  return call.ResultInt(Tarvoni::CreateICCBasedColorSpaceEx(pdf, bytes.data, bytes.size));
}

std::int32_t CreateICCBasedColorSpaceExMMethod(HostObject object, HostMemoryBlock buffer) {
  MainCall call(object, "CreateICCBasedColorSpaceExM");
  call.trace.LogMemoryBlock(buffer, "buf");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  if (buffer) data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return ICCFromBytes(call, pdf, data);
}

std::int32_t CreateICCBasedColorSpaceExSMethod(HostObject object, HostString buffer) {
  MainCall call(object, "CreateICCBasedColorSpaceExS");
  call.trace.LogString(buffer, "buf");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  data.LockString(buffer);
  return ICCFromBytes(call, pdf, data);
}

// A block of at least count floats, or null (a nil or shorter block gives
// null: the engine never reads beyond the block). An unknown size (-1) is
// the host's unbounded block, taken as it is.
const float* Floats(HostLockedData& data, HostMemoryBlock block, std::int64_t count) {
  if (!block) return nullptr;
  const std::int64_t size = MemoryBlockSize(block);
  if (size >= 0 && size < count * static_cast<std::int64_t>(sizeof(float))) return nullptr;
  data.LockMemoryBlock(block, 0, size);
  return reinterpret_cast<const float*>(data.data);
}

std::int32_t CreateCIEColorSpaceMethod(HostObject object, std::int32_t base, HostMemoryBlock whitePoint,
                                       HostMemoryBlock blackPoint, HostMemoryBlock gamma, HostMemoryBlock matrix) {
  MainCall call(object, "CreateCIEColorSpace");
  call.trace.LogInt64(base, "Base");
  call.trace.LogMemoryBlock(whitePoint, "WhitePoint");
  call.trace.LogMemoryBlock(blackPoint, "BlackPoint");
  call.trace.LogMemoryBlock(gamma, "Gamma");
  call.trace.LogMemoryBlock(matrix, "Matrix");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Gamma holds one value for CalGray, three for CalRGB and the four range
  // values for Lab.
  const std::int64_t gammaCount = base == 3 ? 1 : base == 5 ? 4 : 3;
  HostLockedData w, b, g, m;
  return call.ResultInt(Tarvoni::CreateCIEColorSpace(pdf, base, Floats(w, whitePoint, 3), Floats(b, blackPoint, 3),
                                                     Floats(g, gamma, gammaCount), Floats(m, matrix, 9)));
}

// The table holds NumColors colours of the base space's component count; a
// block too short for that is refused rather than read beyond its end.
std::int32_t CreateIndexedColorSpaceMethod(HostObject object, std::int32_t base, std::int32_t handle,
                                           HostMemoryBlock table, std::int32_t numColors) {
  MainCall call(object, "CreateIndexedColorSpace");
  call.trace.LogInt64(base, "Base");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogMemoryBlock(table, "ColorTable");
  call.trace.LogInt64(numColors, "NumColors");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  std::int64_t components = base == 0 ? 3 : base == 1 ? 4 : base == 2 ? 1 : 0;
  if (components == 0) {
    Tarvoni::TPDFColorSpaceObj record{};
    if (Tarvoni::GetColorSpaceObj(pdf, handle, &record)) components = record.NumInComponents;
  }
  HostLockedData data;
  if (table) {
    const std::int64_t size = MemoryBlockSize(table);
    // An unknown size (-1) is the host's unbounded block, taken as it is.
    if (size >= 0 && components > 0 && numColors > 0 && size < components * numColors)
      return call.ResultInt(Tarvoni::CreateIndexedColorSpace(pdf, base, handle, nullptr, 0));
    data.LockMemoryBlock(table, 0, size);
  }
  return call.ResultInt(Tarvoni::CreateIndexedColorSpace(pdf, base, handle, static_cast<const std::uint8_t*>(data.data),
                                                        static_cast<std::uint32_t>(numColors)));
}

bool InitColorManagementExMethod(HostObject object, HostObject profiles, std::int32_t destSpace, std::int32_t flags) {
  MainCall call(object, "InitColorManagementEx");
  call.trace.LogPointer(profiles, "Profiles");
  call.trace.LogInt64(destSpace, "DestSpace");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The record points into the object's string holders, which keep the
  // strings locked until its next conversion.
  Tarvoni::TPDFColorProfilesEx record{};
  const bool converted = ColorProfilesExToEngine(profiles, &record);
  return call.ResultInt(Tarvoni::InitColorManagementEx(pdf, converted ? &record : nullptr, destSpace, flags)) != 0;
}

std::int32_t GetColorSpaceCountMethod(HostObject object) {
  MainCall call(object, "GetColorSpaceCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetColorSpaceCount(pdf));
}

std::int32_t GetColorSpaceMethod(HostObject object) {
  MainCall call(object, "GetColorSpace");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetColorSpace(pdf));
}

HostObject GetColorSpaceObjMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetColorSpaceObj");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFColorSpaceObj record{};
  if (!Tarvoni::GetColorSpaceObj(pdf, index, &record)) return call.ResultObject(nullptr);
  return call.ResultObject(MakeHostColorSpace(&record, index));
}

// Indexes the engine cannot describe are left out.
HostArray GetDocumentColorSpacesMethod(HostObject object) {
  MainCall call(object, "GetDocumentColorSpaces");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  HostArray spaces = NewHostObjectArray(-1);
  const std::int32_t count = Tarvoni::GetColorSpaceCount(pdf);
  Tarvoni::TPDFColorSpaceObj record{};
  for (std::int32_t i = 0; i < count && spaces; ++i) {
    if (!Tarvoni::GetColorSpaceObj(pdf, i, &record)) continue;
    HostObject space = MakeHostColorSpace(&record, i);
    if (!space) continue;
    HostObjectArray::Append(spaces, space);
    host::OMBRUnlockObject(space);
  }
  call.trace.LogObjectArray(spaces, "Result");
  call.Finish();
  return spaces;
}

// The colour spaces of the document and which of them the open page uses.
struct ColorSpaceScan {
  std::vector<Tarvoni::TPDFColorSpaceObj> records;
  std::vector<std::uint8_t> marks;

  // Marks the spaces with this handle, then the alternates behind them; a
  // chain is followed once, so a space naming itself ends it.
  void MarkUsed(const void* handle) {
    while (handle) {
      const void* next = nullptr;
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].Handle != handle || marks[i]) continue;
        marks[i] = 1;
        if (!next) next = records[i].Alternate;
      }
      handle = next;
    }
  }
};

Tarvoni::TParseInterfaceOps ColorSpaceScanCallbacks() {
  using Tarvoni::TParseObj;
  Tarvoni::TParseInterfaceOps ops{};
  ops.ApplyPattern = [](const void*, TParseObj, std::int32_t, TParseObj) -> std::int32_t { return 0; };
  ops.BeginPattern = [](const void*, std::int32_t, std::int32_t, std::int32_t, const double*, const double*,
                        const double*, const double*) -> std::int32_t { return 0; };
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) -> std::int32_t {
    return 0;
  };
  ops.EndPattern = [](const void*) {};
  ops.EndTemplate = [](const void*) {};
  ops.SetFillColor = [](const void* d, TParseObj, const double*, std::int32_t, std::int32_t, TParseObj space) {
    static_cast<ColorSpaceScan*>(const_cast<void*>(d))->MarkUsed(space);
  };
  ops.SetStrokeColor = ops.SetFillColor;
  ops.InsertImage = [](const void* d, Tarvoni::TPDFImage* image) -> std::int32_t {
    if (image) static_cast<ColorSpaceScan*>(const_cast<void*>(d))->MarkUsed(image->ColorSpaceObj);
    return 0;
  };
  ops.BeginLayer = [](const void*, TParseObj, std::int32_t) -> std::int32_t { return 0; };
  ops.EndLayer = [](const void*, TParseObj, std::int32_t) {};
  return ops;
}

HostArray GetPageColorSpacesMethod(HostObject object) {
  MainCall call(object, "GetPageColorSpaces");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  HostArray spaces = NewHostObjectArray(-1);
  const std::int32_t count = Tarvoni::GetColorSpaceCount(pdf);
  if (count > 0 && spaces) {
    ColorSpaceScan scan;
    bool allocated = true;
    try {
      scan.records.assign(static_cast<std::size_t>(count), Tarvoni::TPDFColorSpaceObj{});
      scan.marks.assign(static_cast<std::size_t>(count), 0);
    } catch (const std::bad_alloc&) {
      RaiseHostException("OutOfMemoryException", "Failed to allocate memory for colorspaces.");
      allocated = false;
    }
    if (allocated) {
      for (std::int32_t i = 0; i < count; ++i) Tarvoni::GetColorSpaceObj(pdf, i, &scan.records[std::size_t(i)]);
      static const Tarvoni::TParseInterfaceOps ops = ColorSpaceScanCallbacks();
      // Images are reported by their properties only.
      Tarvoni::ParseContent(pdf, &scan, &ops, 128);
      for (std::int32_t i = 0; i < count; ++i) {
        if (!scan.marks[std::size_t(i)]) continue;
        HostObject space = MakeHostColorSpace(&scan.records[std::size_t(i)], i);
        if (!space) continue;
        HostObjectArray::Append(spaces, space);
        host::OMBRUnlockObject(space);
      }
    }
  }
  call.trace.LogObjectArray(spaces, "Result");
  call.Finish();
  return spaces;
}

}  // namespace

#define TARVONI_MAIN_DEFINE_COLOUR_SPACE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_COLOUR_SPACES(TARVONI_MAIN_DEFINE_COLOUR_SPACE_WRAPPER)
#undef TARVONI_MAIN_DEFINE_COLOUR_SPACE_WRAPPER
