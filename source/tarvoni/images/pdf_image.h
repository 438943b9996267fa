#pragma once

// Image objects of a document: insertion, image records, decoding for
// rendering, recompression and metafile bitmaps. Codecs and pixel buffers
// live in the image library (source/image).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/byte_sink.h"
#include "image/byte_source.h"
#include "image/encoder.h"
#include "image/file_sink.h"
#include "image/image_resource.h"
#include "tarvoni/document/imported_source.h"
#include "tarvoni/document/pdf_associated_files.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"

namespace DOCDRV {
class CStream;
class CRasImage;
struct TDecodeBuffer;
}

namespace DOCDRV {
struct TSpotColor;
}

namespace Tarvoni {

class CPDF;
class IObjectWriter;
class CPDFKeyStore;
class IPDFColorSpace;
class CIndexedColorSpace;
class CPDFImage;
class CPDFTemplate;
struct TMetafileBitmap;

// Graphics-state flags of the document that the image code reads.
constexpr std::uint32_t gfUseImageColorSpace = 8;
constexpr std::uint32_t gfIgnoreICCProfiles = 16;
constexpr std::uint32_t gfBytePassThrough = 64;
constexpr std::uint32_t gfNoBitmapAlpha = 128;
constexpr std::uint32_t gfNoImageDuplCheck = 256;

// Raw-insert flags in the colour-count argument of raw row insertion.
constexpr std::uint32_t rifByteAligned = 0x1000;
constexpr std::uint32_t rifRGBData = 0x2000;
constexpr std::uint32_t rifCMYKData = 0x4000;

// The raw-image record of the program: rows, layout and colour space.
struct TPDFRawImage {
  std::int32_t StructSize;
  const void* Buffer;
  std::uint32_t BufSize;
  std::int32_t BitsPerComponent;
  std::int32_t NumComponents;  // alpha included
  std::int32_t CS;             // 0 DeviceRGB, 1 DeviceCMYK, 2 DeviceGray, else CSHandle
  std::int32_t CSHandle;
  std::int32_t Stride;         // negative: rows stored bottom-up
  bool HasAlpha;
  bool IsBGR;
  bool MinIsWhite;
  std::int32_t Width;
  std::int32_t Height;
};

// The public image record: an image object described, its data decoded
// and converted as the caller's flags ask.
struct TPDFImage {
  const void* Buffer;
  std::uint32_t BufSize;
  std::int32_t Filter;     // filter the data is still encoded with, 0 decoded
  std::int32_t OrgFilter;  // the filter of the data in the object
  const void* JBIG2Globals;
  std::uint32_t JBIG2GlobalsSize;
  std::int32_t BitsPerPixel;
  std::int32_t ColorSpace;  // es* kind
  std::int32_t NumComponents;
  std::int32_t MinIsWhite;
  void* ColorSpaceObj;
  const std::uint8_t* ColorTable;
  std::int32_t ColorCount;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t ScanLineLength;
  std::int32_t InlineImage;
  std::int32_t Interpolate;
  std::int32_t Transparent;
  const std::uint8_t* ColorMask;  // minimum and maximum per component
  void* MaskImage;
  void* SoftMask;
  const float* Decode;
  std::int32_t Intent;
  std::int32_t SMaskInData;
  void* OCG;
  const std::uint8_t* Metadata;
  std::uint32_t MetadataSize;
  void* Image;  // the image object
  float ResolutionX;
  float ResolutionY;
  void* Measure;
  void* PtData;
  std::intptr_t Reserved[16];
};

// Flags of image records.
constexpr std::uint32_t pfNone = 0;
constexpr std::uint32_t pfDecomprAllImages = 2;
constexpr std::uint32_t pfNoJPXDecode = 4;
constexpr std::uint32_t pfDitherImagesToBW = 8;
constexpr std::uint32_t pfConvImagesToGray = 16;
constexpr std::uint32_t pfConvImagesToRGB = 32;
constexpr std::uint32_t pfConvImagesToCMYK = 64;
constexpr std::uint32_t pfImageInfoOnly = 128;

// The image file the engine writes images into: a file or a memory block,
// and the encoder of its format.
struct CImageOutput {
  std::unique_ptr<DOCDRV::CMemorySink> Memory;
  std::unique_ptr<DOCDRV::CFileSink> File;
  std::unique_ptr<DOCDRV::IEncoder> Encoder;  // destroyed first: it may still write
};

// The explicit mask of an image: a stencil image or colour-key ranges.
struct TImageMask {
  CPDFImage* MaskImage = nullptr;     // not owned: an image of the document
  std::vector<std::uint16_t> ColorKey;
};

// An alternate of an imported image (/Alternates): another image of the
// document, whether viewers print it by default and its layer; written as
// a dictionary object of its own.
class CPDFAlternateImage : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 10;
  CPDFAlternateImage() noexcept : CBaseObject(kTypeCode) {}

