// The keys the modules read that switch a stage on or off, or mark what a
// stage or the scanner has already done, rather than tune a stage; see
// SwitchSettings.h.
#include "pageprep/SwitchSettings.h"

#include <iterator>

#include "pageprep/EdgeDiagnostics.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"

namespace pageprep {
namespace {

// The switches, marks and numbers here are only compared (with 1, with 0,
// with a format, a turn or a size), never computed with: any value means
// something.
constexpr double kAnyLow = -kAnyInt - 1;
// Builds a row with preset 0, so a flag counts as off until something sets it. The type is kBool,
// yet the range is the full one of kAnyLow to kAnyInt: a stored 2 is in range, although a test
// such as switch_on, which compares with 1, reads it as off. The rows are constexpr, so key and
// meaning must be constant expressions, such as literals or constexpr names; a key put together at
// run time cannot be listed through these helpers.
constexpr SettingInfo flag(const char* key, const char* meaning) {
  return SettingInfo{key, SettingType::kBool, 0, kAnyLow, kAnyInt, meaning};
}
// Unlike flag, takes the preset from the row, and each row below passes 0. For kInputFormatKey
// that 0 lies outside the formats 1 to 3, so the preset cannot be mistaken for a format that
// prepare_sheet has written. The range sets no useful limit: a negative dot width or row count
// lies within it too, so code that reads such a number cannot rely on this table to keep it
// positive.
constexpr SettingInfo number(const char* key, double preset, const char* meaning) {
  return SettingInfo{key, SettingType::kInt, preset, kAnyLow, kAnyInt, meaning};
}
// The 0 only fills the numeric preset field, and kNoRangeLo and kNoRangeHi stand where the other
// helpers give real limits. A text row therefore carries no default text.
constexpr SettingInfo text(const char* key, const char* meaning) {
  return SettingInfo{key, SettingType::kText, 0, kNoRangeLo, kNoRangeHi, meaning};
}
// The one helper here with a narrow range, 0 to 255. It agrees with how the settings loader stores
// such keys: the ending ".Byte" selects type BYTE with size 1, and store_typed_setting then keeps
// only the low eight bits, so a text value of 300 is stored as 44 and not refused.
constexpr SettingInfo byte(const char* key, const char* meaning) {
  return SettingInfo{key, SettingType::kByte, 0, 0, 255, meaning};
}

// The switches that the operations text writes for its flags, and that a
// host may give itself.
constexpr SettingInfo kOperationSwitches[] = {
    flag("ColorDetect.Enable", "Judge whether the page is colour (_DoColorDetection_)."),
    flag("Nivra.Blank.Page.Deletion.Enable", "Leave blank pages out (_DoBlankPageDetection_)."),
    flag("CSBkgDet.Enable", "Find the scanner's backing (_DoScannerBkgFill_)."),
    flag(kFillHolesKey, "Fill punch holes (_DoHoleFill_)."),
    flag("CRotate.Enable", "Turn the page by quarter turns (_Do90DegreeRotation_)."),
    number("DetectOrientation.Found.Front", 0, "Quarter turns of the front side, given or found."),
    number("DetectOrientation.Found.back", 0, "Quarter turns of the back side, given or found."),
    flag("Color.BackgroundBleach.Enable", "Bleach the page's background (_DoBleach)."),
    flag(kPageDetectionSwitchKey, "Detect the page (0: use the stored detection record)."),
    number(kInputFormatKey, 0, "The input's colour format (1 colour, 2 grey, 3 bitonal)."),
    flag("front_side.Bool", "The side is a front side."),
    flag("scan_duplex", "Both sides of the sheet are scanned."),
};

// Switches of stages that no operation flag sets, and the host's own flags
// that a stage consults.
constexpr SettingInfo kStageSwitches[] = {
    flag("CDespeck.Enable", "Remove small dots (with Despeckle_enable_despeckle)."),
    flag("Despeckle_enable_despeckle", "Remove small dots (with CDespeck.Enable)."),
    number("Despeckle.speckle_width", 0, "Widest dot removed, in pixels."),
    number("Despeckle.speckle_height", 0, "Highest dot removed, in pixels."),
    flag("CDPICorr.Enable", "Correct the resolution the scanner reports."),
    flag("CColorCorr.Enable", "Correct the page's colours from a coefficient file."),
    flag("CDumpImg.dump_src_images", "Write each input side to a file."),
    text("CDumpImg.dumped_image_path", "The folder the dump files go to."),
    text("scan_model", "The scanner's name in the dump file names."),
    number("CDumpImg.truncate_bottom", 0, "Rows left off the bottom of a dumped side."),
    flag(kTimingSwitchKey, "Write the stages' timings."),
    text(kTimingPathKey, "The file the timings go to."),
    flag(kEdgeDiagnosticsKey, "Write the page detection's edge diagnostics."),
    number("Barcode.sw.algorithm", 0, "The host's barcode reader, which keeps the threshold source."),
    flag("Nivra.Blank.Page.Detect.Only", "Judge blank pages but keep them."),
    flag(kIgnoreHolesKey, "Leave punch holes out of the blank-page judgement."),
    number("ColorDetect.ColorSelection.Choice", 0, "What the colour judgement chooses between."),
    flag("Prefetch.Active", "The host reads ahead (the bleach then keeps colour)."),
    flag("AdvancedThreshold_Enabled", "The host's advanced threshold is on."),
    flag("QvxScsi.Color.Bitonal.Switching.Capable", "The scanner can switch between colour and bitonal."),
};

// Marks the stages leave on a side (a host sets one to skip the stage), and
// the scanner backing the page detection measured.
constexpr SettingInfo kStateMarks[] = {
    flag("CSkewDetect.Processing_Done.Bool", "The page detection has run on the side."),
    flag("CAOrient.Processing_Done.Bool", "The orientation has run on the side."),
    flag("CBlkPage.Processing_Done.Bool", "The blank-page stage has run on the side."),
    flag("CBlkPage.Blank_Page_Detection_Done.Bool", "The side has been judged blank or not."),
    flag("Nivra.Blank.Page.Is.Blank", "The side is blank."),
    flag("CHoleDet.Processing_Done.Bool", "The punch-hole stage has run on the side."),
    flag("CHoleDet.Hole_Detection_Done.Bool", "The side's punch holes have been found."),
    flag("CDumpImg.dumped_image", "The side has been dumped."),
    flag("CDumpImg.Processing_Done.Bool", "The dump has run on the side."),
    number("CSkewDetect.Scanner_Bkg_Bitdepth.Int", 0, "Depth of the scanner backing measured."),
    number("CSkewDetect.Scanner_Bkg_Num.Int", 0, "Samples of the scanner backing measured."),
    flag("CSkewDetect.Scanner_Bkg_Is_Black.Bool", "The scanner backing is dark."),
    byte("CSkewDetect.Red.Min.Byte", "Scanner backing, least red."),
    byte("CSkewDetect.Red.Max.Byte", "Scanner backing, most red."),
    byte("CSkewDetect.Red.Median.Byte", "Scanner backing, median red."),
    byte("CSkewDetect.Green.Min.Byte", "Scanner backing, least green."),
    byte("CSkewDetect.Green.Max.Byte", "Scanner backing, most green."),
    byte("CSkewDetect.Green.Median.Byte", "Scanner backing, median green."),
    byte("CSkewDetect.Blue.Min.Byte", "Scanner backing, least blue."),
    byte("CSkewDetect.Blue.Max.Byte", "Scanner backing, most blue."),
    byte("CSkewDetect.Blue.Median.Byte", "Scanner backing, median blue."),
    number("CSkwDet.NumEdgesLeft.Int", 0, "Edge points stored for the left side."),
    number("CSkwDet.NumEdgesRight.Int", 0, "Edge points stored for the right side."),
    number("CSkwDet.NumEdgesTop.Int", 0, "Edge points stored for the top."),
    number("CSkwDet.NumEdgesBottom.Int", 0, "Edge points stored for the bottom."),
};

}  // namespace

// Adds the rows behind whatever the list already holds and checks nothing for repeats; out must
// not be null. known_settings calls this after all the other tables and then keeps the first row
// of each key stem, so a row here loses to an earlier table's row with the same stem. Moving the
// call forward would let the rows here win, with their own type, preset and range.
void append_switch_and_state_infos(std::vector<SettingInfo>* out) {
  // out->end() is asked for again in each insert, because the insert before may have moved the
  // vector's storage and made an older iterator invalid.
  out->insert(out->end(), std::begin(kOperationSwitches), std::end(kOperationSwitches));
  // Should two of these three tables list the same stem, the one inserted first supplies the row
  // that known_settings keeps.
  out->insert(out->end(), std::begin(kStageSwitches), std::end(kStageSwitches));
  // Marks and measured values go into the same list as the switches, so find_setting finds them by
  // key as well.
  out->insert(out->end(), std::begin(kStateMarks), std::end(kStateMarks));
}

}  // namespace pageprep
