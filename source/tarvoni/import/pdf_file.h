#pragma once

// The importer: a PDF reader bound to the engine document that receives
// what it reads. It finds pages with their inherited attributes, records
// the engine object made for every indirect object of the input (so that
// shared and cyclic references end in one object), copies values it has
// no class for as they are, and imports pages with their resources and
// content streams.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_codepage.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace DOCDRV {
class CByteStore;
class CString;
}
namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDF;
class CImportedFileStore;
class CPDFActionList;
class CPDFArticle;
class CPDFBaseAnnot;
class CPDFBookmark;
class CPDFAssociatedFiles;
class CPDFStructElem;
class CPDFStructTreeRoot;
struct TStructNames;
class CPDFBaseField;
class CPDFSigField;
class CPDFSigFieldSeed;
class CPDFCoordSystem;
class CPDFLinkAnnot;
class CPDFMarkupAnnot;
class CPDF3DAnnot;
class CPDF3DStream;
class CPDF3DView;
class CPDF3DCrossSection;
class CPDF3DBackground;
class CPDF3DUnits;
class CPDF3DNode;
class CPDF3DRenderingMode;
struct T3DProjScale;
struct T3DViewRef;
class CPDFMovieActDict;
class CPDFIconFitDict;
class CPDFMKDict;
class CPDFScreenAnnot;
class CPDFMeasure;
class CPDFNumberFormat;
class CPDFOCAppUsage;
class CPDFOCConfig;
class CPDFOCGroup;
class CPDFOCGroupArray;
class CPDFOCMD;
class CPDFPMD;
struct CPDFDefaultAppearance;
class CPDFRichMediaActivate;
class CPDFRichMediaConfig;
class CPDFRichMediaContent;
class CPDFRichMediaInstance;
class CPDFRichMediaParams;
class CPDFRichMediaPresentation;
class CPDFRichMediaSettings;
class CPDFRichMediaWindow;
class CPDFPageRef;
struct CPDFBorder;
struct TAnnotColor;
struct TBorderEffectRecord;
class CPDFEmbFile;
class CPDFFontImporter;
class CPDFImportedObject;
class CPDFImage;
class CImageDigest;
class CPDFGroup;
class CPDFPresSteps;
class CPDFSeparationInfo;
class IPDFColorSpace;
class CImportedFontCopy;
class CPDFThread;
class CPDFFieldListAction;
class CPDFTransition;
class CPDFType0;
class CDeviceNColorSpace;
class CICCProfStream;
class CPDFExtGState;
class CPDFHalftone;
class CPDFPattern;
class CPDFShading;
class CPDFSoftMask;
struct TFuncOrName;
class IAction;
class IPDFColorSpace;
class IPDFFunction;
class IDestination;
class IPDFFileSpec;
struct CPDFPointData;
struct CPDFPrintSettings;

// Import flags the importer obeys (host constants of SetImportFlags and
// SetImportFlags2).
enum TImportFlags : std::uint32_t {
  ifContentOnly = 0,
  ifFreeText = 0x10000,
  ifTextAnnot = 0x20000,
  ifLink = 0x40000,
  ifStamp = 0x80000,
  if3DAnnot = 0x100000,
  ifOtherAnnots = 0x800000,
  ifFormFields = 0x1000000,
  ifAnnotations = 0x019F0000,  // any of the annotation flags
  ifAllAnnots = 0x009F0000,    // the six annotation kinds, form fields apart
  ifNoContent = 0x1,
  ifCatalogAction = 0x2,
  ifPageActions = 0x4,
  ifBookmarks = 0x8,
  ifArticles = 0x10,
  ifPageLabels = 0x20,
  ifThumbs = 0x40,
  ifTranspGroups = 0x80,
  ifSeparationInfo = 0x100,
  ifBoxColorInfo = 0x200,
  ifStructureTree = 0x400,
  ifTransition = 0x800,
  ifSearchIndex = 0x1000,
  ifJavaScript = 0x2000,
  ifJSActions = 0x4000,
  ifDocInfo = 0x8000,
  ifEmbeddedFiles = 0x200000,
  ifFileCollections = 0x400000,
  ifPrepareForPDFA = 0x10000000,
  ifEnumFonts = 0x20000000,
  ifAllPageObjects = 0x40000000,
  ifImportAsPage = 0x80000000,
  ifImportAll = 0x0FFFFFFE,  // everything but ifNoContent and the three top bits
};
enum TImportFlags2 : std::uint32_t {
  if2MergeLayers = 0x1,
  if2Normalize = 0x2,
  if2UseProxy = 0x4,
  if2NoMetadata = 0x8,
  if2DuplicateCheck = 0x10,
};

// A page of the input with the attributes it inherits from the page tree.
struct TImportPage {
  CPDFParsedDict* Dict = nullptr;
  CPDFParsedObj* Resources = nullptr;
  CPDFParsedObj* MediaBox = nullptr;
  CPDFParsedObj* CropBox = nullptr;
  CPDFParsedObj* Rotate = nullptr;
  DOCDRV::CBaseObject* Imported = nullptr;  // the template this page became, if any
  // A kid of the tree that names an object the file does not hold: an
  // empty page in its place.
  bool Missing = false;
  // The 0-based index of the document page that received this page, -1
  // while it was not imported into one. Destinations and beads lead only
  // to pages that have one.
  std::int32_t DocPage = -1;
  // The form that draws the page on DocPage; null where the page's content
  // became the document page's own.
  CPDFTemplate* PlacedForm = nullptr;
  // Where the page went before, when it was imported more than once: the
  // document page and the form drawn there (null: the page's own content).
  // The structure tree claims the marked content of every copy.
  std::vector<std::pair<std::int32_t, CPDFTemplate*>> EarlierPlaces;
};

// A resource the page it belongs to cannot be imported without: its
// failure passes the leniency that leaves other resources out and fails
// the page (in whose resources, forms or patterns it is named).
class CRefusedResource : public DOCDRV::CDrvException {
 public:
  using CDrvException::CDrvException;
};

class CPDFFile : public CPDFFileParser {
 public:
  // Deepest nesting of a copied value and longest chain of page-tree levels.
  static constexpr int MAX_COPY_DEPTH = 1023;
  // Containers and references nested deeper than this are written as null
  // (a value nested past MAX_COPY_DEPTH fails the copy): the writer nests
  // at most 256 levels, and readers give up on deeper values (mutool from
  // about 250 levels inside an object, qpdf and poppler from 500).
  static constexpr int MAX_WRITABLE_DEPTH = 160;
  // Form XObjects drawn inside form XObjects deeper than this are left out.
  static constexpr int MAX_FORM_DEPTH = 32;
  static constexpr int MAX_TREE_DEPTH = 256;

  explicit CPDFFile(CPDF& engine);
  ~CPDFFile() override;

  void Reset() override;

  std::int32_t PageOffset = 0;
  float ScaleX = 1.0f;
  float ScaleY = 1.0f;
  std::uint32_t ImportFlags = 0;
  std::uint32_t ImportFlags2 = 0;

  // ---- Page tree ------------------------------------------------------------
  // Walks the page tree once (loops and damaged nodes are skipped with a
  // warning); the number of pages found or an error code.
  std::int32_t CollectPages();
  std::int32_t ImportPageCount();
  // Nodes the page-tree walk left out and stray pages it took in, each
  // logged with its object.
  std::int32_t PageTreeDamageCount() const noexcept { return m_PageTreeDamage; }
  // Page 1 .. count, or null.
  TImportPage* FindPage(std::int32_t pageNum);
  // The box of a page (pbArtBox .. pbMediaBox) as the file gives it, its
  // corners in the file's order: 1 found, 0 absent, -1 the page's own box
  // is no rectangle, or the error code of the crop box's lookup along
  // /Parent. The media box is taken as US Letter when neither the page nor
  // its ancestors give one that can be read. Raises on damage.
  std::int32_t GetPageBox(const TImportPage& page, std::int32_t type, TPDFRect& rect);
  // The turn a page is imported with: its own /Rotate, else the one it
  // inherits along /Parent (a page of the tree only), modulo 360 with its
  // sign; 0 when it is no multiple of 90. Raises on a /Rotate that is no
  // number and on a /Parent chain that loops.
  std::int32_t GetPageRotation(const TImportPage& page);
  // Attributes a page inherits from the nodes above it.
  enum TInheritedAttr : std::int32_t { iaCropBox = 0, iaMediaBox = 1, iaResources = 2, iaRotate = 3 };
  // Looks an attribute up along the page's /Parent chain (not in the page
  // itself): -1 not found; 0 with the entry in value for a box that is a
  // rectangle or for resources; for /Rotate its value modulo 360 with its
  // sign; ERR_READ_OBJECT for a box that is no rectangle, ERR_PAGE_TREE
  // when an ancestor comes again, and "Stack overflow!" 1024 levels up.
  // Raises on a /Rotate that is no number.
  std::int32_t GetInheritedPageAttr(CPDFParsedDict* page, TInheritedAttr attr, CPDFParsedObj*& value);
  // /Rotate as the file gives it, modulo 360 with its sign (-90 stays
  // -90), from the page or the first of at most 20 ancestors along
  // /Parent that has one; 0 without one; ERR_READ_FILE when a /Parent on
  // the way is no dictionary.
  std::int32_t GetRotateValue(const TImportPage& page);