  CPDFImage* Image = nullptr;                // not owned
  DOCDRV::CBaseResource* OC = nullptr;       // not owned
  std::int32_t DefaultForPrinting = 0x7FFFFFFF;  // 0x7FFFFFFF: not written

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// The settings of the document an image object takes over when it is made.
struct TImageSettings {
  std::int32_t CompressLevel = 1;
  std::int32_t CompressFilter = 1;
  std::int32_t DefBitsPerPixel = 24;
  std::int32_t JPEGQuality = 70;
  std::uint32_t TransparentColor = 0xFFFFFF;
  std::uint32_t GStateFlags = 0;
  bool SaveNewFormat = true;
  bool UseTransparency = false;
};

// An image XObject of a document: the image resource plus the entries of the
// PDF image dictionary, its insertion roads (files, memory, raw rows, masks)
// and its writer.
class CPDFImage : public DOCDRV::CImage, public IImportedSource {
 public:
  // settings null: a mask image made without the document's settings.
  CPDFImage(std::int32_t handle, CPDF& document, DOCDRV::TImageSwap* swap,
            const TImageSettings* settings);
  ~CPDFImage() override;

  std::unique_ptr<TImageMask> Mask;
  CPDFImage* SoftMask = nullptr;  // not owned
  std::vector<float> DecodeArray;
  std::int32_t Intent = 4;
  DOCDRV::CBaseResource* ColorSpace = nullptr;  // not owned; device spaces leave it null
  std::int32_t ICCHandle = -1;
  // Spot channels of a CMYK TIFF file (names and display colours), whose
  // samples follow the four process samples of every pixel.
  struct TSpotChannelsDeleter {
    void operator()(DOCDRV::TSpotColor* head) const noexcept;
  };
  std::unique_ptr<DOCDRV::TSpotColor, TSpotChannelsDeleter> SpotChannels;
  // The caller's XMP packet of the image: a stream object of the document.
  DOCDRV::CStreamObj* Metadata = nullptr;
  // The layer (optional-content group or membership dictionary) the image
  // belongs to, owned by the document; null when it belongs to none.
  DOCDRV::CBaseResource* OC = nullptr;
  CPDFAssociatedFiles AssociatedFiles;  // /AF
  CPDF& Document;

