/*
 * Copies, resets and normalises the settings of grid columns and column templates. copySettings
 * carries the fields both kinds have, and GridColumn::Assign builds on it to add the binding, the
 * hook and the program locations. Validity expressions and key traps go through their setters,
 * because those also keep derived data in step, and field names are upper-cased on the way.
 */
#include "controls/grid/grid_columns.h"

namespace qv::ui {

// Changes ASCII letters alone, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through.
std::string upperCased(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

void ColumnSettings::SetValidExpr(std::string text) {
    validExpr_ = std::move(text);
    if (validExpr_.empty()) {
        ValidExprLoc = 0;
        ValidExprTyp = 0;
    }
}

void copySettings(const ColumnSettings& from, ColumnSettings& to, bool withFont) {
    to.Color = from.Color;
    if (withFont) to.Font = from.Font;
    to.Alignment = from.Alignment;
    to.Editor = from.Editor;
    to.ReadOnly = from.ReadOnly;
    to.ComboItems = from.ComboItems;
    to.ComboItemsSort = from.ComboItemsSort;
    to.SpinMin = from.SpinMin;
    to.SpinMax = from.SpinMax;
    to.SpinStep = from.SpinStep;
    to.Password = from.Password;
    to.EditMask = from.EditMask;
    to.Width = from.Width;
    to.EditLength = from.EditLength;
    to.Borders = from.Borders;
    to.BorderPen = from.BorderPen;
    to.Header = from.Header;
    to.FieldName = upperCased(from.FieldName);
    to.CharCase = from.CharCase;
    to.DfltValue = from.DfltValue;
    to.BlankValue = from.BlankValue;
    to.AllowedChrs = from.AllowedChrs;
    to.PreLabel = from.PreLabel;
    to.PostLabel = from.PostLabel;
    to.ValidLabel = from.ValidLabel;
    to.OnClickLabel = from.OnClickLabel;
    to.OnChangeLabel = from.OnChangeLabel;
    to.DecimalChrs = from.DecimalChrs;
    to.FormatOnEnter = from.FormatOnEnter;
    to.KeyTrapHint = from.KeyTrapHint;
    to.HelpStatusBar = from.HelpStatusBar;
    to.HelpStatusBarMsg = from.HelpStatusBarMsg;
    to.ValidMsg = from.ValidMsg;
    to.ValidCheckOnExit = from.ValidCheckOnExit;
    to.ValidUserEsc = from.ValidUserEsc;
    to.SetValidExpr(from.ValidExpr());
    // Must follow SetValidExpr, which zeroes both values when the expression is empty; set
    // earlier, the source's values would be lost in that case.
    to.ValidExprLoc = from.ValidExprLoc;
    to.ValidExprTyp = from.ValidExprTyp;
    to.TimeFieldType = from.TimeFieldType;
    to.ElapsedTime = from.ElapsedTime;
    to.AMString = from.AMString;
    to.PMString = from.PMString;
    // Last, so a column's parser sees the rest of its settings in place.
    to.SetKeyTraps(from.KeyTraps());
}

void GridColumn::Assign(const GridColumn& from) {
    if (&from == this) return;
    // OnTrapChange, FTraps and FTrapsActive are not copied. The call ends in SetKeyTraps, so this
    // column's own OnTrapChange, if set, runs here, before the binding and locations below are in
    // place.
    copySettings(from, *this, true);
    Fixed = from.Fixed;
    ScrnFld = from.ScrnFld;
    bound = from.bound;
    fCurrCellValue = from.fCurrCellValue;
    ColumnName = from.ColumnName;
    PrePrgLoc = from.PrePrgLoc;
    PostPrgLoc = from.PostPrgLoc;
    ValidPrgLoc = from.ValidPrgLoc;
    ClickPrgLoc = from.ClickPrgLoc;
    ChangePrgLoc = from.ChangePrgLoc;
    hook = from.hook;
    ColAMSet = from.ColAMSet;
}

// The empty ColumnName is what lets DoAddColumn reuse the column when it is the sole one. Colour,
// font, borders and the KeyTraps text are left alone; clearing FTrapsActive is enough to keep
// ColumnTrap off the old table.
void blankColumn(GridColumn& c) {
    c.Header.clear();
    c.ColumnName.clear();
    c.Width = 50;
    c.FieldName.clear();
    c.Editor = GridEditor::edDefault;
    c.ComboItems.clear();
    c.EditLength = 0;
    c.ValidMsg.clear();
    c.DfltValue.clear();
    c.BlankValue.clear();
    c.AllowedChrs.clear();
    c.PrePrgLoc = c.PostPrgLoc = c.ValidPrgLoc = c.ClickPrgLoc = c.ChangePrgLoc = -1;
    c.PreLabel.clear();
    c.PostLabel.clear();
    c.ValidLabel.clear();
    c.OnClickLabel.clear();
    c.OnChangeLabel.clear();
    c.DecimalChrs = 0;
    c.FormatOnEnter = false;
    c.FTrapsActive = false;
    c.bound = false;
    c.hook = nullptr;
    c.fCurrCellValue.clear();
}

void GridExtraField::SetFieldName(std::string name) { FieldName = upperCased(std::move(name)); }

}  // namespace qv::ui