  // ---- Registry and copies -------------------------------------------------
  // The engine object an indirect object was imported as, or null.
  DOCDRV::CBaseObject* GetRefObject(const CPDFParsedObj* node) const;
  // An object stream or cross-reference stream of the import file.
  bool IsLayoutStream(CPDFParsedObj* value);
  void SetRefObject(const CPDFParsedRef* ref, DOCDRV::CBaseObject* object);
  // Forgets every engine object recorded (their document is gone).
  void ForgetImportedObjects();
  // Copies one parsed value under the key into the object's extra entries
  // (parent null) or into a container node. Raises on damage it cannot skip.
  void CopyValue(CPDFParsedObj* node, DOCDRV::CBaseObject* owner, CPDFParsedObj* parent, const char* key,
                 std::uint32_t keyLength, int depth);
  // The engine object for a referenced object, imported on first use;
  // null for what cannot be read or must not be copied (pages, the page
  // tree, the catalog).
  DOCDRV::CBaseObject* ImportReferenced(CPDFParsedRef* ref, std::int32_t typeCode, int depth);
  // A stream that a copied value refers to, imported by its /Type (or,
  // without one, its /Subtype) as the engine object of that kind: an image,
  // form or PostScript XObject, a pattern, 3D artwork or an embedded file;
  // a metadata stream is dropped where metadata is not wanted. False when
  // the reference is to be copied as it is (no stream, another kind, or one
  // that cannot be read as its kind); true with out the engine object, or
  // null for a stream that is left out.
  bool ImportCopiedStream(CPDFParsedRef* ref, int depth, DOCDRV::CBaseObject*& out);
  // Logs each name of the stream's /Filter that is no standard filter;
  // true when one of them is not taken as Flate either.
  bool ReportUnknownFilters(CPDFParsedDict* stream);
  // Copies a stream's /Filter entry under the full filter names: an
  // abbreviation (/Fl, /AHx ...) and a name taken as Flate are written as
  // the filter they stand for.
  void CopyStreamFilter(CPDFParsedObj* entry, CPDFImportedObject& object, int depth);
  // Copies a stream's /DecodeParms entry with, per filter of the stream's
  // /Filter, only the parameters that filter reads: none for DCT without
  // /ColorTransform, none for JBIG2 without a /JBIG2Globals stream, none
  // for the filters without parameters. Parameters of a filter the engine
  // does not know stay as they are.
  void CopyStreamDecodeParms(CPDFParsedObj* entry, CPDFParsedDict* stream, CPDFImportedObject& object, int depth);
  // The digest the duplicate check compares: of the decoded data when the
  // check is on and the filters can be undone here, else of the stored bytes.
  void SetStreamDigest(CPDFImportedObject& object, CPDFParsedDict* stream);

  // ---- Pages ---------------------------------------------------------------
  // Imports the page's boxes, rotation, resources, content and further
  // entries into a document page (asPage) or a template. Returns the form
  // the page's content came in as and the target draws, or null where the
  // content became the target's own.
  CPDFTemplate* ImportPageInto(TImportPage& page, CPDFTemplate& target, bool asPage);
  // True when the document page already holds marked content, its own or
  // that of a page of this file imported into it as its own content.
  bool HoldsMarkedContent(const CPDFTemplate& target, std::int32_t docIndex) const;
  // The events (/AA) of page pageNum (1-based) onto a document page that has
  // none yet, under ifPageActions: a single page imported into the open page
  // brings them along, as the catalog step does for the pages of a file.
  void ImportPageActionsOf(std::int32_t pageNum, CPDFPage& target);
  // One such entry (docIndex: the document page, for separation info).
  void ImportPageOwnEntry(CPDFParsedObj* entry, CPDFPage& target, std::int32_t docIndex);
  // The metadata stream an entry leads to, decoded, as a stream object of
  // the document that a page, form or image holds as its own; null (the
  // entry is then copied as it is) where metadata is dropped or the entry
  // leads to no stream that can be decoded.
  DOCDRV::CStreamObj* ImportMetadataStream(CPDFParsedObj* entry);

  // ---- Colour resources (import/resources) ---------------------------------
  // A resource of a kind the engine has a class for, as that engine object
  // (colour spaces, graphics states, shadings and patterns); null when the
  // value is of no such kind or cannot be read as one, in which case the
  // caller keeps a copy of the value.
  DOCDRV::CBaseResource* ImportTypedResource(CPDFParsedObj* value, std::int32_t typeCode, int depth);
  // The same dispatch for every kind of it, also for what is no resource
  // (a transparency group, by CPDFGroup's type code). Images and groups
  // that cannot be read raise, as their own imports do.
  DOCDRV::CBaseObject* ImportTypedObject(CPDFParsedObj* value, std::int32_t typeCode, int depth);
  // The code under which ImportTypedResource imports the colour space of an
  // image: an indexed space over a device family is the engine's space there
  // too, written in place or not.
  static constexpr std::int32_t kImageColorSpace = -DOCDRV::otColorSpace;
  // A colour space (name, array or a reference to one) as an engine colour
  // space: the device families are the engine's own spaces, every other
  // family a new object of the document's colour-space list. A reference
  // imported before gives the same object; ICC-based spaces with equal
  // profiles are one space, other equal spaces too when duplicates are
  // checked. Null for a value that is no colour space; raises on damage.
  IPDFColorSpace* ImportColorSpace(CPDFParsedObj* node, int depth);
  // The name a device family is written under when the value names it
  // otherwise (/CalCMYK, an abbreviation, such an array); null for any
  // other value.
  const char* RenamedDeviceFamily(CPDFParsedObj* node);
  // A colour-space value of its own holding that name, for the places that
  // keep device families as values.
  CPDFImportedObject* DeviceFamilyValue(const char* name);
  // A function dictionary or stream (types 0, 2, 3 and 4) as an engine
  // function of the document's list; raises on damage.
  IPDFFunction* ImportFunction(CPDFParsedObj* node, int depth);
  // An extended graphics state (dictionary or reference) as an engine
  // graphics state of the document; a reference imported before gives the
  // same state, equal states are one under duplicate checking. Raises on
  // damage.
  CPDFExtGState* ImportExtGState(CPDFParsedObj* node, int depth);
  // A shading dictionary or stream (types 1 to 7) as a shading of the
  // document with its colour space, functions and mesh data; a reference
  // imported before gives the same shading. Null for an empty dictionary;
  // raises on damage and for what the writer would refuse.
  CPDFShading* ImportShading(CPDFParsedObj* node, int depth);
  // A tiling pattern (a stream object: cell, steps, matrix, resources and
  // content) or a shading pattern (shading, matrix, graphics state) as a
  // pattern of the document; a reference imported before gives the same
  // pattern. Raises on damage.
  CPDFPattern* ImportPattern(CPDFParsedObj* node, int depth);
  // A halftone dictionary or stream (types 1, 5, 6, 10 and 16) as a
  // halftone of the document; one imported before for the reference is
  // the same halftone. Raises on damage.
  CPDFHalftone* ImportHalftone(CPDFParsedObj* node, int depth);
  // An ICC profile stream (a reference to a stream with /N) as a profile
  // stream of the document; the stream imported before for the reference
  // is that profile. Its holders count themselves in its use count.
  CICCProfStream* ImportICCProfile(CPDFParsedObj* node, int depth);

  // ---- Document-level queries ----------------------------------------------
  // Read under the file lock; a missing entry, a value of another type or a
  // read failure answers false.
  // The form dictionary holds an XFA form: a stream or a non-empty array.
  bool IsXFAForm();
  // The signature flags say append-only (bit value 2).
  bool IsSigned();
  // The document information's /Trapped is the name /True.
  bool IsTrapped();
  // Number of entries of the form dictionary's /Fields array (0 without).
  std::int32_t GetFieldCount();
  // The decoded data of the catalog's (pageNum < 1) or a page's /Metadata
  // stream; empty without one. False when the page does not exist; raises
  // on damage.
  bool GetMetadata(std::int32_t pageNum, std::vector<std::uint8_t>& out);