  // --- Entries of images taken over from an input file (imfImported) --------
  // They keep their stored data and filters; the dictionary is written from
  // the fields below, the entries the image has no field for (filters,
  // /Metadata, /OPI ...) from its extra entries.
  std::vector<float> Matte;                 // /Matte
  std::string ID;                           // /ID, bytes
  std::int32_t SMaskInData = 0x7FFFFFFF;    // 0x7FFFFFFF: not written
  std::int32_t StructParent = -1;           // negative: not written
  DOCDRV::CBaseObject* Measure = nullptr;   // not owned
  std::unique_ptr<CPDFPointData> PtData;
  std::vector<std::unique_ptr<CPDFAlternateImage>> Alternates;
  // A device space named in place (/DeviceRGB ...) while ColorSpace is null.
  std::string ColorSpaceName;
  // The dictionary and stored data as the file gave them: the readers of
  // image dictionaries (renderer, content readers, conformance checks) see
  // the image through it, and the writer takes the stored data from it.
  std::unique_ptr<CPDFImportedObject> Source;
  const CPDFImportedObject* ImportedSource() const noexcept override { return Source.get(); }
  // Taken over from an input file with the dictionary it was read with.
  bool IsImported() const noexcept { return (Flags & DOCDRV::imfImported) != 0 && Source; }
  // Sets the size of an image whose samples stay encoded (one component of
  // bitsPerComponent); a depth above 1 clears the image-mask setting.
  void SetSize(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerComponent) noexcept;
  // Takes the filters and the entries a recompression of the stored data
  // changed over from Source.
  void TakeSourceEncoding(CPDFKeyStore& keys);

  // 1 for gray and palette images, 3 RGB, 4 CMYK.
  std::int32_t GetComponentCount() const noexcept;
  // Holds colour-key ranges (/Mask given as an array) to what the samples
  // can hold and drops a list that does not give one range per component,
  // as archive formats demand.
  void CorrectColorKeyRanges();
  void SetMaskOptions(bool saveNewFormat, bool transparent, std::uint32_t color) noexcept;

  // --- Insertion ------------------------------------------------------------
  std::int32_t InsertFromStream(CPDFTemplate* page, DOCDRV::CByteSource& source, std::int32_t index,
                                double width, double height, float resolution, std::int32_t kind,
                                DOCDRV::CBaseResource* colorSpace);
  std::int32_t InsertRaw(CPDFTemplate* page, const std::uint8_t* data, std::uint16_t bitsPerPixel,
                         std::uint32_t colorCountAndFlags, std::int32_t width, std::int32_t height,
                         double scaleWidth, double scaleHeight, float resolution, std::int32_t kind,
                         DOCDRV::CBaseResource* colorSpace);
  std::int32_t InsertRawEx(CPDFTemplate* page, double scaleWidth, double scaleHeight,
                           float resolution, const TPDFRawImage& record,
                           DOCDRV::CBaseResource* colorSpace);
  // Makes a stencil (1 bit) or soft (8 bits) mask of this image from rows.
  // data is taken over when owned.
  std::int32_t AddMaskImage(std::uint8_t* data, std::uint32_t size, std::int32_t stride,
                            bool owned, double scaleWidth, double scaleHeight, float resolution,
                            std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel);
  std::int32_t CreateSoftMask(double width, double height, float resolution,
                              const DOCDRV::TIntRect* crop, bool flip) override;

  // --- Reading back -----------------------------------------------------------
  // Describes the image in the record and decodes its data as flags ask.
  // The engine's own readers (page parsing, measuring, conversion) take this
  // one: the record points into the image's working data, valid until the
  // next such call or FreeWorkingRecord.
  std::int32_t GetImageInfo(TPDFImage& record, std::uint32_t flags);
  // The same for a record handed out to the caller (GetImageObj): its data
  // stays with the image until FreeDecoded or the image's end, whatever is
  // decoded, converted or recompressed meanwhile. Everything the record
  // points into is the record's own (data left encoded, the lookup table,
  // colour key, decode array and metadata are copied), never the image's
  // live members. A record with the same data as one handed out before
  // points into that one's, so asking again keeps nothing twice.
  std::int32_t GetKeptImageInfo(TPDFImage& record, std::uint32_t flags);
  // A record handed out (or the working record of a parsing event) taken
  // over by a keeper that releases it with ReleaseRecord: FreeDecoded no
  // longer frees its data. The working record's data is made the record's
  // own first, and the record repointed. False when the record points into
  // no data of this image (nothing to keep) or memory runs out.
  bool KeepRecord(TPDFImage& record) noexcept;
  // Gives back what KeepRecord took; the data goes with its last user.
  void ReleaseRecord(const TPDFImage& record) noexcept;
  // Frees the data of every record handed out and not kept, and of the
  // working record.
  void FreeDecoded() noexcept;
  // Frees the working record's data only.
  void FreeWorkingRecord() noexcept;
  // The decoded pixel buffer whose rows a record's Buffer points at, or null
  // when the image holds none (data left encoded, or freed).
  DOCDRV::CImageBuffer* DecodedFor(const void* recordBuffer) const noexcept;

