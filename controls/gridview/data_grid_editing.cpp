/*
 * Runs in-place editing of the current cell. A small set of editor widgets is reused for the whole
 * grid: editControl_ tells which one an edit uses, editMode_ whether an edit is open.
 * ShowInplaceEdit loads the cell into a widget and places it over the cell, eventFilter hands its
 * key presses to editorKey, and HideInplaceEdit closes it with or without writing. Writes go to
 * the controller's current cell, so an edit has to be closed before the current cell moves.
 */
#include "controls/gridview/data_grid.h"

#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "language/values/date_time.h"
#include "platform/host.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace qv::ui {

std::string TQELDataGrid::cellText() const { return controller_ ? controller_->cell(controller_->row(), controller_->col()) : std::string(); }

CellEditorKind TQELDataGrid::editorKind() const {
    switch (editControl_) {
        case GridEditor::edComboList: return CellEditorKind::ComboList;
        // While its list is dropped down, an editable combo follows the key rules of the pure
        // list.
        case GridEditor::edComboEdit: return combo_->view() && combo_->view()->isVisible() ? CellEditorKind::ComboList : CellEditorKind::ComboEdit;
        case GridEditor::edSpinEdit: return CellEditorKind::Spin;
        case GridEditor::edEditBtn: return CellEditorKind::EditBtn;
        case GridEditor::edNumeric: return CellEditorKind::Number;
        case GridEditor::edDateEdit: return CellEditorKind::Date;
        case GridEditor::edTimeEdit: return CellEditorKind::Time;
        case GridEditor::edCheckBox: return CellEditorKind::CheckBox;
        default: return CellEditorKind::EditBtn;   // not used for the text editor
    }
}

// Null means that no cell is being edited. Editors without a widget of their own, such as the
// number and button kinds, share text_.
QWidget* TQELDataGrid::currentEditor() const {
    if (!editMode_) return nullptr;
    switch (editControl_) {
        case GridEditor::edComboEdit: case GridEditor::edComboList: return combo_;
        case GridEditor::edSpinEdit: return spin_;
        case GridEditor::edDateEdit: return date_;
        case GridEditor::edTimeEdit: return time_;
        default: return text_;
    }
}

// Depends on editControl_ alone, not on editMode_, so it gives the text of the last editor used
// even after the edit has closed.
QString TQELDataGrid::editorText() const {
    switch (editControl_) {
        case GridEditor::edComboEdit: case GridEditor::edComboList: return combo_->currentText();
        case GridEditor::edSpinEdit: return QString::number(spin_->value());
        case GridEditor::edDateEdit: {
            // A date of 0 (no date) empties the cell; a date is written as its field shows it.
            const std::int32_t day = date_->date();
            return day == 0 ? QString() : toQt(lang::CvtDateToStr(date_->displaySize(), lang::CvtIntToDate(day)));
        }
        case GridEditor::edTimeEdit: return toQt(time_->editText());
        default: return text_->text();
    }
}

void TQELDataGrid::placeEditor(QWidget* w) {
    // Controller rows count from 1 and model rows from 0; columns are numbered alike in both.
    const QRect r = visualRect(model_.index(controller_->row() - 1, controller_->col()));
    int width = r.width();
    if (editControl_ == GridEditor::edEditBtn) {
        // The button is a square as high as the row at the cell's right end. In a cell 100 wide
        // and 20 high that starts at x 0, the editor takes 0 to 79 and the button starts at 99 -
        // 20 + 1 = 80.
        width -= r.height();
        ellipsis_->setGeometry(r.right() - r.height() + 1, r.top(), r.height(), r.height());
        ellipsis_->setEnabled(true);
        ellipsis_->show();
    }
    w->setGeometry(r.left(), r.top(), width, r.height());
    w->setEnabled(true);
    w->show();
    w->raise();
    // Comes after setEnabled because Qt ignores setFocus on a disabled widget, and HideInplaceEdit
    // leaves the editors disabled.
    w->setFocus(Qt::OtherFocusReason);
}