  // ---- Catalog entries -----------------------------------------------------
  // Takes the document-level entries of the catalog over into the engine's
  // document, once per file: language, rendering requirement, page layout
  // and mode, piece, requirement and spider information, the URI base, the
  // viewer preferences and the catalog keys no class reads. What the
  // document already has keeps its value, so the first file imported
  // decides. Raises engine errors; what was taken before stays.
  void ImportCatalog();
  bool CatalogImported() const noexcept { return m_CatalogImported; }
  // A value of the wrong type that costs only itself (a collection folder's
  // /ID, a page label's /St): the catalog import goes on without it and the
  // operation reports the first such error when the import is done. 0 when
  // there was none; taking it clears it.
  void DeferValueError(std::int32_t code) noexcept {
    if (m_DeferredError == 0) m_DeferredError = code;
  }
  std::int32_t TakeDeferredError() noexcept {
    const std::int32_t code = m_DeferredError;
    m_DeferredError = 0;
    return code;
  }
  // The catalog's viewer preferences into the record; false (the record
  // untouched) without a non-empty /ViewerPreferences dictionary. A flag
  // that is not a boolean or a count that is not a number raises
  // 0xF7FFFF8D.
  bool ReadViewerPreferences(CPDFPrintSettings& settings);
  // The viewer preferences of the file, read on first use; null without.
  const CPDFPrintSettings* PrintSettings();
  // /GTS_PDFXVersion of the document information; empty without.
  std::string PDFXVersion();
  // A custom entry of the document information whose value is no text
  // string: kept as read with the information dictionary the document
  // writes (an entry of that key it has already wins), with a log entry.
  void KeepCustomInfoEntry(CPDFParsedObj* entry, DOCDRV::CBaseObject& info);

  // ---- Navigation ----------------------------------------------------------
  // The document-level navigation of the file: outline, named destinations,
  // name trees, page labels, article threads, the open action and the
  // catalog's and pages' additional actions, each as its import flag says.
  // Only what leads to pages imported into document pages is kept; links
  // to other pages are dropped with a log entry. Run once per file after
  // the pages (part of ImportCatalog).
  void ImportNavigation();
  // The outline into the document's outline (appended to what it has); the
  // number of bookmarks added.
  std::int32_t ImportOutlines();
  // Records that page pageNum (1-based) became document page docIndex, drawn
  // there by the form given (null: the page's content is the page's own).
  void SetDocPage(std::int32_t pageNum, std::int32_t docIndex, CPDFTemplate* form);
  // The document page (0-based) a page node of this file became, or -1.
  std::int32_t DocPageOf(CPDFParsedObj* pageNode);
  // The document's pages were rearranged: every document page this file's
  // pages went to moves to the index given for it (-1: the page is gone), so
  // that what a later import brings leads to where the page is now.
  void DocPagesRearranged(const std::function<std::int32_t(std::int32_t)>& newIndex);
  // An action dictionary (or reference) as an engine action with its /Next
  // chain; null for what is unknown, damaged or leads nowhere.
  IAction* ImportAction(CPDFParsedObj* node, int depth);
  // An /AA dictionary into the owner's list (owner: 11 annotation, 15
  // catalog, 38 field, 73 page).
  void ImportTriggerEvents(CPDFParsedObj* node, std::int32_t ownerType, CPDFActionList& list);
  // A destination (array, name, string or dictionary with /D); remote ones
  // keep their page number. Null when a local one leads to a page that was
  // not imported.
  IDestination* ImportDest(CPDFParsedObj* node, bool remote);
  // A file specification (string or dictionary, with its embedded file).
  IPDFFileSpec* ImportFileSpec(CPDFParsedObj* node);
  // Whether a file specification's /ID is a file identifier: a pair of
  // strings of at least 16 bytes each.
  bool IsFileIdentifier(CPDFParsedObj* node);
  // The file specifications of an array (/AF); one that cannot be read is
  // left out with the warning given.
  std::vector<IPDFFileSpec*> ReadFileSpecList(CPDFParsedObj* node, const char* unreadable);
  // The streams of /EF by key, and the related files of /RF.
  void ImportEmbeddedFiles(CPDFParsedObj* node, IPDFFileSpec& spec);
  void ImportRelatedFiles(CPDFParsedObj* node, IPDFFileSpec& spec);

  // ---- Named destinations of the file, read without importing -------------
  // Where a named destination of this file leads: the 1-based page of this
  // file (0 when it leads to none), the view type (dt*) and its parameters
  // in storage order, as the document's own named destinations give them.
  struct TFileDest {
    std::int32_t Page = 0;
    std::int32_t Type = 0;
    double Pos[4] = {0, 0, 0, 0};
  };
  // Names of the catalog's /Dests and of the destination name tree; a name
  // both hold counts once (the /Dests entry wins, as on import).
  std::int32_t FileNamedDestCount();
  // The key under which the file holds an equal name, with where it leads;
  // null when the file has no such name. The key lives as long as the file
  // stays open.
  DOCDRV::CString* FindFileNamedDest(const DOCDRV::CString& name, TFileDest& dest);

  // ---- Annotations ---------------------------------------------------------
  // The annotations of page pageNum (1-based) into the document page it
  // became, each kind as its import flag says. Run after the pages of the
  // call are in, so that links lead to every one of them; links to pages
  // left out keep no destination.
  void ImportPageAnnots(std::int32_t pageNum, CPDFTemplate& page);
  // The annotations a page dictionary lists, onto the page. One that cannot
  // be imported fails the whole list: none of them stays on the page, and
  // the error is thrown on to the page's import.
  void ImportAnnotsOf(CPDFParsedDict* pageDict, CPDFTemplate& page);
  // How many annotations and form fields the document holds.
  struct TAnnotMark {
    std::size_t Annots = 0;
    std::size_t Fields = 0;
  };
  TAnnotMark MarkAnnots() const;
  // Every annotation and field made since the mark leaves its page and its
  // parent field, is not written, and is no longer found through the
  // file's references (a later reference imports it again): an annotation
  // whose import failed half-way is never written.
  void DiscardAnnotsSince(const TAnnotMark& mark);

  // ---- Optional content ----------------------------------------------------
  // The catalog's /OCProperties into the document's layers, once per file:
  // its groups, the default and the other configurations. Every group and
  // membership import runs it first, so a page that uses a layer brings the
  // file's whole configuration along.
  void ImportOCProperties();
  // A group or membership dictionary (resource name optional, "/" included);
  // null for what is no such dictionary. A group reached again is the one
  // imported before; under if2MergeLayers a group named like one of the
  // document's becomes that one.
  CPDFOCGroup* ImportOCGroup(const char* name, std::uint32_t length, CPDFParsedObj* node);
  CPDFOCMD* ImportOCMD(const char* name, std::uint32_t length, CPDFParsedObj* node);
  // An /OC entry of an annotation, image or form, by its /Type; null for
  // others. The result is in use.
  DOCDRV::CBaseResource* ImportOCGOrOCMD(const char* name, std::uint32_t length, CPDFParsedObj* node);
  // One entry of a /Properties resource dictionary: a layer, or any other
  // property list kept as it is. Raises for a reference that cannot be read.
  DOCDRV::CBaseResource* ImportPropertiesEntry(const char* name, std::uint32_t length, CPDFParsedObj* node);
  // The /State array of a set-OC-state action.
  void ImportOCGStates(CPDFParsedObj* node, std::vector<CPDFSetOCGStateAction::TStateGroup>& states);
  bool OCPropertiesImported() const noexcept { return m_OCImported; }

  // ---- Portable collections ------------------------------------------------
  // The catalog's /Collection (under ifFileCollections) into the document's
  // collection, made when missing; the parts the collection has already
  // keep their values, the view and initial document follow the file. A
  // folder /ID that is no number is left out and deferred as 0xF7FFFF8D.
  void ImportCollection();
  // A collection item (/CI) of a folder or file specification; null when
  // it holds no number or text value.
  std::unique_ptr<CPDFColItem> ImportColItem(CPDFParsedObj* node);

  // ---- Measures -----------------------------------------------------------
  // A /Measure entry as the document's rectilinear or geospatial measure;
  // a measure already set is kept, one reached again is the one imported
  // before. Missing or empty dictionaries import nothing; a number format
  // whose /D is no number raises 0xF7FFFF8D (a fraction counts its whole
  // part).
  void ImportMeasure(CPDFParsedObj* node, CPDFMeasure*& measure);
  // A /PtData dictionary; nothing when the holder has point data already.
  void ImportPointData(CPDFParsedObj* node, std::unique_ptr<CPDFPointData>& data);
  // The /VP array of a page as the page's viewports. A viewport whose
  // measure cannot be read is left out with a log entry.
  void ImportViewports(CPDFParsedObj* node, CPDFPage& page);

  // ---- Structure tree ------------------------------------------------------
  // The catalog's /StructTreeRoot (under ifStructureTree) joins the
  // document's structure tree: its elements become engine elements under
  // the root, their marked content and object references lead to the pages,
  // forms and annotations they were imported into, and the parent tree is
  // built anew from them, under the file's keys moved past the keys the
  // document uses (fresh keys where those collide). Role and class maps
  // merge, names mapped before win. Part of ImportCatalog.
  void ImportStructTree();
  // Whether the file's structure tree is to come along.
  bool WantsStructTree() const noexcept { return m_StructTreeRoot && (ImportFlags & ifStructureTree); }

  // ---- Fonts ---------------------------------------------------------------
  // The fonts of this file's pages, which decode and measure their text;
  // made on first use with the engine's CMap folders.
  CPDFFontImporter& Fonts();

