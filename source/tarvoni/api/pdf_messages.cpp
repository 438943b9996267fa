// Message texts of the engine error numbers. Every text starts with "%s: ",
// the place of the failing operation's name.
#include "tarvoni/api/pdf_messages.h"

#include <cstring>

namespace Tarvoni {
namespace {

// Shared text for numbers that have no message of their own. It fills the reserved slots of table
// 1 (215, 271, 326, 349, 415 and 416) and is the fallback of ErrorMessageText, so both cases read
// alike. It carries the same four-character prefix as the table entries, so a caller can format it
// or skip the prefix without asking which text it got. The table below refers to it by name, so it
// has to be declared first.
const char kUnknown[] = "%s: Unknown error!";

// Table 1 is indexed by error number minus 100, so position alone ties a text to its number: entry
// 0 is 100, entry 2 is 102 and entry 389 is 489. Inserting or removing a line shifts all later
// numbers, and with too few entries the last pointers would silently be null. A number without a
// text therefore keeps its slot with kUnknown. The bound 390 and the limits 100 and 489 are
// repeated in HasTableMessage, ErrorMessageText and ErrorMessageTable1 and must change together.
const char* const kMessages1[390] = {
    "%s: No open page!",  // 100
    "%s: No active font!",  // 101
    "%s: No pdf file in memory!",  // 102
    "%s: Open page detected!",  // 103
    "%s: Invalid page number!",  // 104
    "%s: Unknown error!",  // 105
    "%s: Cannot open file!",  // 106
    "%s: Orientation must be a multiple of 90!",  // 107
    "%s: Need additional viewer preference value or aditional value is incorrect!",  // 108
    "%s: Additional viewer preference value does not exit!",  // 109
    "%s: Viewer preference does not exist!",  // 110
    "%s: An open PDF file was in memory!",  // 111
    "%s: Font size must be greater zero!",  // 112
    "%s: Out of memory!",  // 113
    "%s: Error compressing stream!",  // 114
    "%s: Invalid value!",  // 115
    "%s: Font not found!",  // 116
    "%s: No start point! Set the start point with MoveTo beforehand!",  // 117
    "%s: No open path found!\nYou must create a path before calling this function.",  // 118
    "%s: No clipping path found!\nCall BeginClipPath, draw a path and then call ClipPath.",  // 119
    "%s: No open path found!",  // 120
    "%s: Floating point error: value is not a number!",  // 121
    "%s: MoveTo was called without drawing a path!",  // 122
    "%s: Open path found!\nYou must call StrokePath, FillPath or ClosePath finally to make a path visible!",  // 123
    "%s: Graphics state was saved but not restored!",  // 124
    "%s: Graphics state was not saved!",  // 125
    "%s: Line dash pattern contains invalid characters!",  // 126
    "%s: Error reading TrueType font!",  // 127
    "%s: CMAP table not found!",  // 128
    "%s: LOCA table not found!",  // 129
    "%s: POST table not found!",  // 130
    "%s: Name table not found!",  // 131
    "%s: Error reading name table!",  // 132
    "%s: This object type supports only RGB colors!",  // 133
    "%s: MAXP table not found!",  // 134
    "%s: HEAD table not found!",  // 135
    "%s: HHEA table not found!",  // 136
    "%s: GLYF table not found!",  // 137
    "%s: HMTX table not found!",  // 138
    "%s: Error writing font file!",  // 139
    "%s: Invalid handle!",  // 140
    "%s: Code page is not supported!",  // 141
    "%s: Clipping mode does not exist!",  // 142
    "%s: Fill mode does not exist!",  // 143
    "%s: Filename with no extension!",  // 144
    "%s: Unsupported image format!",  // 145
    "%s: Error reading image!",  // 146
    "%s: BitsPerPixel must be between 1 to 32!",  // 147
    "%s: Buffer is NULL!",  // 148
    "%s: Buffer length is shorter than expected!",  // 149
    "%s: String value cannot be NULL!",  // 150
    "%s: The PDF file was not created in memory!",  // 151
    "%s: The color space contains more or less colors than expexted!",  // 152
    "%s: Error reading color space!",  // 153
    "%s: Bounding box does not exist!",  // 154
    "%s: No open template detected!",  // 155
    "%s: No open pattern detected!",  // 156
    "%s: Unknown color mode!",  // 157
    "%s: The height must be greater or equal to the active font size or leading!",  // 158
    "%s: Unsupported image format!",  // 159
    "%s: File size is shorter than expected!",  // 160
    "%s: Unsupported file version!",  // 161
    "%s: Error reading file!",  // 162
    "%s: Unicode is not supported with Type1 fonts!",  // 163
    "%s: Radius must be greater zero!",  // 164
    "%s: Invalid file header!",  // 165
    "%s: Cannot find startxref!",  // 166
    "%s: Error reading trailer!",  // 167
    "%s: Unsupported compresion filter!",  // 168
    "%s: Stream object is shorter than expected!",  // 169
    "%s: Error decompressing stream!",  // 170
    "%s: Unsupported predictor function!",  // 171
    "%s: Stream contains invalid values!",  // 172
    "%s: Object number is greater than expected!",  // 173
    "%s: Offset does not match with object!",  // 174
    "%s: PDF file is encrypted but contains no valid ID!",  // 175
    "%s: Unsupported encryption filter!",  // 176
    "%s: String value is longer or shorter than excpected!",  // 177
    "%s: Need a password to decrypt the file!",  // 178
    "%s: Incorrect open password!",  // 179
    "%s: Incorrect owner password!",  // 180
    "%s: Wrong password!",  // 181
    "%s: Error reading xref!",  // 182
    "%s: Error reading Catalog object!",  // 183
    "%s: Error reading Page Tree!",  // 184
    "%s: Error reading dictionary array!",  // 185
    "%s: Error reading page type!",  // 186
    "%s: No open import file!",  // 187
    "%s: Page does not exist!",  // 188
    "%s: Scale factor must greater zero!",  // 189
    "%s: Error reading dictionary!",  // 190
    "%s: Error reading page: Media box not found!",  // 191
    "%s: Invalid object reference!",  // 192
    "%s: Cannot find page resources!",  // 193
    "%s: Error reading object!",  // 194
    "%s: Stream length is invalid or cannot be found!",  // 195
    "%s: PDF file contains less objects than expected!",  // 196
    "%s: Parent bookmark does not exist!",  // 197
    "%s: Destination type does not exist!",  // 198
    "%s: No open Article Thread",  // 199
    "%s: If the flag ifImportAsPage is set, you must open a page before calling this function!",  // 200
    "%s: Page is already imported! If the flag ifImportAsPage is set, a page cannot be imported or placed again!",  // 201
    "%s: This is a CJK font that does not support the selected code page!",  // 202
    "%s: CJK encodings are not supported with Type1 fonts!",  // 203
    "%s: The selected font does not support CJK encoding!",  // 204
    "%s: Selected CJK encoding is not supported by this font!",  // 205
    "%s: TrueType table is shorter than expected!",  // 206
    "%s: Search path were already added!",  // 207
    "%s: Path does not exist!",  // 208
    "%s: No valid files found in directory!",  // 209
    "%s: Cannot open metric file!",  // 210
    "%s: Cannot open font file!",  // 211
    "%s: Error reading AFM metric file!",  // 212
    "%s: Cannot find bounding box in PFB file!",  // 213
    "%s: Multiple Master fonts are not supported!",  // 214
    kUnknown,  // 215
    "%s: Operation canceled!",  // 216
    "%s: Parent field does not exist!",  // 217
    "%s: The Parent and child field type must be the same!",  // 218
    "%s: Duplicate export value!",  // 219
    "%s: The field name cannot be an empty string!",  // 220
    "%s: Duplicate field names are only allowed for fields of the same type!",  // 221
    "%s: The export value cannot be an empty string!",  // 222
    "%s: Form fields do not support symbol fonts!",  // 223
    "%s: An open continue text block is still active!",  // 224
    "%s: You must call BeginContinueText() before AddContinueText()!",  // 225
    "%s: Field must be a handle of a combo box or list box!",  // 226
    "%s: The field width or height is too small!",  // 227
    "%s: Field must be a text field handle!",  // 228
    "%s: Content stream contains unbalanced save/restore operators!",  // 229
    "%s: Content stream contains undefined operators!",  // 230
    "%s: Stack is not initialized!",  // 231
    "%s: Pointer cannot be NULL!",  // 232
    "%s: Invalid template index!",  // 233
    "%s: Enum constant is not defined!",  // 234
    "%s: Invalid action handle!",  // 235
    "%s: Invalid object handle!",  // 236
    "%s: Event is not defined for the selected object type!",  // 237
    "%s: This is not a JavaScript action!",  // 238
    "%s: An action for the specified event is already defined!",  // 239
    "%s: Invalid object type!",  // 240
    "%s: Source and destination action are the same!",  // 241
    "%s: Operation or property is not defined for the selected field type!",  // 242
    "%s: Duplicate JavaScript name!",  // 243
    "%s: The text color must not be transparent!",  // 244
    "%s: Name tree is too large!",  // 245
    "%s: Duplicate value!",  // 246
    "%s: Invalid field handle!",  // 247
    "%s: Action must be a handle of a submit or reset form action!",  // 248
    "%s: Field not found!",  // 249
    "%s: Unsupported color depth!",  // 250
    "%s: Invalid image index!",  // 251
    "%s: Unknown metafile format!",  // 252
    "%s: The line width must be smaller than Distance / 2!",  // 253
    "%s: Font size is too large!",  // 254
    "%s: Invalid action index!",  // 255
    "%s: Stream was not changed!",  // 256
    "%s: CJK Unicode code pages must be used with the ANSI version of a text method!",  // 257
    "%s: GDI is unable to convert the WMF file to EMF!",  // 258
    "%s: Clipping draw modes are not allowed inside of continue text blocks!",  // 259
    "%s: Lefthand width of the list is too large!",  // 260
    "%s: Number of nested list levels exceeded",  // 261
    "%s: Restore list without preceeding create list!",  // 262
    "%s: Image format is not a supported multipage image format!",  // 263
    "%s: Unable to create a temp file!",  // 264
    "%s: Cannot write buffer to temp file!",  // 265
    "%s: This image format is currently disabled!",  // 266
    "%s: This function is supported on Windows only!",  // 267
    "%s: Check box names inside a group field must be unique!",  // 268
    "%s: Value index does not exist!",  // 269
    "%s: You must set the start point with MoveTo() before drawing a line!",  // 270
    kUnknown,  // 271
    "%s: Cannot open certificate file -> Check file path and password!",  // 272
    "%s: Cannot create signature!",  // 273
    "%s: Cannot get user certificate!",  // 274
    "%s: Cannot find the certificate owner. This certificate cannot be used to sign a PDF file!",  // 275
    "%s: Cannot get private key!",  // 276
    "%s: Invalid private / public key pair!",  // 277
    "%s: A field name must not contain a period character (.)!",  // 278
    "%s: Certificates with 2048 or 4096 bit encrpyted keys are not supported!",  // 279
    "%s: CJK support was disabled -> Check your configuration in drv_type!",  // 280
    "%s: PDF import was disabled -> Check your configuration in drv_type!",  // 281
    "%s: Error reading certificate file!",  // 282
    "%s: Invalid ASN1 object length!",  // 283
    "%s: Unknown certificate file format!",  // 284
    "%s: Invalid ASN1 version!",  // 285
    "%s: Invalid or damaged ICC profile!",  // 286
    "%s: Unsupported ICC device class!",  // 287
    "%s: Unsupported ICC input color space!",  // 288
    "%s: PDF/X or PDF/A compliant PDF files must not be encrypted!",  // 289
    "%s: PDF/X and PDF/A compliant PDF files require an ICC Profile! -> See AddRenderingIntent()",  // 290
    "%s: Error reading PDF function!",  // 291
    "%s: Image stream uses an unknown filter!",  // 292
    "%s: Error reading font!",  // 293
    "%s: Unknown font format!",  // 294
    "%s: The callback function cannot be NULL!",  // 295
    "%s: Font does not support symbol encoding!",  // 296
    "%s: Resource object not found!",  // 297
    "%s: Invalid inline color space found!",  // 298
    "%s: Open path found! Text cannot be drawn into an open path; the path is discarded!",  // 299
    "%s: No graphics state values are set!",  // 300
    "%s: File uses multiple device color spaces!",  // 301
    "%s: Print flag of %d annotations changed to printable!",  // 302
    "%s: Removed %d transfer functions in extendet graphic states!",  // 303
    "%s: Stack overflow!",  // 304
    "%s: Stack underflow!",  // 305
    "%s: Font contains an invalid or damaged encoding!",  // 306
    "%s: File contains tranfer functions!",  // 307
    "%s: Non-embedded font found!",  // 308
    "%s: Missing glyph!",  // 309
    "%s: File contains layers!",  // 310
    "%s: The Interploate key of an inline image is set to true!",  // 311
    "%s: %d Prohibited annotations deleted!",  // 312
    "%s: File contains prohibited multimedia annotations!",  // 313
    "%s: %d Actions deleted!",  // 314
    "%s: File contains prohibited actions!",  // 315
    "%s: %d JavaScripts deleted!",  // 316
    "%s: File contains prohibited JavaScript functions!",  // 317
    "%s: Invalid rendering intent found!",  // 318
    "%s: File contains transparent objects!",  // 319
    "%s: File contains form fields!",  // 320
    "%s: File contains 3D annotations!",  // 321
    "%s: Non embedded CID font found!",  // 322
    "%s: Invalid embedded font file found!",  // 323
    "%s: One or more digital signatures were deleted!",  // 324
    "%s: %d Damaged or prohibited annotations deleted!",  // 325
    kUnknown,  // 326
    "%s: Unsupported ICC Profile version!",  // 327
    "%s: This profile does not support the requied color space!",  // 328
    "%s: JPEG2000 compressed image found!",  // 329
    "%s: Unknown 3D View base transformation!",  // 330
    "%s: Field of view (FOV) must be between 0 and 180 for perspective views, greater zero otherwise!",  // 331
    "%s: The 3D View handle must not be NULL!",  // 332
    "%s: OpenType fonts are not allowed in PDF/A 1!",  // 333
    "%s: Required glyph not found!",  // 334
    "%s: Embedded files were deleted!",  // 335
    "%s: Prohibited OPI comments were deleted!",  // 336
    "%s: The Key must be defined as 7 bit ASCII string without escape or space characters!",  // 337
    "%s: Mutliple documents with layers cannot be imported!",  // 338
    "%s: Cannot replace damaged font %s! Original font not found!",  // 339
    "%s: Font \"%s\" does not allow embedding!",  // 340
    "%s: Font embedding is required but not allowed due to licensing restrictions. Cannot load font!",  // 341
    "%s: Font contains an invalid hmtx table!",  // 342
    "%s: Invalid date / time value!",  // 343
    "%s: Data type for key \"%s\" does not match definition in collection field!",  // 344
    "%s: Feature or value not supported!",  // 345
    "%s: No open collection!",  // 346
    "%s: Mulitple columns are set to column index %d!",  // 347
    "%s: The document contains already a destination with this name!",  // 348
    kUnknown,  // 349
    "%s: RC4 encryption and decryption was disabled! -> Check your configuration in drv_type!",  // 350
    "%s: Signing is not possible due to disabled signature handler!",  // 351
    "%s: Hidden signatures are not allowed in PDF/A compliant PDF files!",  // 352
    "%s: %d Hidden signature fields changed to visible!",  // 353
    "%s: PDF file contains OPI comments!",  // 354
    "%s: PDF file contains embedded files!",  // 355
    "%s: Cannot convert the PDF file without invalidating the digital signature!",  // 356
    "%s: The parameter %s contains invalid values!",  // 357
    "%s: The EMF converter was disabled! -> Check your configuration in drv_type!",  // 358
    "%s: Invalid base or alternate color space!",  // 359
    "%s: XFA form found!",  // 360
    "%s: XFA Forms cannot be edited with Tarvoni!",  // 361
    "%s: Embedded font contains inconsistent glyph widths!",  // 362
    "%s: Error reading postscript calculator function!",  // 363
    "%s: A DeviceN color space cannot contain more than 32 colorants!",  // 364
    "%s: Error applying the bidirectional algorithm!",  // 365
    "%s: Multibyte strings cannot be replaced with ReplacePageText()!",  // 366
    "%s: Cannot create device context for font selection!",  // 367
    "%s: The image buffer must not be compressed! Set the flag pfDecomprAllImages in ParseContent()!",  // 368
    "%s: No image in memory! You must call CreateImage() before this function!",  // 369
    "%s: Cannot process LZW encoded PDF files or inline images with disabled LZW decoder!",  // 370
    "%s: Cannot process CCITT Fax encoded images with disabled CCITT Fax decoder!",  // 371
    "%s: The source and destination template cannot be the same!",  // 372
    "%s: Cannot create font iterator; no system fonts loaded!",  // 373
    "%s: Cannot get fork size!",  // 374
    "%s: No open tag found!",  // 375
    "%s: You must create a structure before calling this function!",  // 376
    "%s: Open tag found! All tags must be closed before closing a page or template!",  // 377
    "%s: Charstring contains unknown CFF operators!",  // 378
    "%s: Too many nested subr calls in charstring!",  // 379
    "%s: Unknown charstring format!",  // 380
    "%s: LZW compressed inline image found!",  // 381
    "%s: A number value in content stream exceeds PDF limits!",  // 382
    "%s: Content stream contains unbalanced save/restore graphic state operators!",  // 383
    "%s: Content stream exceeds nested graphic states limit!",  // 384
    "%s: CID font uses non-embedded CMap!",  // 385
    "%s: Alternate image found!",  // 386
    "%s: Number of components does not match the number of components of the color space!",  // 387
    "%s: The use of PostScript XObjects is prohibited in PDF/A!",  // 388
    "%s: Either the Open or Owner password is not reversible!",  // 389
    "%s: AES encryption and decryption was disabled! -> Check your configuration in drv_type!",  // 390
    "%s: Certificate uses an unsupported encrpytion key length!",  // 391
    "%s: The colorant %s is not defined in the color space!",  // 392
    "%s: Colorant missmatch: \"%s\" refers to \"%s\" in the Separation color space!",  // 393
    "%s: Content stream contains undefined operators!",  // 394
    "%s: One or more Metadata streams were deleted!",  // 395
    "%s: File contains a damaged font!",  // 396
    "%s: Name length exceeds PDF limits!",  // 397
    "%s: CFF table not found!",  // 398
    "%s: No form fields in memory!",  // 399
    "%s: Font: \"%s\" %d Glyphs not found!",  // 400
    "%s: This is no valid CMap file!",  // 401
    "%s: Error loading CMap file!",  // 402
    "%s: CMap file not found!",  // 403
    "%s: Required base cmap file not found!",  // 404
    "%s: The ~rearrangedfont operator is not permitted in PDF compatible CMaps!",  // 405
    "%s: The ~usematrix operator is not permitted in PDF compatible CMaps!",  // 406
    "%s: Glyph metrics of alternate font are not compatible!",  // 407
    "%s: Structure size must be set to sizeof(StructureName)!",  // 408
    "%s: Cannot load required CID to Unicode CMap file!",  // 409
    "%s: CID font and CMap file are incompatible!",  // 410
    "%s: Cannot find usp10.dll. Uniscribe features are disabled!",  // 411
    "%s: Required Uniscribe function not found. Uniscribe features are disabled!",  // 412
    "%s: Tagging is disabled! Maybe two PDF files with tagging information imported?",  // 413
    "%s: Invalid font index!",  // 414
    kUnknown,  // 415
    kUnknown,  // 416
    "%s: CloseAndSignFileExt() must be called before this function!",  // 417
    "%s: Required font: \"%s\" not found!",  // 418
    "%s: Invalid image mask found in inline image!",  // 419
    "%s: Object number has wrong format!",  // 420
    "%s: Name object with zero length!",  // 421
    "%s: Error reading page object!",  // 422
    "%s: Unknown soft mask type!",  // 423
    "%s: Cannot find a free object link name!",  // 424
    "%s: Cannot write data to output file!",  // 425
    "%s: No open layer in memory!",  // 426
    "%s: XFA Forms cannot be merged!",  // 427
    "%s: Content stream ends with unconsumed operators on the stack!",  // 428
    "%s: Number of operants does not match with operator!",  // 429
    "%s: Too many nested marked content operators!",  // 430
    "%s: EMC operator without preceding BMC or BDC operator!",  // 431
    "%s: No open output file!",  // 432
    "%s: Missing StructParents array in ParentTree! Structure Tree is damaged!",  // 433
    "%s: The Rasterizer was disabled! -> Check your configuration in drv_type!",  // 434
    "%s: Scanline length is too short for the specified pixel format!",  // 435
    "%s: PKCS#7 object is longer than specified! Expected length: %d, Current length: %d!",  // 436
    "%s: Unable to create a new thread!",  // 437
    "%s: Cache is not initialized!",  // 438
    "%s: Content stream contains a damaged or invalid inline image!",  // 439
    "%s: Cannot open Gray ICC Profile!",  // 440
    "%s: Cannot open RGB ICC Profile!",  // 441
    "%s: Cannot open CMYK ICC Profile!",  // 442
    "%s: Cannot open Device Profile!",  // 443
    "%s: Object exceeds maximum recursion depth!",  // 444
    "%s: Missing font resource!",  // 445
    "%s: Cannot load TrueType glyph. Glyph table is damaged!",  // 446
    "%s: Combo box is not editable. Set the field flag ffEdit before editing the field's value!",  // 447
    "%s: Tables and rows do not support foreground objects!",  // 448
    "%s: The parent node cannot be empty!",  // 449
    "%s: Maximum number of indirect objects exceeded! Allowed: 8388607\nObjects in memory: %d",  // 450
    "%s: Cannot open soft proof profile!",  // 451
    "%s: Font \"%s\" not found!",  // 452
    "%s: Font \"%S\" not found!",  // 453
    "%s: Cannot open proxy!",  // 454
    "%s: This is no valid EMF spool file!",  // 455
    "%s: Invalid GDI subset font!",  // 456
    "%s: The content stream contains an invalid transformation matrix!",  // 457
    "%s: Unsupported proof color space!",  // 458
    "%s: Font %s prohibits editing! Fields which use this font should be set to read only!",  // 459
    "%s: Media box exceeds PDF limits! A PDF page cannot be larger than 14400 x 14400 units!",  // 460
    "%s: Missing transparency group in soft mask!",  // 461
    "%s: Invalid soft mask background color space!",  // 462
    "%s: Name length exceeds Tarvoni limits!",  // 463
    "%s: Color management must be initialized before calling this function!",  // 464
    "%s: The base color space of the device profile must be Gray, RGB, or CMYK!",  // 465
    "%s: The parent bookmark is already a child of this bookmark!",  // 466
    "%s: A dictionary contains more than 4095 elements!",  // 467
    "%s: A transparency group uses an invalid blending color space!",  // 468
    "%s: %d prohibited Postscript XObjects deleted!",  // 469
    "%s: The OCG contains no Content Usage dictionary!",  // 470
    "%s: An array contains more than 8191 elements!",  // 471
    "%s: Printing is not supported on this operating system!",  // 472
    "%s: The parameter DC cannot be NULL!",  // 473
    "%s: The device profile is required for CMYK output!",  // 474
    "%s: Feature or value is supported by markup annotations only!",  // 475
    "%s: Overprint mode must be zero!",  // 476
    "%s: Application events are prohibited in PDF/A!",  // 477
    "%s: Invalid UTF-8 colorant names of %d color spaces were changed!",  // 478
    "%s: The OnReplaceICCProfile callback function must be set to convert this file successfully!",  // 479
    "%s: Page references prohibited notdef glyph!",  // 480
    "%s: Halftones are prohibited in PDF/A 2 and 3!",  // 481
    "%s: %d Halftone screens deleted!",  // 482
    "%s: Presentations are prohibited in PDF/A 2 and 3!",  // 483
    "%s: %d Presentation settings deleted!",  // 484
    "%s: Bounding box exceeds PDF limits!",  // 485
    "%s: Invalid glyph index!",  // 486
    "%s: Missing Type3 font encoding!",  // 487
    "%s: FlushPages() and can encryption cannot be combined. Import the resulting file again and encrypt it.",  // 488
    "%s: Missing ZUGFeRD XML invoice!",  // 489
};

// Table 2 has its own base, with entry 0 standing for kFirstTable2Number. Its size follows from
// the two limits: widening the range without adding texts leaves null pointers at the end, while
// more texts than the range holds do not compile. The entries are numbered 1100 to 1134, which
// makes 1134 - 1100 + 1 = 35 texts. The numbers 490 to 1099 belong to neither table. Texts are not
// unique, for example 1114 and 1116 read the same, so a number cannot be recovered from its text.
const char* const kMessages2[kLastTable2Number - kFirstTable2Number + 1] = {
    "%s: TrueType font exceeds maximum size of 32768 bytes!",  // 1100
    "%s: Type1 fonts are not supported in PCL mode!",  // 1101
    "%s: No open document detected!",  // 1102
    "%s: An open document is already in memory!",  // 1103
    "%s: The output stream cannot be NULL!",  // 1104
    "%s: Pixel format is not supported by this encoder!",  // 1105
    "%s: CCITT Fax compression requires 8 bit gray input!",  // 1106
    "%s: The color space cannot be changed inside an open page!",  // 1107
    "%s: This function is not implemented!",  // 1108
    "%s: Value exceeds valid range!",  // 1109
    "%s: Path is too large!",  // 1110
    "%s: No feature configuration available!",  // 1111
    "%s: No standard font handler available!",  // 1112
    "%s: This is not a valid PCL 6 stream!",  // 1113
    "%s: Unknown PCL 6 operator!",  // 1114
    "%s: Wrong data type used in PCL 6 Stream!",  // 1115
    "%s: Unknown PCL 6 operator!",  // 1116
    "%s: PCL 6 stream contains unknown escape sequences!",  // 1117
    "%s: ASCII PCL 6 streams are not supported!",  // 1118
    "%s: Unknown constant set to required property!",  // 1119
    "%s: No free pattern ID available!",  // 1120
    "%s: User defined stream with unknown format found!",  // 1121
    "%s: Required parameter for PCL 6 operator not found!",  // 1122
    "%s: ExecStream: Embedded stream not found!",  // 1123
    "%s: PCL 6 stream contains invalid operator sequences!",  // 1124
    "%s: Pattern for brush or pen source is not defined!",  // 1125
    "%s: Required indexed color space for a pattern not found!",  // 1126
    "%s: Multiple definitions of the same font found!",  // 1127
    "%s: User defined streams with another endian configuration as the session are not supported!",  // 1128
    "%s: Delta row compression is not supported in protocol version 2.0!",  // 1129
    "%s: SetDefaultGS operator is not supported in protocol version 2.0!",  // 1130
    "%s: PCL 5 font selection strings are supported in protocol version 3.0 only!",  // 1131
    "%s: Glyph rendering error!",  // 1132
    "%s: The image was loaded with another orientation!",  // 1133
    "%s: Maximum glyph count reached!",  // 1134
};

} // namespace

// Tells whether the number falls in the range of either table, without looking at the entry. A
// reserved slot counts as present: 215 gives true although its text is kUnknown, while 99, 490 and
// 1099 give false. TableMessageBody relies on this to keep numbers outside the tables apart from
// the reserved ones, so the ranges here must match those in ErrorMessageText.
bool HasTableMessage(std::uint32_t number) {
  // Both ends of each range are inclusive. The gap between the ranges has to stay excluded: a
  // single test from 100 to kLastTable2Number would accept 600, for which ErrorMessageText has
  // only the fallback.
  return (number >= 100 && number <= 489) || (number >= kFirstTable2Number && number <= kLastTable2Number);
}

// Tries table 1, then table 2, then falls back to kUnknown, so the result is not null as long as
// the tables are filled. The first %s takes the operation's name, and some texts need more
// arguments after it: 302 a %d, 339 a second %s, 400 a %s and a %d, 453 a %S where 452 has %s.
// Whoever formats the text must supply them in that order and of matching types. The pointer
// refers to static storage and must not be freed or written to.
const char* ErrorMessageText(std::uint32_t number) {
  // The range test must come before the subtraction: the number is unsigned, so 99 - 100 would
  // wrap to 4294967295 and index far outside the array. Once the test has passed, the index runs
  // from 0 to 389; 112 gives entry 12, the font size text.
  if (number >= 100 && number <= 489) return kMessages1[number - 100];
  // The second table's own base is subtracted, not 100: 1102 less 1100 gives entry 2, the text
  // about no open document, whereas 1102 less 100 would give 1002, beyond the end of either table.
  if (number >= kFirstTable2Number && number <= kLastTable2Number) return kMessages2[number - kFirstTable2Number];
  // Reached by numbers below 100, between the tables and above the second one, for example 0, 490
  // or 1135. Returning a text with the usual prefix instead of null lets a caller format it with
  // the operation's name like the others.
  return kUnknown;
}

// Gives the message without the place for the operation's name; ErrorCodeMessage, which has no
// such name, builds on it. Null means the number is in neither table, which ErrorMessageText alone
// cannot tell, because its fallback is also the text of the reserved slots. The result points into
// the stored text and is no copy, so it must not be freed. Later conversions stay in it: the body
// for 302 still holds its %d, which then takes the first argument.
const char* TableMessageBody(std::uint32_t number) {
  // The 4 is the length of the prefix: percent sign, s, colon and space. The text for 100 thus
  // starts at the N of "No open page!". The table texts and kUnknown must keep exactly this
  // prefix, or the body would lose letters or begin with a rest of it. The entry must not be null
  // either, since the addition is made without looking at the pointer.
  return HasTableMessage(number) ? ErrorMessageText(number) + 4 : nullptr;
}

// Turns an error number into the position within its own table. The result does not say which
// table that is: 100 and 1100 both give 0, 102 and 1102 both give 2, so a caller needs the number
// as well. Numbers in neither table are not rejected: 490 gives 390 and 50 gives -50.
// ErrorMessageTable1 answers both with null, as -50 becomes 4294967246 when converted to its
// unsigned parameter.
std::int32_t ErrorMessageIndex(std::uint32_t number) {
  // Table 2 has to be tested first, because the final return treats whatever is left as belonging
  // to table 1. Without this branch 1102 would give 1002 instead of 2.
  if (number >= kFirstTable2Number && number <= kLastTable2Number)
    return static_cast<std::int32_t>(number - kFirstTable2Number);
  // The result is signed and can go below zero: 0 gives -100, 99 gives -1, and 100 gives the first
  // slot. There is no upper check, so 389 is the last result from here that names an entry of
  // table 1.
  return static_cast<std::int32_t>(number) - 100;
}

// Takes an error code, which is the negated error number, rather than the number itself. For -102
// the code is negated to 102 and TableMessageBody supplies "No pdf file in memory!". Unlike
// ErrorMessageText, the result has no place for an operation's name, and unlike TableMessageBody
// it replaces null by a fixed text, so it can be shown without a null test. Code 0 becomes number
// 0, which is in neither table, and gives that fixed text as well, not an empty string.
const char* ErrorCodeMessage(std::int32_t code) {
  // The negation is done in unsigned arithmetic because negating -2147483648 as a signed value
  // would overflow; here it wraps, and the mask leaves 0. Only the low 24 bits of the negated
  // value count as the number: -16777318 becomes 16777318, which is 16777216 + 102, and the mask
  // leaves 102. Masking before negating would leave the high bits set. A positive 102 does not
  // find the text of 102: it becomes 16777114, which is in neither table.
  const char* text = TableMessageBody((0u - static_cast<std::uint32_t>(code)) & 0x00FFFFFFu);
  // Two different unknown texts can come out of here: -490 has no table entry and gives this one,
  // whereas -215 meets a reserved slot and gives "Unknown error!" from kUnknown. This literal has
  // no prefix, because the skipping of four characters has already been done for table texts.
  return text ? text : "Unknown error code";
}

// Reads table 1 by position, not by number: index 0 is the text of 100 and index 389 that of 489,
// which is what ErrorMessageIndex gives for those numbers. The text comes back with its prefix.
// Null marks the end, so a caller can count up from 0 until null to walk the table; reserved slots
// do not stop the walk, as they hold kUnknown. The index of a table 2 number does not belong here:
// 1102 has index 2, which reads the text of 102.
const char* ErrorMessageTable1(std::uint32_t index) {
  // One comparison covers both ends, because the index is unsigned and a negative argument arrives
  // as a large value: -1 becomes 4294967295 and gives null. The 390 must equal the array's bound;
  // raised alone, it would let the read run past the last entry.
  return index < 390 ? kMessages1[index] : nullptr;
}

} // namespace Tarvoni