  // --- Rendering ----------------------------------------------------------------
  // Describes the image to the renderer's image reader and decodes it (its
  // soft mask or mask image first, through the reader's soft-mask reader)
  // into rows of the output model (0 RGB, 1 CMYK, 2 gray) at about
  // width x height device pixels. option: the packed fill colour of stencil
  // masks; maskMode: this image is read as the mask of another image. False
  // on failure or abort; swap-file failures are thrown.
  bool DecodeForRendering(std::int32_t maskMode, std::int32_t outputModel, std::uint32_t option,
                          std::uint32_t width, std::uint32_t height, DOCDRV::CRasImage& reader);
  // Rewrites the image (or only the palette of a palette image) in the
  // document's target device model (0 RGB, 1 CMYK, 2 gray) for the colour
  // conversion of page content. flags: 2 converts Separation and DeviceN
  // images too, 8 also 1-bit images. resolution in DPI (0: 72) sets the new
  // size of rewritten samples. An image is converted once per pass (see
  // ClearConversionMark). 0 or an engine error code.
  std::int32_t ConvertToDeviceSpace(std::uint32_t flags, std::int32_t intent, float resolution,
                                    std::int32_t targetModel, DOCDRV::CRasImage& reader);
  void ClearConversionMark() noexcept { ClearFlags(kConversionVisited); }
  static constexpr std::uint32_t kConversionVisited = 0x00800000;

  // --- Writing --------------------------------------------------------------
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Writes the object and its masks; throws engine exceptions.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  // --- Recompression ----------------------------------------------------------
  // Decodes a stream whose filter chain the output cannot keep and encodes it
  // again (JPEG for 8-bit RGB/CMYK, else Flate), with its masks. 0 or an error code.
  std::int32_t Recompress();
  // Recompress for images whose chain holds fax data, also where the fax
  // filter is the only one; 0 for all others.
  // Images taken over from input files are stored anew in their source
  // data (the dictionary as read follows); their alternates that hold fax
  // data are recompressed too.
  std::int32_t RecompressCCITT();

  // --- Metafile bitmaps ---------------------------------------------------------
  // Fills this new image from a bitmap of the metafile converter and encodes
  // it; kind is the colour-space kind the pixels are stored in, crop null or
  // the part of the bitmap to keep. 0 or an error code.
  std::int32_t CreateFromMetafileBitmap(const TMetafileBitmap& bitmap, float resolution,
                                        std::int32_t kind, const DOCDRV::TIntRect* crop);