  // ---- Images ----------------------------------------------------------------
  // An image XObject (a reference to its stream) as an image of the
  // document, flagged imported: an image reached again is the one imported
  // before, and under the duplicate check an image equal to one the
  // document has is that one. Null for what is no image stream or cannot
  // be read (logged).
  CPDFImage* ImportImage(CPDFParsedObj* node, int depth);
  // /Mask of an image: colour-key ranges or a stencil-mask image.
  void ImportImageMask(CPDFImage& image, CPDFParsedObj* node, int depth);
  void ImportImageAlternates(CPDFImage& image, CPDFParsedObj* value, int depth);
  // The duplicate key of an image: its fields, the objects it uses and its
  // decoded data.
  void ImageDigest(CPDFImage& image, CPDFParsedDict* stream, std::uint8_t digest[16]);
  // A parsed value (references followed) into a duplicate key.
  void HashParsedValue(CPDFParsedObj* node, CImageDigest& key, int depth);
  bool IsImageStream(CPDFParsedDict* stream);
  // An entry of an /XObject resource dictionary whose value is an image or
  // form dictionary written in place: such an XObject is a stream, which
  // only a reference can lead to, and the entry is refused with "Invalid
  // object reference!" (CRefusedResource).
  void RefuseDirectXObject(CPDFParsedObj* entry);

  // ---- Transparency groups and separation information -----------------------
  // A /Group of a page or form as the document's group object (an equal
  // one the document has stands for it); null for what is no transparency
  // group. Colour spaces other than device and engine spaces stay with the
  // group as read.
  CPDFGroup* ImportGroup(CPDFParsedObj* node);
  IPDFColorSpace* ImportGroupColorSpace(CPDFParsedObj* entry);
  // A page's /SeparationInfo, one object for the pages that share it.
  CPDFSeparationInfo* ImportSeparationInfo(CPDFParsedObj* node);

  // Number of stream objects that were found equal to one imported before
  // and shared instead of copied again.
  std::int32_t SharedDuplicates() const noexcept { return m_SharedDuplicates; }

 private:
  // ---- Structure tree (import/structure) -----------------------------------
  struct TStructImport;
  // One element (a reference or a dictionary) as an engine element inside
  // the parent (null: the root); `page`/`content` are those its kids inherit.
  void ImportStructElem(TStructImport& state, CPDFParsedObj* node, CPDFStructElem* parent, CPDFPage* page,
                        CPDFTemplate* content, int depth);
  // The /K value of an element: MCIDs, marked-content and object
  // references, and the elements inside it.
  void ImportStructKids(TStructImport& state, CPDFParsedObj* node, CPDFStructElem& parent, CPDFPage* page,
                        CPDFTemplate* content, int depth);
  // The root's role and class maps and its further entries, and /MarkInfo.
  void ImportStructRootEntries(CPDFParsedDict& dict, CPDFStructTreeRoot& root, bool fresh, const TStructNames& names);
  // The type and class names of the file the document gives another
  // meaning, and the new names they take (import/structure/import_struct_names).
  void PlanStructNames(CPDFParsedDict& dict, CPDFStructTreeRoot& root, std::int32_t documentElements,
                       const std::vector<CPDFParsedDict*>& fileElements, TStructNames& names);
  void MergeStructMaps(CPDFParsedDict& dict, CPDFStructTreeRoot& root, const TStructNames& names);
  // An entry of an element as read, its type and class under their names
  // in the document.
  void CopyStructElemEntry(CPDFParsedObj* entry, CPDFStructElem& element, const TStructNames& names);
  // An /AF array of an element or of /MarkInfo into the files.
  void ImportStructFiles(CPDFParsedObj* node, CPDFAssociatedFiles& files);

  // The FDF reader merges a file through the same readers as an import.
  friend class CFDFFile;
  // Annotations of FDF data name their page by number (/Page), which is no
  // entry of the annotation written.
  bool m_AnnotsOfFDF = false;
  // Text strings without a byte order mark in a multi-byte encoding that
  // FDF data can name (/Encoding); null: PDFDocEncoding.
  DOCDRV::TCJKDecoder m_TextDecoder = nullptr;
  // The font import reads values and logs through the importer.
  friend class CPDFFontImporter;

