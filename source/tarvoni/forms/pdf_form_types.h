#pragma once
// The host constants of form fields: kinds, the combined flag word, check
// states, check-mark characters and the form-wide limits.

#include <cstdint>

#include "tarvoni/text/text_align.h"

namespace Tarvoni {

// Field kinds. Check boxes and radio groups answer one kind (1) when a
// widget compares itself with its parent.
enum TFieldType : std::int32_t {
  ftButton = 0, ftCheckBox = 1, ftRadioBtn = 2, ftComboBox = 3, ftListBox = 4, ftText = 5, ftSignature = 6,
  ftGroup = 7,
};

// The combined flag word: the PDF field flags (/Ff) at their own positions
// and, in bits 3 to 8, the widget's annotation flags shifted left by 3.
enum TFieldFlags : std::uint32_t {
  ffReadOnly = 0x1, ffRequired = 0x2, ffNoExport = 0x4,
  ffInvisible = 0x8, ffHidden = 0x10, ffPrint = 0x20, ffNoZoom = 0x40, ffNoRotate = 0x80, ffNoView = 0x100,
  ffMultiline = 0x1000, ffPassword = 0x2000, ffNoToggleToOff = 0x4000, ffEdit = 0x40000, ffSorted = 0x80000,
  ffFileSelect = 0x100000, ffMultiSelect = 0x200000, ffDoNotSpellCheck = 0x400000, ffDoNotScroll = 0x800000,
  ffComb = 0x1000000, ffRadioIsUnion = 0x2000000, ffCommitOnSelCh = 0x4000000,
};

// /Ff bits the writers add by kind.
constexpr std::uint32_t kFfRadio = 0x8000;
constexpr std::uint32_t kFfPushbutton = 0x10000;
constexpr std::uint32_t kFfCombo = 0x20000;

enum TCheckState : std::int32_t { cbUnknown = 0, cbChecked = 1, cbUnChecked = 2 };

// Check-mark characters of check boxes (ZapfDingbats).
enum TCheckBoxChar : std::int32_t {
  ccCheck = 0, ccCircle = 1, ccCross1 = 2, ccCross2 = 3, ccCross3 = 4, ccCross4 = 5, ccDiamond = 6, ccSquare = 7,
  ccStar = 8,
};

// Appearance states of push-button captions and images.
enum TButtonState : std::int32_t { bsUp = 0, bsDown = 1, bsRollOver = 2 };

// Colour types of the per-field colour operations.
enum TFieldColor : std::int32_t { fcBackColor = 0, fcBorderColor = 1, fcTextColor = 2 };

// Parents above a field that the walks up the tree follow at most: a tree
// deeper than this is taken as broken.
constexpr std::int32_t kMaxFieldDepth = 64;

} // namespace Tarvoni