// Returns true when an editor has been opened; false covers an inactive grid, an edit already
// open, a read-only or check box column and a spin cell that is no number. The typed character
// matters to the text_ editors alone; the others start from the cell's text whatever was typed.
bool TQELDataGrid::ShowInplaceEdit(const QString& typed) {
    if (!controller_ || !controller_->active() || editMode_ || !controller_->goEditing) return false;
    GridController& g = *controller_;
    const int c = g.col();
    if (c < 0 || c >= static_cast<int>(g.columns.size()) || g.GetCellReadOnly(c)) return false;
    const GridColumn& col = g.columns[static_cast<std::size_t>(c)];
    if (col.Editor == GridEditor::edCheckBox) return false;   // toggled in place
    // Kept for the whole edit: Escape in a text editor puts this text back.
    cellCache_ = cellText();
    editControl_ = col.Editor;
    const QString cell = toQt(cellCache_);
    switch (editControl_) {
        case GridEditor::edComboEdit:
        case GridEditor::edComboList: {
            combo_->clear();
            // A copy, so that sorting leaves the column's own item order alone.
            std::vector<std::string> items = col.ComboItems;
            if (col.ComboItemsSort) std::sort(items.begin(), items.end());
            for (const auto& i : items) combo_->addItem(toQt(i));
            combo_->setEditable(editControl_ == GridEditor::edComboEdit);
            const int at = combo_->findText(cell);
            // A pure list cannot show free text, so a cell whose text is not found among the items
            // starts on the first one. The editable combo shows the cell's text as it stands.
            if (editControl_ == GridEditor::edComboList) combo_->setCurrentIndex(at >= 0 ? at : 0);
            else combo_->setEditText(cell);
            // Set before the editor is shown and focused, so that code reacting to the focus
            // change already finds the edit open.
            editMode_ = true;
            placeEditor(combo_);
            // Dropped down after placing, so that the list opens at the cell.
            if (g.MouseActions.DirectComboDrop) combo_->showPopup();
            return true;
        }
        case GridEditor::edSpinEdit: {
            // Limits of 0 and 0 mean that no range was given and become 0 to 100; -10 and 0 are
            // kept as they are. The range has to be set before the value, because the spin box
            // forces a value into its current range: 250 would show as 100.
            spin_->setRange(col.SpinMin, col.SpinMax == 0 && col.SpinMin == 0 ? 100 : col.SpinMax);
            spin_->setSingleStep(col.SpinStep == 0 ? 1 : col.SpinStep);
            editMode_ = true;
            placeEditor(spin_);
            try {
                // GetInts throws GridError for text it cannot convert. The editor is already open
                // by then, which is why the handler closes it before it shows the message.
                spin_->setValue(GetInts(cellCache_));
            } catch (const GridError& err) {
                // Shown to the user; the cell stays unedited and the program goes on.
                HideInplaceEdit(false);
                platform::host().showMessage({"", err.what(), platform::MsgButtons::Ok, platform::MsgIcon::Error, false});
                return false;
            }
            return true;
        }
        case GridEditor::edDateEdit: {
            // Two-digit years for the display sizes 5 and 8, four otherwise.
            const int size = col.ScrnFld.dsize > 0 ? col.ScrnFld.dsize : 10;
            date_->YearDigits = 0;
            date_->setDisplaySize(size);
            date_->setMaxLength(size);
            date_->setMaskedValue(cellCache_);
            // Text that yields no date starts the editor blank.
            if (date_->date() == 0) date_->setMaskedValue(std::string());
            editMode_ = true;
            placeEditor(date_);
            date_->selectAll();
            return true;
        }
        case GridEditor::edTimeEdit: {
            // Not const, unlike col: the edit mask worked out by the time editor is stored in the
            // column below.
            GridColumn& tc = g.columns[static_cast<std::size_t>(c)];
            time_->AMString = tc.AMString;
            time_->PMString = tc.PMString;
            time_->AMSet = tc.ColAMSet;
            time_->SetElapsedTime(tc.ElapsedTime);
            time_->SetTimeFieldType(tc.TimeFieldType);
            // A column without a display size gets 5.
            time_->SetTimeFieldTypeRT(tc.ScrnFld.dsize > 0 ? tc.ScrnFld.dsize : 5);
            tc.EditMask = time_->editMaskText();
            time_->setText(QString());
            time_->setEditText(cellCache_);
            editMode_ = true;
            placeEditor(time_);
            time_->selectAll();
            return true;
        }
        // Plain text, integer, password, number and button columns all edit in text_, so echo
        // mode, length and alignment are set anew for each edit; otherwise the settings of the
        // last column would stay.
        default: {
            QString start = cell;
            if (editControl_ == GridEditor::edNumeric) start = toQt(numberEditorStart(cellCache_));
            text_->setEchoMode(editControl_ == GridEditor::edPassword || col.Password ? QLineEdit::Password : QLineEdit::Normal);
            // 32767 is QLineEdit's own default limit. It is set before the text, so a longer cell
            // text is cut to it on loading.
            text_->setMaxLength(col.EditLength > 0 ? col.EditLength : 32767);
            text_->setAlignment(col.Alignment == GridAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
            // The character that opened the editor follows the column's character case too.
            QString first = typed;
            if (col.CharCase != TEditCase::ecNormal) first = toQt(applyCharCase(fromQt(typed), col.CharCase));
            // A typed character replaces the cell's text: typing 7 on a cell with 123 opens the
            // editor with 7 and the caret behind it. Opened without one, it shows 123 fully
            // selected, so the next character replaces it all.
            text_->setText(typed.isEmpty() ? start : first);
            editMode_ = true;
            placeEditor(text_);
            if (typed.isEmpty()) text_->selectAll();
            else text_->end(false);
            return true;
        }
    }
}

// Closes the edit and does nothing when none is open, so callers need not check first. With write
// false the typed text is dropped; callers that have stored it themselves also pass false. No
// field check is made here: editorKey does that before it calls.
void TQELDataGrid::HideInplaceEdit(bool write) {
    if (!editMode_) return;
    QWidget* w = currentEditor();
    const QString value = editorText();
    // The AM/PM state goes back to the column even when the text is not written.
    if (editControl_ == GridEditor::edTimeEdit && controller_ && controller_->col() >= 0 &&
        controller_->col() < static_cast<int>(controller_->columns.size()))
        controller_->columns[static_cast<std::size_t>(controller_->col())].ColAMSet = time_->AMSet;
    // Cleared before the focus moves and the widgets hide, so that a nested call made from those
    // events returns at once.
    editMode_ = false;
    // The grid takes the focus first: a focused editor that hides would move it on (a Tab).
    setFocus(Qt::OtherFocusReason);
    // Hides the whole set rather than the current editor, since the button is shown beside text_
    // and has to go with it.
    for (QWidget* e : std::initializer_list<QWidget*>{text_, combo_, spin_, ellipsis_, date_, time_}) {
        e->hide();
        e->setEnabled(false);
    }
    (void)w;
    if (write && controller_) controller_->setCellText(controller_->row(), controller_->col(), fromQt(value));
    viewport()->update();
}

// Returns true when the key is used up and false when the editor widget should handle it itself.
// It relies on a controller and a valid current column, which eventFilter and ShowInplaceEdit have
// checked. Text editors are handled in full in the first half; the other kinds follow the table
// behind closingKey.
bool TQELDataGrid::editorKey(QKeyEvent* e) {
    GridController& g = *controller_;
    const int key = virtualKeyOf(e->key());
    const std::uint8_t shift = shiftOf(e->modifiers());
    const GridColumn& col = g.columns[static_cast<std::size_t>(g.col())];
    // The column's key traps and then its hint, for the keys that do not close the editor.
    auto trapOrHint = [&] {
        const int trapKey = trapKeyOf(e->key());
        // The trap sees the text as typed so far. When it takes the key, the edit closes and that
        // text is not written to the cell.
        if (trapKey != 0 && g.ColumnTrap(trapKey, shift, fromQt(editorText()))) {
            HideInplaceEdit(false);
            return true;
        }
        // Alt+F1 shows the column's key-trap hint.
        if (e->key() == Qt::Key_F1 && shift == kAlt && !col.KeyTrapHint.empty()) {
            platform::host().showMessage({"Current Key Trap Hints", col.KeyTrapHint, platform::MsgButtons::Ok, platform::MsgIcon::Information, false});
            return true;
        }
        return false;
    };
    // Number and button columns also edit in text_ but are left out here: they close by the rules
    // of closingKey.
    const bool textEditor = editControl_ == GridEditor::edDefault || editControl_ == GridEditor::edInteger ||
                            editControl_ == GridEditor::edPassword;
    if (textEditor) {
        if (key == vk::Escape) {
            // Undo the edit and leave the cell as it was.
            text_->setText(toQt(cellCache_));
            HideInplaceEdit(false);
            model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
            return true;
        }
        if (key == vk::Return || key == vk::Up || key == vk::Down || key == vk::Tab) {
            // Stored before the check, because ChkFieldChg takes no text. If it fails on Return,
            // the editor stays open and shows what the controller now holds; Up, Down and Tab
            // leave without this check.
            g.setCellText(g.row(), g.col(), fromQt(text_->text()));
            if (key == vk::Return && !g.ChkFieldChg()) {
                text_->setText(toQt(g.cell(g.row(), g.col())));
                text_->end(false);
                return true;
            }
            // False, since the text was stored above.
            HideInplaceEdit(false);
            if (key == vk::Return) g.AdvanceEdit(g.col(), g.row(), true, false, false);
            else if (key == vk::Tab) g.AdvanceEdit(g.col(), g.row(), !(shift & kShift), false, true);
            else g.keyDown(key, 0, false);
            return true;
        }
        // At the end of the text an arrow leaves the cell. With "ab" and the caret at 2, Right
        // stores the text and goes on; at 1 it moves the caret. In an empty editor both arrows
        // leave at once.
        if ((key == vk::Left || key == vk::Right) && g.Navigation.CursorWalkEditor && shift == 0 && !text_->hasSelectedText()) {
            const bool atStart = text_->cursorPosition() == 0, atEnd = text_->cursorPosition() == text_->text().size();
            if ((key == vk::Left && atStart) || (key == vk::Right && atEnd)) {
                g.setCellText(g.row(), g.col(), fromQt(text_->text()));
                HideInplaceEdit(false);
                g.AdvanceEdit(g.col(), g.row(), key == vk::Right, false, true);
                return true;
            }
        }
        if (trapOrHint()) return true;
        const QString t = e->text();
        // Keys without a single printable character, such as Home, go on to the line edit.
        if (t.size() == 1 && t[0].unicode() >= 32) {
            const std::string c = fromQt(t);
            if (!textEditorAccepts(editControl_, fromQt(text_->text()), text_->cursorPosition(), text_->hasSelectedText(),
                                   c.empty() ? '\0' : c[0], col.EditLength)) {
                QApplication::beep();
                return true;
            }
            // The changed character is inserted here and the key used up; otherwise the line edit
            // would add the typed one as well.
            if (col.CharCase != TEditCase::ecNormal) {
                text_->insert(toQt(applyCharCase(c, col.CharCase)));
                return true;
            }
        }
        return false;
    }
    // The answer has three parts: whether the key closes the editor, whether the text is checked
    // first, and whether the key then also acts on the grid.
    const ClosingKey k = closingKey(editorKind(), key);
    if (!k.closes && key == vk::Escape && shift == 0) {
        // The number and date editors drop Esc, leave the cell as it was and close.
        HideInplaceEdit(false);
        model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
        return true;
    }
    if (!k.closes) {
        if (trapOrHint()) return true;
        if (editControl_ == GridEditor::edSpinEdit) {
            const SpinStep s = spinKey(spin_->value(), spin_->minimum(), spin_->maximum(), spin_->singleStep(), key);
            if (s.handled) {
                spin_->setValue(s.value);
                return true;
            }
            // At the length limit further characters are dropped: with EditLength 3 and 100 shown,
            // a typed 5 does nothing. Backspace still works.
            if (col.EditLength >= 1 && spin_->text().size() >= col.EditLength && key != vk::Back && !e->text().isEmpty()) return true;
        }
        if (key == vk::Return) return true;   // Return as a character is never typed
        return false;
    }
    if (key == vk::Escape) {
        // The cell keeps its old value.
        HideInplaceEdit(false);
        model_.postMessage(grid_msg::RedoSetFocus, 0, 0);
        return true;
    }
    // Stores and checks while the editor is open, so that a failed check can keep it open with the
    // cell's text loaded again.
    if (k.validated) {
        g.setCellText(g.row(), g.col(), fromQt(editorText()));
        if (!g.ChkFieldChg()) {
            const QString back = toQt(g.cell(g.row(), g.col()));
            if (editControl_ == GridEditor::edComboEdit || editControl_ == GridEditor::edComboList) combo_->setEditText(back);
            else if (editControl_ == GridEditor::edSpinEdit) spin_->setValue(back.toInt());
            else {
                text_->setText(back);
                text_->end(false);
            }
            return true;
        }
    }
    // For keys without a check this is the write; after a check it stores the same text once more.
    HideInplaceEdit(true);
    if (k.handOn) {
        if (key == vk::Tab) g.AdvanceEdit(g.col(), g.row(), !(shift & kShift), false, true);
        else if (key == vk::Left || key == vk::Right) g.AdvanceEdit(g.col(), g.row(), key == vk::Right, false, true);
        else g.keyDown(key, 0, false);
    }
    // Return moves on whether or not handOn is set.
    if (key == vk::Return) g.AdvanceEdit(g.col(), g.row(), true, false, false);
    return true;
}

bool TQELDataGrid::eventFilter(QObject* o, QEvent* e) {
    if (controller_ && editMode_ && e->type() == QEvent::KeyPress && (o == currentEditor() || o == combo_)) {
        // Remembers the event for keyPressEvent. A key the editor ignores travels up to the grid
        // as the same event; without this mark the grid would send it back to the editor, again
        // and again.
        seenByEditor_ = e;
        if (editorKey(static_cast<QKeyEvent*>(e))) return true;
    }
    return QTableView::eventFilter(o, e);
}

}  // namespace qv::ui