  void WalkPageTree();
  // Whether the page is one of the file's page tree (a page template is not).
  bool IsTreePage(const TImportPage& page) const;
  // Takes in the pages outside the tree while fewer than it counts were found.
  void TakeInStrayPages(std::unordered_set<const CPDFParsedObj*>& seen);
  // Logs damage of the page tree at an object (0: none known) with its offset.
  void PageTreeDamage(int line, const char* message, std::uint32_t objNum);
  // The object number of the page-tree root, 0 for a direct one.
  std::uint32_t PageRootNumber();
  // The file offset of an uncompressed object in use, or -1.
  std::int64_t ObjectOffset(std::uint32_t objNum) const;
  // Navigation parts (import/navigation).
  IAction* ImportActionOfType(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* type, int depth);
  void ImportNextActions(CPDFParsedObj* node, IAction& owner, int depth);
  // Copies a key no field of the object reads into its extra entries.
  void AddExtraEntry(CPDFParsedObj* entry, DOCDRV::CBaseObject& object);
  DOCDRV::CBaseObject* ImportDestOrAction(CPDFParsedObj* node);
  std::int32_t ImportBookmark(CPDFParsedObj* node, std::int32_t parent, CPDFParsedObj*& first,
                              CPDFParsedObj*& next);
  // Gives imported bookmarks the structure elements their /SE names, once
  // the structure tree made them engine elements.
  void BindBookmarkElements();
  // The entries of the catalog's /Dests dictionary that the document's
  // /Dests dictionary does not hold yet, into it (made on first need).
  void ImportDests(CPDFParsedObj* node);
  // The /Dests table and the destination name tree, once per file.
  void ImportNamedDests();
  void ImportNameTrees();
  // keyName: the key (without "/") of a tree of type ntCustom.
  void ImportNameTree(CPDFParsedObj* root, std::int32_t treeType, const std::string& keyName = std::string());
  // A page of the /Templates tree as a page template of the document: its
  // own boxes, resources, content, entries and annotations.
  CPDFPage* ImportTemplatePage(CPDFParsedObj* node);
  // Calls visit with the key (a text string, trailing zero characters
  // removed) and value node of every leaf entry of a name tree in key
  // order; entries whose key is no string are passed over. Loops, overly
  // deep branches and a last key without its value are skipped, with a log
  // entry unless the walk is quiet (a tree read before its import, which
  // logs what it finds).
  void WalkNameTree(CPDFParsedObj* root,
                    const std::function<void(const DOCDRV::CString&, CPDFParsedObj*)>& visit,
                    bool quiet = false);
  // The 0-based index of a page node of this file, or -1.
  std::int32_t PageIndexOf(CPDFParsedObj* pageNode);
  // The named-destination table of the file, read once.
  void ReadFileNamedDests();
  bool ReadFileDest(CPDFParsedObj* node, TFileDest& dest, std::int32_t depth);
  // The fit type and up to four parameters that follow the page of an
  // explicit destination (fit: the node after the page); nulls read as 0.
  void ReadDestView(CPDFParsedObj* fit, std::int32_t& type, float values[4]);
  CPDFEmbFile* ImportEmbeddedFile(CPDFParsedObj* node);
  void ImportPageLabels();
  // The catalog's /OutputIntents, unless the document has its own.
  void ImportOutputIntents(CPDFParsedObj* node);
  // The /DestOutputProfile of an intent (a reference to a stream).
  DOCDRV::CBaseObject* ImportIntentProfile(CPDFParsedObj* node);
  void ImportThreads();
  void ImportThread(CPDFParsedObj* node);
  void ImportPageActions();
  // Text strings into engine strings: UTF-16 with a byte order mark, else
  // the file's text encoding; false when the node is no string.
  bool ReadText(CPDFParsedObj* node, DOCDRV::CString& out);
  // The bytes of a text string into an engine string, as ReadText does.
  void SetTextBytes(const std::uint8_t* data, std::uint32_t count, DOCDRV::CString& out);
  // Logs a message once per import file.
  void WarnOnce(std::uint32_t bit, int line, const char* message, std::int64_t objNum);
  // A catalog value that the document keeps as it is (piece, requirement
  // and spider information): the document's object when it has one, else a
  // copy of the value when that is a dictionary or an array, else null.
  DOCDRV::CBaseObject* ImportPassThrough(CPDFParsedObj* value, DOCDRV::CBaseObject* present);
  // A short ASCII text of the catalog (a language tag, a URI): a text
  // string decoded, characters outside ASCII dropped.
  std::string ReadAsciiText(CPDFParsedObj* value);
  // Annotation parts (import/annotations).
  CPDFBaseAnnot* ImportAnnot(CPDFParsedObj* node, CPDFTemplate& page);
  CPDFBaseAnnot* NewImportedAnnot(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* subtype, CPDFTemplate& page);
  CPDFBaseAnnot* AdoptImportedAnnot(std::unique_ptr<CPDFBaseAnnot> annot, CPDFParsedRef* ref, CPDFTemplate& page);
  bool ImportCommonAnnotKey(CPDFParsedObj* entry, CPDFBaseAnnot& annot);
  bool ImportMarkupAnnotKey(CPDFParsedObj* entry, CPDFMarkupAnnot& annot, CPDFTemplate& page);
  // The keys of the annotation's own kind; false for a key it has no member for.
  bool ImportAnnotKindKey(CPDFParsedObj* entry, CPDFBaseAnnot& annot, CPDFTemplate& page);
  bool ImportMediaAnnotKey(CPDFParsedObj* entry, CPDFBaseAnnot& annot);
  // 3D annotations (import_3d.cpp).
  bool Import3DAnnotKey(CPDFParsedObj* entry, CPDF3DAnnot& annot);
  // The display, time and user units of a 3D annotation (/3DU).
  void Import3DUnits(CPDFParsedDict* dict, CPDF3DUnits& units);
  // The artwork stream, decoded and compressed anew; null when it cannot be
  // decoded (it is then kept as the file had it).
  CPDF3DStream* Import3DStream(CPDFParsedObj* node);
  CPDF3DView* Import3DView(CPDFParsedObj* node);
  // A background, projection, rendering mode, node list or overlay of a
  // view into its object; false when the entry is none of them or holds
  // what the object cannot write (the caller keeps it as it is).
  bool Import3DViewPart(CPDFParsedObj* entry, CPDF3DView& view);
  // A view's background (/BG).
  std::unique_ptr<CPDF3DBackground> Import3DBackground(CPDFParsedDict* dict);
  // One cross section of a view's /SA.
  std::unique_ptr<CPDF3DCrossSection> Import3DCrossSection(CPDFParsedDict* dict);
  bool Read3DProjScale(CPDFParsedObj* value, std::unique_ptr<T3DProjScale>& slot);
  std::unique_ptr<CPDF3DRenderingMode> Import3DRenderingMode(CPDFParsedDict* dict);
  std::unique_ptr<CPDF3DNode> Import3DNode(CPDFParsedDict* dict);
  // A view named by its object, index, name or text (/3DV, /DV).
  void Import3DViewRef(CPDFParsedObj* node, std::unique_ptr<T3DViewRef>& slot);
  // /MK of a screen annotation or a field's widget, with the keys it has
  // no member for; its icons become templates.
  void ReadAppearanceCharacteristics(CPDFParsedObj* value, std::unique_ptr<CPDFMKDict>& slot);
  // An array of fonts under the entry's key as a list of the document's
  // fonts (a trap network's /FontFauxing).
  void ImportFontList(CPDFParsedObj* entry, DOCDRV::CBaseObject& owner);
  // The icon fit of an appearance-characteristics dictionary (/IF).
  void ReadIconFit(CPDFParsedObj* value, std::unique_ptr<CPDFIconFitDict>& slot);
  // The movie activation dictionary (/A of a movie annotation).
  void ReadMovieActivation(CPDFParsedObj* value, std::unique_ptr<CPDFMovieActDict>& slot);
  // Rich-media content and settings (import_rich_media.cpp). Configurations
  // and instances reached again are the ones imported before.
  void ImportRichMediaContent(CPDFParsedObj* node, CPDFRichMediaContent& content);
  void ImportRichMediaSettings(CPDFParsedObj* node, std::unique_ptr<CPDFRichMediaSettings>& slot);
  CPDFRichMediaConfig* ImportRichMediaConfig(CPDFParsedObj* node);
  CPDFRichMediaInstance* ImportRichMediaInstance(CPDFParsedObj* node);
  std::unique_ptr<CPDFRichMediaParams> ImportRichMediaParams(CPDFParsedDict* dict);
  std::unique_ptr<CPDFRichMediaActivate> ImportRichMediaActivation(CPDFParsedDict* dict);
  std::unique_ptr<CPDFRichMediaPresentation> ImportRichMediaPresentation(CPDFParsedDict* dict);
  std::unique_ptr<CPDFRichMediaWindow> ImportRichMediaWindow(CPDFParsedDict* dict);
  // /ExData of a markup annotation as 3D external data; false for other
  // kinds, which are kept as they are.
  bool ImportExData(CPDFParsedObj* node, CPDFMarkupAnnot& annot, CPDFTemplate& page);
  // Actions aimed at objects that were not yet imported (annotations of
  // rich-media commands, 3D view changes, movies and renditions; fields of
  // form actions; threads and beads) get them once they are.
  void ResolveActionTargets();
  // /TA of a rich-media-execute or go-to-3D-view action, /Annotation of a
  // movie action, /AN of a rendition action. An action that cannot do
  // without its target is not written until the target is in (`needed`).
  void ImportActionTarget(CPDFParsedObj* node, IAction& action, bool needed = true);
  // Links an action to an imported object it names; false when the object
  // is not of the kind the action takes. A field list action replaces the
  // name at `nameIndex` by the field.
  static bool SetActionTarget(IAction& action, DOCDRV::CBaseObject* object, std::size_t nameIndex);
  // Actions of the kinds that name form fields, media, threads or page
  // transitions; null (with a log entry) for an unknown kind or one that
  // cannot be imported. `own` receives the keys the class writes itself.
  IAction* ImportFormOrMediaAction(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* type,
                                   const char* const*& own);
  // The fields of a hide, reset-form or submit-form action: fields already
  // imported by reference, the others by their fully qualified names until
  // they are imported.
  void ReadActionFields(CPDFParsedObj* node, CPDFFieldListAction& action);
  // A script given as a string or a stream (/JS).
  bool ReadScript(CPDFParsedObj* node, DOCDRV::CString& out);
  // The fully qualified name of a field dictionary of this file (8-bit
  // names only); false when it has none.
  bool QualifiedFieldName(CPDFParsedDict* field, DOCDRV::CString& out);
  // The target dictionary (/T) of an embedded go-to action into its
  // fields, the targets nested in it as its further steps.
  void ImportGoToETarget(CPDFParsedObj* node, CPDFGoToETarged& target);
  // A navigation node (/PresSteps of a page) with the nodes it links to.
  CPDFPresSteps* ImportNavNode(CPDFParsedObj* node, int depth);
  // /Trans of a page or a transition action.
  void ImportTransition(CPDFParsedObj* node, CPDFTransition& transition);
  void ImportAppearance(CPDFParsedObj* node, CPDFBaseAnnot& annot);
  CPDFTemplate* ImportAppearanceStream(CPDFParsedObj* node);
  void ImportPopupAnnot(CPDFParsedObj* node, CPDFMarkupAnnot& parent, CPDFTemplate& page);
  // Whether a page of the file (or FDF data) lists the object among its
  // annotations.
  bool IsListedAnnot(std::uint32_t objNum);
  void ReadBorderArray(CPDFParsedObj* node, CPDFBorder& border);
  void ReadBorderStyle(CPDFParsedObj* node, CPDFBorder& border);
  void ReadBorderEffect(CPDFParsedObj* node, TBorderEffectRecord& effect);
  void ReadAnnotColor(CPDFParsedObj* node, TAnnotColor& color);
  // A name value without its "/"; false when the value is no name.
  bool ReadNameText(CPDFParsedObj* node, std::string& out);
  // A numeric array into the list, scaled as page coordinates (geometry).
  void ReadFloats(CPDFParsedObj* node, std::vector<float>& out, bool geometry);
  // Optional content parts (import/layers).
  void ImportOCConfigs(CPDFParsedObj* node);
  void ImportOCConfig(CPDFOCConfig*& config, CPDFParsedObj* node);
  void ImportAllOCGs(CPDFParsedObj* node);
  void ImportOCGList(std::unique_ptr<std::vector<CPDFOCGroup*>>& list, CPDFParsedObj* node);
  void AddOCGs(std::vector<CPDFOCGroup*>& list, CPDFParsedObj* node);
  bool ImportVisibilityExpression(CPDFOCMD::TExprLevel& level, CPDFParsedObj* node, int depth);
  void ParseVisibilityExpression(CPDFOCMD::TExprLevel& level, CPDFParsedArray* array, int depth);
  void ImportOCAppUsageArray(std::unique_ptr<std::vector<CPDFOCAppUsage*>>& list, CPDFParsedObj* node);
  CPDFOCAppUsage* ImportOCAppUsage(CPDFParsedObj* node);
  void ImportOCOrder(std::unique_ptr<CPDFOCGroupArray>& tree, CPDFParsedObj* node, int depth);
  // A layer dictionary: not a page-tree node, /Type absent or the one given.
  bool HasTypeOrNone(CPDFParsedDict* dict, const char* type);
  // Switches the file's groups on and off as the document's default
  // configuration says, so that the engine draws them as a viewer would.
  void ApplyImportedOCStates();
  // A group's /Usage, /Intent and a usage category (import/layers).
  void ImportOCUsage(CPDFOCGroup& group, CPDFParsedObj* node);
  void ReadOCIntent(std::int32_t& intent, CPDFParsedObj* node);
  void ReadOCCategory(std::int32_t& categories, CPDFParsedObj* node);
  // Collection parts (import/navigation).
  void ImportColFolder(CPDFParsedObj* node, CPDFColFolder*& slot, int depth);
  bool ImportCollectionSubitem(CPDFParsedObj* node, CPDFColItem::TEntry& entry);
  void ImportCollectionSchema(CPDFParsedObj* node, std::vector<std::unique_ptr<CPDFColField>>& schema);
  void ImportCollectionSort(CPDFParsedObj* node, std::unique_ptr<std::vector<CPDFCollection::TSortKey>>& sort);
  void ImportCollectionSplit(CPDFParsedObj* node, std::unique_ptr<CPDFColSplit>& split);
  void ImportCollectionColors(CPDFParsedObj* node, std::unique_ptr<CPDFColColors>& colors);
  void ImportCollectionNavigator(CPDFParsedObj* node, std::unique_ptr<CPDFColNavigator>& navigator);
  // A text string into an optional text; false (the text untouched) when
  // the value is no string.
  bool ReadOptText(CPDFParsedObj* node, std::unique_ptr<DOCDRV::CString>& out);
  // Measure parts (import/measure).
  void ImportRectilinearMeasure(CPDFParsedObj* node, CPDFMeasure*& measure);
  void ImportGeoMeasure(CPDFParsedObj* node, CPDFMeasure*& measure);
  void ImportCoordSystem(CPDFParsedObj* node, CPDFCoordSystem*& system);
  void ImportNumberFormat(CPDFParsedObj* node, std::vector<CPDFNumberFormat*>& list);
  void ImportNumberFormatArray(CPDFParsedObj* node, std::vector<CPDFNumberFormat*>& list);
  void ImportNumberFormatList(CPDFParsedObj* node, std::unique_ptr<std::vector<CPDFNumberFormat*>>& list);
  // Form fields (import/forms): a widget as the field it belongs to.
  CPDFBaseAnnot* ImportField(CPDFParsedRef* ref, CPDFParsedDict* dict, CPDFTemplate& page);
  // The field of the type a /FT name and /Ff flags give; null for others.
  std::unique_ptr<CPDFBaseField> NewField(const char* type, std::uint32_t ff, CPDFTemplate* page);
  void ImportParentField(CPDFParsedObj* node, CPDFBaseField& child);
  // The keys of fields (shared and of the field's kind); false for a key
  // the field keeps as an extra entry.
  bool ImportFieldKey(CPDFParsedObj* entry, CPDFBaseField& field);
  // The lock (/Lock) and seed values (/SV) of a signature field; false for
  // other keys and fields (import/forms/import_sig_dicts.cpp).
  bool ImportSigFieldKey(CPDFParsedObj* entry, CPDFBaseField& field);
  void ReadSigLock(CPDFParsedObj* node, CPDFSigField& field);
  void ReadSeedValue(CPDFParsedObj* node, CPDFSigField& field);
  void ReadSeedCert(CPDFParsedObj* node, CPDFSigFieldSeed& seed);
  // The MDP and time-stamp parts of a seed value (resolved values); a
  // dictionary without entries makes none.
  void ReadSeedMDP(CPDFParsedObj* value, CPDFSigFieldSeed& seed);
  void ReadSeedTimeStamp(CPDFParsedObj* value, CPDFSigFieldSeed& seed);
  // A signature dictionary (/V) into the field's signature value.
  void ReadSigDict(CPDFParsedObj* node, CPDFSigField& field);
  // The barcode parameters (/PMD) of a text field; false when the value is
  // no dictionary with entries (it is then kept as it is).
  bool ReadBarcodeParams(CPDFParsedObj* node, std::unique_ptr<CPDFPMD>& slot);
  // After a signature field's keys: a signed field is left out of the
  // document (the engine notes it), an unsigned one becomes the field the
  // engine signs.
  void FinishSigField(CPDFBaseField& field);
  // A string or an array of strings (text, or bytes as they are).
  void ReadSigStrings(CPDFParsedObj* node, std::vector<std::unique_ptr<DOCDRV::CString>>& list, bool rawBytes);
  // A name or an array of names, without their "/".
  void ReadSigNames(CPDFParsedObj* node, std::vector<std::string>& list);
  // The selection of a choice field without a value, from its /I indices.
  void SelectChoiceIndices(CPDFParsedDict* dict, CPDFBaseField& field);
  // The form dictionary's entries the engine's form takes over, once.
  void ImportFormDict();
  // The form's calculation order (/CO): the fields of the file imported so
  // far, in the file's order.
  void ImportCalcOrder();
  // A default-appearance string (/DA) into its record; nothing for a value
  // that is no string. The font size follows the page's vertical scale, as
  // the rectangles of the fields and annotations do.
  void ReadDefaultAppearance(CPDFParsedObj* value, CPDFDefaultAppearance& da);
  // The XFA form of the form dictionary: one stream, or pairs of packet
  // name and stream.
  void ImportXFA(CPDFParsedObj* entry);
  // A stream of an XFA form as an engine object, null for anything else.
  DOCDRV::CBaseObject* ImportXFAStream(CPDFParsedObj* node);
  // The fonts of the form's /DR as form fonts under their resource names.
  void ImportFormFonts(CPDFParsedDict* resources);
  // The font of an entry of the form's /DR /Font, imported as the form's;
  // null when the entry gives no font.
  DRV_FONT::IFont* ImportFormFont(CPDFParsedObj* entry);
  // Whether a /DR /Font entry's value is, by its /BaseFont, the form's own
  // standard font its resource name stands for (/Helv, /ZaDb).
  bool NamesFormsOwnStandardFont(const std::string& resourceName, CPDFParsedObj* value);
  // Links whose named destination must be known once the names are in.
  void DropDanglingLinkNames();
  // Colour-space parts (import/resources).
  // `objNum`: the object the space was read from, -1 for one in place.
  IPDFColorSpace* NewColorSpace(std::int32_t family, CPDFParsedObj* params, int depth, std::int64_t objNum);
  // A space the list received since it held `before` spaces is marked as
  // the file's and named; the space itself is returned.
  IPDFColorSpace* MarkMadeSpace(IPDFColorSpace* space, std::int32_t before);
  IPDFColorSpace* ImportCalibratedSpace(std::int32_t family, CPDFParsedObj* params, int depth);
  IPDFColorSpace* ImportICCBasedSpace(CPDFParsedObj* params, int depth);
  // A new profile stream of the document read from a stream with /N, held
  // by no one yet.
  CICCProfStream* ReadICCProfile(CPDFParsedObj* node, CPDFParsedDict* stream, int depth);
  // The ICC-based space whose profile stream is the object recorded for a
  // stream reference; null for anything else.
  IPDFColorSpace* SpaceOfProfile(DOCDRV::CBaseObject* recorded);
  // The stream of a profile as read, kept with the profile for the readers
  // of copied values.
  void KeepProfileSource(CPDFParsedRef& ref, CPDFParsedDict* stream, CICCProfStream& profile, int depth);
  IPDFColorSpace* ImportIndexedSpace(CPDFParsedObj* params, int depth);
  IPDFColorSpace* ImportSeparationSpace(CPDFParsedObj* params, int depth);
  IPDFColorSpace* ImportDeviceNSpace(CPDFParsedObj* params, int depth);
  void ImportDeviceNAttributes(CPDFParsedObj* node, CDeviceNColorSpace& space, int depth);
  // The tint transform of a separation or DeviceN space, checked for the
  // number of inputs and outputs it is used with.
  IPDFFunction* ImportTintTransform(CPDFParsedObj* node, std::int32_t inputs, IPDFColorSpace& alternate, int depth);
  // An equal space of the document instead of the new one (the last of the
  // list), under duplicate checking or when `always`; the new one is
  // removed then. A separation equals one of the same colorant; one of
  // another alternate family or tint transform is reported with `objNum`.
  IPDFColorSpace* ShareEqualSpace(IPDFColorSpace* made, bool always = false, std::int64_t objNum = -1);
  // Records an engine object for a reference of a typed import, so that a
  // failed import can take it back.
  void RecordTyped(CPDFParsedRef* ref, DOCDRV::CBaseObject* object);
  // Equal objects of separate references or files are one object (duplicate
  // checking, or output prepared for PDF/A).
  bool FoldsEquals() const noexcept;
  // Metadata streams of pages, forms and other objects stay behind (the
  // caller asks so, or prepares the output for PDF/A, which writes its own).
  bool DropsMetadata() const noexcept {
    return (ImportFlags & ifPrepareForPDFA) || (ImportFlags2 & if2NoMetadata);
  }
  // Whether a metadata entry met now stays behind; the engine notes that
  // one did, so that a conversion can say so.
  bool DropMetadataEntry();
  // Watches an object from its creation to its end: when a lookup of a
  // recorded reference hands it out meanwhile, something made during its
  // reading refers to it, and it must not give way to an equal object.
  class CReachWatch {
   public:
    CReachWatch(const CPDFFile& file, const DOCDRV::CBaseObject* object);
    ~CReachWatch();
    CReachWatch(const CReachWatch&) = delete;
    CReachWatch& operator=(const CReachWatch&) = delete;
    bool Reached() const noexcept;

