/*
 * Holds the identifier lists that tie enum and set members to their spelling in templates. The
 * position of a name is its meaning: readEnum returns the index of the matching name, which
 * enumeration rows cast to the enum, and enumValue indexes the list to write it back. For sets the
 * index is a bit number. Reordering a list, or changing its enum alone, would therefore silently
 * change what stored templates mean.
 */
#include "reports/model/report_enums.h"

namespace qv::reports {

// Property rows capture these lists by reference in their getters and setters, so they must
// outlive each table built from them.
const std::vector<std::string> EnumNames::printHeight{"phStatic", "phDynamic"};
const std::vector<std::string> EnumNames::alignment{"taLeftJustify", "taRightJustify", "taCenter"};
const std::vector<std::string> EnumNames::dbCalcType{"dcSum", "dcCount", "dcMax", "dcMin", "dcAverage"};
// The order must follow VarType: vtPageNo stands at index 4 in both.
const std::vector<std::string> EnumNames::varType{"vtDate",      "vtDateTime",  "vtPageSet",       "vtPageSetDesc", "vtPageNo",
                                                  "vtPageNoDesc", "vtPageCount", "vtPrintDateTime", "vtTime"};
const std::vector<std::string> EnumNames::breakType{"btDataField", "btCustomField"};
const std::vector<std::string> EnumNames::shapeType{"stRectangle",   "stSquare",  "stRoundRect",
                                                    "stRoundSquare", "stEllipse", "stCircle"};
const std::vector<std::string> EnumNames::brushStyle{"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                                     "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
const std::vector<std::string> EnumNames::penStyle{"psSolid", "psDash",  "psDot",        "psDashDot",
                                                   "psDashDotDot", "psClear", "psInsideFrame"};
const std::vector<std::string> EnumNames::linePosition{"lpTop", "lpBottom", "lpLeft", "lpRight"};
const std::vector<std::string> EnumNames::lineStyle{"lsSingle", "lsDouble"};
const std::vector<std::string> EnumNames::printBehavior{"pbChild", "pbFixed", "pbSection"};
const std::vector<std::string> EnumNames::orientation{"poPortrait", "poLandscape"};
const std::vector<std::string> EnumNames::barCodeOrientation{"orLeftToRight", "orRightToLeft", "orTopToBottom",
                                                             "orBottomToTop"};
const std::vector<std::string> EnumNames::passSetting{"psOnePass", "psTwoPass"};
const std::vector<std::string> EnumNames::templateFormat{"ftBinary", "ftASCII"};
const std::vector<std::string> EnumNames::duplex{"dpNone", "dpHorizontal", "dpVertical"};
const std::vector<std::string> EnumNames::columnTraversal{"ctTopToBottom", "ctLeftToRight"};
// Each index is the bit behind a kFont constant: fsUnderline at index 2 gives 1 << 2 = 4, which is
// kFontUnderline.
const std::vector<std::string> EnumNames::fontStyle{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
// No enum class mirrors this list, so kBarCodeCode39 = 2 has to remain the index of bcCode39.
const std::vector<std::string> EnumNames::barCodeType{"bcCodabar", "bcCode128", "bcCode39", "bcEAN_13", "bcEAN_8",
                                                      "bcInt2of5", "bcPostnet", "bcUPC_A",  "bcUPC_E",  "bcFIM",
                                                      "bcCode93",  "bcEAN_128"};
// Here too a bare constant depends on the order: kDataTypeString = 10 is the index of dtString.
const std::vector<std::string> EnumNames::dataType{"dtBoolean", "dtDate",   "dtTime",     "dtDateTime", "dtInteger",
                                                   "dtSingle",  "dtDouble", "dtExtended", "dtCurrency", "dtChar",
                                                   "dtString",  "dtMemo",   "dtBLOB",     "dtGraphic",  "dtNotKnown",
                                                   "dtLargeInt"};
const std::vector<std::string> EnumNames::units{"utInches", "utMillimeters", "utScreenPixels", "utPrinterPixels",
                                                "utMMThousandths"};

}  // namespace qv::reports