 private:
  std::int32_t CreateMetafileDecoder(DOCDRV::CByteSource& source, const TMetafileBitmap& bitmap);
  std::int32_t ApplyMetafileMonochrome(const TMetafileBitmap& bitmap);
  // fax: data whose one filter is the fax filter is stored anew too, as
  // the caller asked for.
  std::int32_t RecompressAt(int depth, bool fax = false);
  std::int32_t RecompressImported(int depth, bool fax);
  // The mask image, the soft mask and the alternates that hold fax data.
  std::int32_t RecompressMasks(int depth);
  // Whether the stored data passes the fax decoder.
  bool HoldsFaxData() const;
  // The one filter of the data this created image stores, by its
  // compression filter: the df* code, and for fax data a new parameter
  // object as the data was written (K, Columns, BlackIs1, EndOfBlock; the
  // caller owns it), null otherwise. False when memory runs out.
  bool StoredDataFilter(std::uint32_t& filter, DOCDRV::CBaseDecodeParams*& params) const;
  // Decodes the record's Buffer through the chain as flags allow and
  // converts the result; the record then points into data.
  // The data a record points into besides the image's own members: the
  // decoded samples and the lookup table handed out with them.
  struct TRecordData {
    DOCDRV::CImageBuffer Pixels;
    std::vector<std::uint8_t> ColorTable;
    // Copies of what the record would otherwise show of the image itself.
    std::vector<std::uint8_t> Bytes;  // the samples, left encoded
    std::vector<std::uint8_t> Metadata;
    std::vector<float> Decode;
    std::uint8_t ColorMask[8] = {};
    // Hand-outs through GetImageObj no keeper took (freed by FreeDecoded),
    // and the keepers' records (freed by their ReleaseRecord).
    std::uint32_t Loose = 0;
    std::uint32_t Kept = 0;
  };
  std::int32_t FillRecord(TPDFImage& record, std::uint32_t flags, TRecordData& data);
  // Copies into data whatever the record points to outside it (the image's
  // stream, palette, colour key, decode array and metadata) and repoints
  // the record there. 0 or the out-of-memory code.
  std::int32_t OwnRecordBlocks(TPDFImage& record, TRecordData& data) const;
  // Whether p points into one of data's blocks.
  static bool PointsInto(const void* p, const TRecordData& data) noexcept;
  // Whether any of the record's pointers points into data's blocks.
  static bool RecordPointsInto(const TPDFImage& record, const TRecordData& data) noexcept;
  // The record's pointers into `from` moved to the same places in `to`.
  static void RepointRecord(TPDFImage& record, const TRecordData& from, const TRecordData& to) noexcept;
  // The kept data the record points into, or the end of m_HandedOut.
  std::vector<std::unique_ptr<TRecordData>>::iterator FindKept(const TPDFImage& record) noexcept;
  // Whether two records' data hold the same bytes in the same places.
  static bool SameRecordData(const TRecordData& a, const TRecordData& b) noexcept;
  // A pointer into `from`'s blocks moved to the same place in `to`'s; other
  // pointers unchanged.
  static const void* RepointInto(const void* p, const TRecordData& from, const TRecordData& to) noexcept;
  std::int32_t DecodeToRecord(TPDFImage& record, DOCDRV::CFilterList& chain, std::uint32_t flags,
                              TRecordData& data);
  std::unique_ptr<TRecordData> m_WorkingRecord;              // the engine's own readers' last record
  std::vector<std::unique_ptr<TRecordData>> m_HandedOut;     // records of GetImageObj, until FreeDecoded
  std::uint8_t ColorMaskBytes[8] = {};