   private:
    const CPDFFile& m_File;
    std::size_t m_Index;
  };
  // Forgets the object recorded for a reference when the import that made
  // it ends in an exception: what leads to the reference again imports it
  // again (and fails as well) rather than finding it half read, and the
  // object, no longer in use, is not written.
  class CForgetOnFailure {
   public:
    CForgetOnFailure(CPDFFile& file, const CPDFParsedRef* ref, DOCDRV::CBaseObject& made) noexcept;
    ~CForgetOnFailure();
    CForgetOnFailure(const CForgetOnFailure&) = delete;
    CForgetOnFailure& operator=(const CForgetOnFailure&) = delete;

   private:
    CPDFFile& m_File;
    const CPDFParsedRef* m_Ref;
    DOCDRV::CBaseObject& m_Made;
    int m_Exceptions;
  };
  // When annotations a page lists were made for another page, sets aside
  // their records (fields apart) while it lives, so that the page gets
  // annotations of its own; the records come back when it ends.
  class CAnnotRecordsSetAside {
   public:
    CAnnotRecordsSetAside(CPDFFile& file, CPDFParsedArray& annots, const CPDFTemplate& page);
    ~CAnnotRecordsSetAside();
    CAnnotRecordsSetAside(const CAnnotRecordsSetAside&) = delete;
    CAnnotRecordsSetAside& operator=(const CAnnotRecordsSetAside&) = delete;

