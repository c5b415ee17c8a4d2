#pragma once
// The enumerations of the report classes, each with its identifiers in ordinal order as
// templates store them.

#include <string>
#include <vector>

namespace qv::reports {

enum class PrintHeight : int { phStatic, phDynamic };
enum class Alignment : int { taLeftJustify, taRightJustify, taCenter };
enum class DBCalcType : int { dcSum, dcCount, dcMax, dcMin, dcAverage };
enum class VarType : int {
    vtDate,
    vtDateTime,
    vtPageSet,
    vtPageSetDesc,
    vtPageNo,
    vtPageNoDesc,
    vtPageCount,
    vtPrintDateTime,
    vtTime,
};
enum class BreakType : int { btDataField, btCustomField };
enum class ShapeType : int { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum class BrushStyle : int { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum class PenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class LinePosition : int { lpTop, lpBottom, lpLeft, lpRight };
enum class LineStyle : int { lsSingle, lsDouble };
enum class PrintBehavior : int { pbChild, pbFixed, pbSection };
enum class Orientation : int { poPortrait, poLandscape };
enum class BarCodeOrientation : int { orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop };
enum class PassSetting : int { psOnePass, psTwoPass };
enum class TemplateFormat : int { ftBinary, ftASCII };
enum class Duplex : int { dpNone, dpHorizontal, dpVertical };
// Detail columns: down each column, then across to the next; or across each row, then down.
enum class ColumnTraversal : int { ctTopToBottom, ctLeftToRight };

// Font.Style bits.
inline constexpr int kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

struct EnumNames {
    static const std::vector<std::string> printHeight, alignment, dbCalcType, varType, breakType, shapeType, brushStyle,
        penStyle, linePosition, lineStyle, printBehavior, orientation, barCodeOrientation, passSetting, templateFormat,
        duplex, columnTraversal, fontStyle, barCodeType, dataType, units;
};

// Bar code symbologies and variable data types have more members than this engine acts
// on; they are kept by ordinal and handed to the devices by name.
inline constexpr int kBarCodeCode39 = 2;
inline constexpr int kDataTypeString = 10;

}  // namespace qv::reports
