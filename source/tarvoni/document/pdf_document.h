#pragma once

// The object model of a document being built and its file syntax: objects,
// extra keys, cross-reference, catalog, page tree, pages and templates,
// resources, document information, output intents, halftones, separation
// info, extended graphics states, font encodings, and the object writer
// interface the objects write themselves through. It needs neither the
// engine object nor the content writer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_list.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/security/pdf_encrypt.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output_intent.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/document/pdf_xref.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/navigation/labels/pdf_page_label.h"
#include "tarvoni/navigation/structure/pdf_article_thread.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDFImageList;
// Frees the image list (defined with the image objects).
struct CPDFImageListDeleter {
  void operator()(CPDFImageList* list) const noexcept;
};

// Engine flag: write a classic cross-reference table even where a
// cross-reference stream could be used.
constexpr std::uint32_t gfNoObjCompression = 512;

// Compression levels (host constants cl*).
enum TCompressionLevel : std::int32_t { clNone = 0, clDefault = 1, clFastest = 2, clMax = 3 };

// The document being built by an engine object: its objects and the state
// the file writer reads. Everything here lives until the document is freed.
class CPDFDocument {
 public:
  CPDFDocument() {
    Catalog.SetOptionalContent(&OptionalContent);
    Catalog.SetNavigation(&Navigation);
  }
  CPDFDocument(const CPDFDocument&) = delete;
  CPDFDocument& operator=(const CPDFDocument&) = delete;
  ~CPDFDocument();

  // Settings.
  std::int32_t Version = pvPDF_1_4;
  std::int32_t CompressionLevel = clDefault;
  std::uint32_t EngineFlags = 0;
  bool TrappedSet = false;
  bool Trapped = false;
  std::string DocID;          // 32 upper-case hexadecimal digits
  std::string FileComments;   // "%text\r\n" per comment

  DOCDRV::CEncrypt Encryption;  // strings and streams of the file go through it
  std::int32_t EncryptObjNum = 0;  // the /Encrypt dictionary while one is written
  // The error of the last encryption set-up when it failed, else 0: the
  // document is then not written until a set-up succeeds, never plain.
  std::int32_t EncryptionSetupError = 0;

  // Objects.
  // Fonts of imported files that pages name, and the font imports that own
  // them with their descriptors, encodings and CMaps. Declared before the
  // objects that name them, so that they are freed after those.
  std::vector<std::shared_ptr<void>> FontImporters;
  std::vector<DRV_FONT::IFont*> ImportedFonts;
  CPDFKeyStore Keys;  // extra entries of the objects
  CPDFCatalog Catalog;
  CPDFDocInfo DocInfo;
  DOCDRV::CTArrayE<CPDFPage> Pages{64};
  DOCDRV::CTArrayE<CPDFPage> PageTemplates{4};  // named in the /Templates name tree, not in the page tree
  DOCDRV::CTArrayE<CPDFTemplate> Templates{16};
  DOCDRV::CTArrayE<CPDFExtGState> ExtGStates{16};
  DOCDRV::CTArrayE<CPDFPattern> Patterns{16};
  DOCDRV::CTArrayE<DOCDRV::CBaseResource> Shadings{16};  // shading objects, by handle
  DOCDRV::CTArrayE<CPDFOutputIntent> OutputIntents{1};
  DOCDRV::CTArrayE<DOCDRV::CStreamObj> Streams{64};
  DOCDRV::CTArrayE<DOCDRV::CBaseObject> Objects{16};  // other objects the document owns
  DOCDRV::CStreamObj* XMPStream = nullptr;            // one of Streams
  // Font encodings: the standard fonts' shared encoding and imported ones.
  DOCDRV::CTList<CPDFEncoding> Encodings;
  std::unique_ptr<CPDFImageList, CPDFImageListDeleter> ImageList;  // image objects, by handle
  CPDFOCProperties OptionalContent;  // layers, written with the catalog
  std::unique_ptr<CPDFPageLabelList> PageLabels;  // /PageLabels, made by the first label
  std::unique_ptr<CPDFThreads> Threads;           // /Threads, made by the first thread
  CPDFThread* CurrentThread = nullptr;            // the thread AddArticle adds to
  std::unique_ptr<CPDFStructTreeRoot> StructTree;  // /StructTreeRoot of tagged output
  bool TaggingDisabled = false;                   // the structure tree was dropped
  CPDFNavigation Navigation;  // actions, destinations, outline, name trees
  std::unique_ptr<CPDFCollection> Collection;  // /Collection, made by the first collection operation
  // Every annotation; the index is the handle. Deleted ones stay, out of use.
  std::vector<std::unique_ptr<CPDFBaseAnnot>> Annots;
  // The interactive form, made by the first field; it owns every field.
  std::unique_ptr<CPDFAcroForm> Form;

  // Write-out state.
  bool HeaderWritten = false;
  std::int32_t NextObjNum = 1;
  std::int32_t PagesFlushed = 0;
  std::int32_t TreeUpperFirst = 0; // first number of the nodes above the leaves
  std::int32_t TreeRoot = 0;       // number of the page-tree root
  std::unique_ptr<CPDFXRef> XRef;
  char Scratch[512] = {};
};

} // namespace Tarvoni