   private:
    CPDFFile& m_File;
    std::vector<std::pair<std::uint32_t, void*>> m_Records;
  };
  // The first other shading, pattern or halftone of the document equal to
  // the one made, or null.
  CPDFShading* FindEqualShading(const CPDFShading& made) const;
  CPDFPattern* FindEqualPattern(const CPDFPattern& made) const;
  CPDFHalftone* FindEqualHalftone(const CPDFHalftone& made) const;
  // Keys of a dictionary no member reads, kept as the object's extra
  // entries (stream keys left out).
  void CopyOtherKeys(CPDFParsedDict* dict, DOCDRV::CBaseObject& object, const char* const* known, int depth);
  // Graphics-state parts (import/resources).
  void ReadExtGStateKeys(CPDFParsedDict* dict, CPDFExtGState& state, int depth);
  // The /D entry of a graphics state into its dash array and phase.
  void ReadDashPattern(CPDFParsedObj* entry, CPDFExtGState& state, int depth);
  CPDFSoftMask* ImportSoftMask(CPDFParsedObj* node, int depth);
  // A halftone's /SpotFunction: a function, a name, or an array of names in
  // order of preference; raises for anything else.
  void ReadSpotFunction(CPDFParsedObj* node, CPDFHalftone& halftone, int depth);
  // A function or a name (/Identity, /Default); false when the value is neither.
  bool ReadFuncOrName(CPDFParsedObj* node, TFuncOrName& out, int depth);
  // /TR and /TR2: one function or name, or an array of them.
  bool ReadTransfer(CPDFParsedObj* node, std::vector<TFuncOrName>& out, int depth);
  // Functions of a stitching function (an array or one function).
  void ImportFunctionList(CPDFParsedObj* node, std::vector<IPDFFunction*>& out, int depth);
  // The decoded data of a stream of the file; raises when it cannot be decoded.
  void ReadDecodedStream(CPDFParsedObj* node, CPDFParsedDict* stream, std::vector<std::uint8_t>& out);
  void ImportResources(CPDFParsedObj* resources, CPDFTemplate& target, int depth);
  void ImportResourceEntries(CPDFParsedDict* dict, CPDFTemplate& target, int depth);
  // Whether an imported form without resources of its own names any (its
  // content holds a name), so that it needs those of what draws it.
  bool FormNeedsInheritedResources(CPDFParsedDict* stream, CPDFTemplate& form);
  // True when the target lists a resource of its own under a name that the
  // given resources use for another one.
  bool NamesClashWith(CPDFParsedObj* resources, const CPDFTemplate& target);
  // True when the target lists a resource other than this one under the
  // entry's name, for the entry's kind of resource.
  static bool NameHeldByAnother(const CPDFTemplate& target, std::int32_t typeCode, const CPDFParsedObj* entry,
                                const DOCDRV::CBaseResource* resource);
  // The page's content and resources as a form of their own, drawn on the target.
  CPDFTemplate* ImportContentAsForm(CPDFParsedObj* resources, CPDFParsedObj* contents, const TPDFRect& media,
                                    CPDFTemplate& target);
  // True for an object whose resources are being imported right now (the
  // page or form drawing the current one, or one drawing that).
  bool IsResourceScope(const DOCDRV::CBaseResource* resource) const;
  DOCDRV::CBaseResource* ImportResource(CPDFParsedObj* value, std::int32_t typeCode, int depth);
  // Whether an XObject entry names a kind the engine draws (image, form,
  // PostScript XObject); an entry without /Subtype or with another one is
  // damaged and fails to import.
  bool IsKnownXObject(CPDFParsedObj* entry);
  // A font resource as an engine font that decodes, measures and draws the
  // page's text and writes a copy of its dictionary; null when the font
  // import cannot use it (the caller copies it as a plain object then).
  DOCDRV::CBaseResource* ImportDocumentFont(CPDFParsedRef* ref, int depth);
  // The same for a font dictionary written in place inside /Font.
  DOCDRV::CBaseResource* ImportDirectFont(CPDFParsedDict* dict, int depth);
  // The font import's font of a font dictionary (by reference or in place);
  // null when it cannot be imported.
  DRV_FONT::IFont* ImportFontOf(CPDFParsedObj* value);
  // Whether a font resource is left out of the page rather than copied: a
  // Type 0 font that gave no font.
  bool IsDroppedFont(CPDFParsedObj* value);
  // A composite font of the document that a newly imported one can stand
  // in for: it draws from the same descendant font through the same
  // encoding CMap, and its map gives no code other text than the new one's
  // (the two maps are merged). Null otherwise.
  DRV_FONT::IFont* EqualCompositeFont(DRV_FONT::IFont* font) const;
  // Whether an imported font belongs where fonts imported now go: the
  // document's font list, or the form's default resources. Fonts are
  // folded only with fonts of the same place.
  bool OfTheListImportedInto(const DRV_FONT::IFont& font) const;
  // A standard font of the document's imported fonts that draws every code
  // of a newly imported one alike; null otherwise.
  DRV_FONT::IFont* EqualStandardFont(DRV_FONT::IFont* font) const;
  // The font of the document that stands for a newly imported one (its
  // dictionary `dict`), or null: an equal standard or composite font; a
  // composite one without ToUnicode stream takes over the new one's.
  DRV_FONT::IFont* EqualDocumentFont(DRV_FONT::IFont* font, CPDFParsedDict* dict, int depth);
  // A font of the document or an installed font that draws a newly
  // imported font without program, with the widths the file gives, or null.
  DRV_FONT::IFont* InstalledFontFor(DRV_FONT::IFont* font);
  // The caller's own standard font that draws a newly imported font
  // described by that standard name alone, in its code page and with its
  // widths, or null.
  DRV_FONT::IFont* OwnStandardFontFor(DRV_FONT::IFont* font);
  // The font of the document or the installed font that stands for a
  // newly imported one (the two above), or null.
  DRV_FONT::IFont* DocumentFontDrawing(DRV_FONT::IFont* font);
  void TakeOverToUnicode(CPDFType0& found, const CPDFType0& made, CPDFParsedDict* dict, int depth);
  // The copy of a composite font whose ToUnicode map took in another's
  // gives the merged map, in a stream of its own.
  void WriteMergedToUnicode(CPDFType0& found);
  // Keeps this file's font import (and what its fonts hold) with the document.
  void KeepFontImport();
  // The copy of a standard font's dictionary names the standard font.
  void WriteStandardName(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy);
  // The copy of a font dictionary takes over the character range and
  // widths the font import repaired.
  void TakeOverRepairedRange(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy);
  // Binds the copy of its dictionary to an imported font and lists the font
  // among the document's imported fonts, and, unless the form's default
  // resources brought it, in the document's font list.
  DOCDRV::CBaseResource* AdoptDocumentFont(DRV_FONT::IFont& font, CImportedFontCopy& slot, DOCDRV::CBaseObject* copy);
  // A direct value (a colour space name or array, an inline graphics state,
  // a font dictionary) as an object of its own.
  CPDFImportedObject* CopyDirectValue(CPDFParsedObj* value, std::int32_t typeCode, int depth);
  // The /Encoding dictionary of a copied font dictionary; an equal one of
  // the document stands for it.
  DOCDRV::CBaseObject* ImportFontEncoding(CPDFParsedRef* ref, int depth);
  // An encoding copied before that is equal to the one just made (which is
  // then no longer used), or the one just made.
  CPDFImportedObject* EqualEncoding(CPDFImportedObject& made);
  // Copies the /Differences of an encoding dictionary with its runs in
  // ascending order of their first codes; false (nothing copied) when the
  // array is in order already or is not a list of separate runs.
  bool CopySortedDifferences(CPDFParsedArray* array, DOCDRV::CBaseObject* owner, const char* key, int depth);
  // The /FontDescriptor of a copied font dictionary, with the bounding box
  // the font import gave it in place of an implausible one.
  DOCDRV::CBaseObject* ImportFontDescriptorCopy(CPDFParsedRef* ref, int depth);
  void KeepFirstFontFile(CPDFImportedObject& descriptor);
  // Notes the TrueType program of a descriptor whose /Subtype names no
  // program format: its copy leaves the name out.
  void NoteUntypedProgram(CPDFParsedRef* descriptorRef);
  // Whether a reference leads to a font dictionary the font import reads.
  // Where only a font can stand (a font resource, a list of fonts), any
  // /Subtype name will do: the font import reads a subtype it does not know
  // as a simple font. Elsewhere the subtype must be one of the font kinds.
  bool IsFontDictionaryRef(CPDFParsedRef* ref, bool fontPlace = false);
  CPDFTemplate* ImportForm(CPDFParsedRef* ref, CPDFParsedDict* stream, int depth);
  void ImportContents(CPDFParsedObj* contents, CPDFTemplate& target);
  // One content stream appended to the template; with shared, a stream a
  // page of this file showed before is that page's stream again.
  void ImportContentStream(CPDFParsedObj* node, CPDFTemplate& target, bool shared = false);
  // Content under a filter no standard names, kept as it is stored with its
  // filters (none under PDF/A preparation, which deletes it); false when the
  // filter entries cannot be taken over.
  bool KeepStoredContent(const TObjIdent& ident, CPDFParsedDict* stream, DOCDRV::CStreamObj& content);
  // The stored bytes of a stream, read as they are.
  void ReadRawStream(const TObjIdent& ident, CPDFParsedDict* stream, std::vector<std::uint8_t>& out);
  // Past the document's budget of stream data kept in memory, the data of an
  // imported stream leave memory. Data that are the stored bytes of `stream`
  // unchanged are read again from this file when the document is written,
  // where its bytes can be (a file of its own path, streams not encrypted,
  // the data whole in the file); other data (stream null: decoded or
  // rewritten data) go to the document's spill file.
  void MoveOutStreamData(CPDFImportedObject& object, CPDFParsedDict* stream);
  void MoveOutStreamData(CPDFEmbFile& file, CPDFParsedDict* stream);
  void MoveOutStreamData(DOCDRV::CStreamObj& content, CPDFParsedDict* stream);
  // Counts size bytes of stream data against the document's budget; true
  // once past it.
  bool PastStreamBudget(std::uint32_t size);
  // This file as the place imported streams are read from again, where the
  // size bytes of the stream lie there as they are used; null otherwise.
  DOCDRV::CByteStore* StoreOfStream(CPDFParsedDict* stream, std::uint64_t size);
  template <class TObject>
  void MoveOutData(TObject& object, CPDFParsedDict* stream);
  CPDFImportedObject* FindDuplicate(CPDFImportedObject* object);
  // Log entries of the import name the importer's source file; those of
  // the stream import name the one that holds it.
  void Warn(int line, const char* message, std::int64_t objNum);
  void WarnAt(int line, const char* message, std::int64_t objNum, std::int64_t offset);
  void WarnStreamImport(int line, const char* message, std::int64_t objNum);
  bool IsPageTreeNode(CPDFParsedObj* target);
  bool IsPageNode(CPDFParsedObj* target);

