#pragma once
// The grid's columns without Qt: the settings of a column (TQELDGItem) and of a column
// template (TQELDGColTemplate), extra fields, the grid's option sets, and the copies the
// column commands make between them.

#include "controls/editcore/control_types.h"
#include "core/traps/trap_types.h"
#include "controls/editcore/time_layout.h"
#include "controls/grid/grid_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::ui {

enum class GridEditor : std::uint8_t {
    edDefault = 0, edSpinEdit = 1, edComboEdit = 2, edComboList = 3, edEditBtn = 4, edCheckBox = 5,
    edDateEdit = 6, edTimeEdit = 7, edInteger = 8, edNumeric = 9, edPassword = 10
};
using TEditorType = GridEditor;
enum class TEditCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum class GridAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// TCellBorders as bits.
namespace cell_border {
inline constexpr std::uint8_t cbTop = 1, cbLeft = 2, cbRight = 4, cbBottom = 8;
}

struct GridPen {
    int Width = 1;
    TColor Color = 0xC0C0C0;   // silver
    bool operator==(const GridPen&) const = default;
};

// What a column and a template both carry.
struct ColumnSettings {
    TColor Color = clr::Window;
    int Width = 50;
    GridAlignment Alignment = GridAlignment::taLeftJustify;
    std::string Header;
    FontDesc Font;
    GridEditor Editor = GridEditor::edDefault;
    bool ReadOnly = false, Password = false;
    std::vector<std::string> ComboItems;
    bool ComboItemsSort = false;
    std::int32_t SpinMin = 0, SpinMax = 0, SpinStep = 0;
    std::string EditMask;
    std::int32_t EditLength = 0;
    std::uint8_t Borders = 0;
    GridPen BorderPen;
    std::string FieldName;
    TEditCase CharCase = TEditCase::ecNormal;
    std::string ValidMsg, DfltValue, BlankValue, AllowedChrs;
    // Label names; on a column they replace <Name>.Pre and the like in the binding.
    std::string PreLabel, PostLabel, ValidLabel, OnClickLabel, OnChangeLabel;
    std::int32_t DecimalChrs = 2;
    bool FormatOnEnter = true;
    std::string KeyTrapHint, HelpStatusBar, HelpStatusBarMsg;
    bool ValidCheckOnExit = false, ValidUserEsc = false;
    std::int32_t ValidExprLoc = 0;
    char ValidExprTyp = 0;
    TimeType TimeFieldType = TimeType::tf_5;
    bool ElapsedTime = false;
    std::string AMString, PMString;

    const std::string& ValidExpr() const { return validExpr_; }
    // An empty expression clears its compiled location and type too.
    void SetValidExpr(std::string text);
    const std::string& KeyTraps() const { return keyTraps_; }
    virtual void SetKeyTraps(std::string text) { keyTraps_ = std::move(text); }

    virtual ~ColumnSettings() = default;

protected:
    std::string validExpr_, keyTraps_;
};

struct TQELDGColTemplate : ColumnSettings {
    TQELDGColTemplate() { Font = FontDesc{}; }
    std::string ColName;
};

// One column of the grid (TQELDGItem).
struct GridColumn : ColumnSettings {
    std::string ColumnName;   // the published Name
    bool Fixed = false;
    std::int32_t PrePrgLoc = 0, PostPrgLoc = 0, ValidPrgLoc = 0, ClickPrgLoc = 0, ChangePrgLoc = 0;
    // The cell hooks the form connects: op 0 enter, 1 exit, 2 change, 4 ellipsis click,
    // 5 check-box click; value in and out; false refuses.
    std::function<bool(int op, std::string& value, std::int32_t recNum)> hook;
    core::TrapTable FTraps{};
    bool FTrapsActive = false;
    // Rebuilds FTraps from the KeyTraps text (the binding's parser).
    std::function<void(GridColumn&)> OnTrapChange;
    void SetKeyTraps(std::string text) override {
        keyTraps_ = std::move(text);
        if (OnTrapChange) OnTrapChange(*this);
    }

    GridFieldBinding ScrnFld;
    bool bound = false;
    std::string fCurrCellValue;
    bool ColAMSet = false;
    bool PreReadOnly = false;

    // "Column " and the item's index.
    static std::string GetDisplayName(int index) { return "Column " + std::to_string(index); }
    // Assign from another column: every setting, the binding, the hooks and the label names;
    // the key traps through their setter so this column's own parser rebuilds them.
    void Assign(const GridColumn& from);
};

struct GridExtraField {
    std::string FieldName;   // stored upper-cased
    GridFieldBinding ScrnFld;
    bool bound = false;
    void SetFieldName(std::string name);
};

struct TMouseActions {
    bool ColSelect = false, RowSelect = false, DirectEdit = false, DirectComboDrop = false, CaretPositioning = false;
};

enum class TAdvanceDirection : std::uint8_t { adLeftRight, adTopBottom };
enum class TInsertPosition : std::uint8_t { pInsertBefore, pInsertAfter };

struct TNavigation {
    bool AllowInsertRow = false, AllowDeleteRow = false, AdvanceOnEnter = false, AdvanceAtEnd = false;
    TAdvanceDirection AdvanceDirection = TAdvanceDirection::adLeftRight;
    bool AdvanceAuto = false;
    TInsertPosition InsertPosition = TInsertPosition::pInsertBefore;
    bool CursorWalkEditor = false, AllowAddRecListF = false;
};

// The settings the column commands copy between a template and a column (both directions
// except the font, which a template read from a column keeps).
void copySettings(const ColumnSettings& from, ColumnSettings& to, bool withFont);
// A column reset to the blank column of a deleted last column.
void blankColumn(GridColumn& c);

std::string upperCased(std::string s);

}  // namespace qv::ui