  std::int32_t LoadJPEG(DOCDRV::CByteSource& source, std::int32_t index, double width,
                        double height, float resolution);
  std::int32_t StoreByKind();
  // The colour space the file brings when the document keeps images in
  // their own spaces (useFileSpace): spot channels, the ICC profile, a Lab
  // space for Lab TIFF data; else the conversion of Lab data the chosen
  // space needs. 0 or an engine error code.
  std::int32_t TakeFileColorSpace(bool useFileSpace);
  // CMYK with spot channels as a DeviceN image over DeviceCMYK (or over the
  // file's ICC space of four components).
  std::int32_t StoreCMYKSpots();
 public:
  // The tint transform of the spot channels' DeviceN space: each of C, M,
  // Y and K is the sum of the colorants' tints times their matrix row.
  static std::string BuildSpotFunction(const std::vector<std::array<double, 4>>& matrix);
 private:
  // Store steps of the spot-colour spaces; the samples are tints.
  std::int32_t StoreSeparation();
  std::int32_t StoreDeviceN();
  std::int32_t StoreTints(std::int32_t storageKind);
  std::int32_t ConvertForStorage(std::int32_t storageKind);
  std::int32_t OwnPixelData();
  std::int32_t StoreInColorSpace();
  std::int32_t ResampleForStorage();
  // 0 when the pixels fit the calibrated, Lab or ICC-based space of n
  // components the image is stored in, kStencilLayout for 1-bit rows with
  // a transparent colour (a stencil mask), else an engine error code.
  static constexpr std::int32_t kStencilLayout = 1;
  std::int32_t LayoutFitsSpace(std::int32_t n) const;
  // Indexes below 8 bits become bytes; 0 or an engine error code.
  std::int32_t UnpackIndexes();
  // A new image of the document, listed after this one, for a mask.
  CPDFImage* NewMaskImage(std::int32_t& error);
  void WriteDictionary(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  // Imported images (pdf_image_imported.cpp).
  std::int32_t AssignImportedNumbers(std::int32_t next, bool mark, bool numberPass);
  void WriteImportedDictionary(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  void WriteImportedObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  std::int32_t GetImportedInfo(TPDFImage& record, std::uint32_t flags, TRecordData& data);
  // ConvertToDeviceSpace of an image taken over from an input file: its
  // samples decoded and converted through its colour space into the target
  // model, stored again with Flate at 8 bits in the device space.
  std::int32_t ConvertImportedToDeviceSpace(std::uint32_t flags, std::int32_t targetModel);
  // The same for an image in an indexed space: its lookup table is
  // converted and its base becomes the target's device space.
  std::int32_t ConvertImportedTable(CIndexedColorSpace& indexed, std::int32_t targetModel);
  // The colour space's kind (es*) and component count; the lookup table of
  // an indexed space over a device space (base kind reported). False when
  // the space cannot be read.
  bool ImportedSpaceLayout(std::int32_t& kind, std::int32_t& components, std::vector<std::uint8_t>* table) const;
  // Points the record at the table, entries in the model of `kind`; a gray
  // table is widened to RGB entries (kind becomes RGB).
  static void HandOutColorTable(TPDFImage& r, std::int32_t& kind, std::vector<std::uint8_t>& table);
  void WriteColorSpace(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
  // The colour space of the document the image is stored in, or null.
  IPDFColorSpace* DocumentColorSpace() const noexcept;
};

// Teaches the filter layer to decode JPEG and JPEG 2000 image data with the
// engine's codecs; the first call does it for the whole process.
void InstallImageFilterDecoders();

// Decodes image data through every filter of its chain (the image codecs
// included). On success the record holds the samples (owned: a block of
// the decoding's own that the caller frees) and, for codec data, the
// codec's bits per pixel; fax data is turned into the samples it stands
// for. 0 or an engine error code; on failure nothing is left to free.
std::int32_t DecodeImageChain(DOCDRV::TDecodeBuffer& record, DOCDRV::CFilterList& chain, bool& owned);

// The image objects of a document, in handle order. Images made for a
// failed insertion are removed again.
class CPDFImageList {
 public:
  CPDFImageList() = default;
  CPDFImageList(const CPDFImageList&) = delete;
  CPDFImageList& operator=(const CPDFImageList&) = delete;
  ~CPDFImageList();

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Items.size()); }
  CPDFImage* At(std::int32_t handle) const noexcept {
    return handle >= 0 && handle < Count() ? m_Items[static_cast<std::size_t>(handle)] : nullptr;
  }
  // Takes the image; false (and the image deleted) when the list cannot grow.
  bool Add(CPDFImage* image) noexcept;
  // Deletes the images from handle count on.
  void TruncateTo(std::int32_t count) noexcept;
  // The image whose duplicate key equals the digest, searched from both ends.
  CPDFImage* FindByDigest(const std::uint8_t* digest) const noexcept;

 private:
  std::vector<CPDFImage*> m_Items;
};


} // namespace Tarvoni