  CPDF& m_Engine;
  std::vector<TImportPage> m_Pages;
  bool m_PagesCollected = false;
  // Nodes of the page tree left out or pages taken in by its walk.
  std::int32_t m_PageTreeDamage = 0;
  // References recorded by the typed import running now (taken back when it fails).
  std::vector<CPDFParsedRef*> m_TypedRefs;
  int m_TypedNesting = 0;
  // Objects under a reach watch (innermost last) and whether a lookup
  // handed them out.
  struct TWatched {
    const DOCDRV::CBaseObject* Object;
    bool Reached;
  };
  mutable std::vector<TWatched> m_Watched;
  // Forms imported so far: a typed import that brought in forms keeps what
  // it made when it fails, since the forms' resources may use it.
  std::int32_t m_FormsImported = 0;
  std::vector<CPDFImportedObject*> m_Streams;  // imported streams, for the duplicate check
  // This file's store of the document's import files (valid while the
  // stores' generation is the one recorded).
  CImportedFileStore* m_FileStore = nullptr;
  std::uint64_t m_FileStoreGeneration = 0;
  std::int32_t m_SharedDuplicates = 0;
  int m_FormDepth = 0;
  // The objects whose resource dictionaries are being imported, one inside
  // the other, and the forms without resources of their own met in them
  // (with the nesting of the dictionary that lists them): such a form draws
  // with the resources of the content that draws it and is given them once
  // that dictionary has been imported.
  struct TInheritingForm {
    CPDFTemplate* Form;
    std::size_t Scope;
  };
  std::vector<CPDFTemplate*> m_ResourceScopes;
  // A page imported without content into this target: no content names its
  // resources, so one whose name the target already gives another resource
  // comes in under a name of its own.
  const CPDFTemplate* m_RenameClashesIn = nullptr;
  std::vector<TInheritingForm> m_InheritingForms;
  // Shared with the documents whose pages use the fonts it made.
  std::shared_ptr<CPDFFontImporter> m_Fonts;
  bool m_CatalogImported = false;
  std::int32_t m_DeferredError = 0;
  bool m_NavigationImported = false;
  // The page templates come with the first import that takes form fields.
  bool m_TemplatesImported = false;
  bool m_NamedDestsImported = false;
  bool m_NamedDestsWanted = false;  // a bookmark names a destination
  // Bookmarks with their /SE, until the structure tree is imported.
  std::vector<std::pair<CPDFBookmark*, CPDFParsedObj*>> m_BookmarkElements;
  std::vector<IAction*> m_OpenActions;  // actions whose /Next chain is being read
  std::uint32_t m_WarnedOnce = 0;
  // Local destinations left out because their page was not imported: the
  // callers log that, and only that, as a destination dropped.
  std::uint32_t m_DestsLeftOut = 0;
  // Page dictionaries of this file by node, for destinations.
  std::unordered_map<const CPDFParsedObj*, std::int32_t> m_PageIndex;
  // Nesting of annotations reached through replies and pop-ups.
  int m_AnnotDepth = 0;
  // Object numbers the pages' /Annots list (an FDF's /Annots for FDF
  // data), gathered on first need.
  std::unique_ptr<std::unordered_set<std::uint32_t>> m_ListedAnnots;
  std::vector<CPDFLinkAnnot*> m_ImportedLinks;
  // References in copied values to pages of this file that were not yet
  // imported when the value was copied; each gets its document page when
  // the page arrives (SetDocPage).
  struct TPendingPageRef {
    const CPDFParsedObj* Page;
    CPDFPageRef* Ref;
  };
  std::vector<TPendingPageRef> m_PendingPageRefs;
  // Streams left out for a filter no reader knows (reported once each).
  std::unordered_set<std::uint32_t> m_DroppedStreams;
  // The content streams of the pages imported, by object number: pages
  // that show one stream show one stream object. Imported streams are held
  // by the templates (an added stream counts one use more than it has
  // holders), so none of them is deleted while the file is open.
  std::unordered_map<std::uint32_t, DOCDRV::CStreamObj*> m_PageContentStreams;
  // Actions aimed at objects not yet imported: the action, the object
  // number of the target and, for a field list, the index of the name that
  // stands for the field meanwhile (kNoName otherwise).
  struct TPendingTarget {
    IAction* Action;
    std::uint32_t ObjNum;
    std::size_t NameIndex;
  };
  static constexpr std::size_t kNoName = static_cast<std::size_t>(-1);
  std::vector<TPendingTarget> m_PendingActionTargets;
  int m_FieldDepth = 0;
  // The /V names of imported buttons and button groups, which decide the
  // states of their widgets.
  std::unordered_map<const CPDFBaseField*, std::string> m_ButtonValues;
  // TrueType programs (parsed streams) copied without their /Subtype.
  std::unordered_set<const CPDFParsedObj*> m_UntypedPrograms;
  bool m_FormDictImported = false;
  // The fonts of the form's default resources are being imported.
  bool m_ImportingFormFonts = false;
  bool m_PrintSettingsRead = false;
  bool m_OCImported = false;
  // Groups of this file, which the default configuration switches.
  std::vector<CPDFOCGroup*> m_OCGroups;
  std::vector<const CPDFParsedArray*> m_OCOrderPath;  // layer-tree arrays being read
  std::unique_ptr<CPDFPrintSettings> m_PrintSettings;
  // The file's named destinations for the queries: the keys, and the value
  // node of each entry by its index.
  std::unique_ptr<CPDFNameTree> m_FileDests;
  std::vector<CPDFParsedObj*> m_FileDestValues;
};

} // namespace Tarvoni
