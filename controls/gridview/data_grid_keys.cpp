#include "controls/gridview/data_grid.h"

#include "controls/widgets/qt_bridge.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace qv::ui {

int virtualKeyOf(int k) {
    switch (k) {
        case Qt::Key_Backspace: return vk::Back;
        case Qt::Key_Tab: case Qt::Key_Backtab: return vk::Tab;
        case Qt::Key_Return: case Qt::Key_Enter: return vk::Return;
        case Qt::Key_Escape: return vk::Escape;
        case Qt::Key_Space: return vk::Space;
        case Qt::Key_PageUp: return vk::Prior;
        case Qt::Key_PageDown: return vk::Next;
        case Qt::Key_End: return vk::End;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Insert: return vk::Insert;
        case Qt::Key_Delete: return vk::Delete;
        default: return 0;
    }
}

// Keys as the trap table numbers them: the grid's keys, letters, digits and F1-F12.
int trapKeyOf(int k) {
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    return virtualKeyOf(k);
}

std::uint8_t shiftOf(Qt::KeyboardModifiers m) {
    std::uint8_t s = 0;
    if (m & Qt::ShiftModifier) s |= kShift;
    if (m & Qt::AltModifier) s |= kAlt;
    if (m & Qt::ControlModifier) s |= kCtrl;
    return s;
}

void TQELDataGrid::keyPressEvent(QKeyEvent* e) {
    if (!controller_ || !controller_->active()) {
        QTableView::keyPressEvent(e);
        return;
    }
    // A key that reaches the grid while a cell is edited belongs to the editor (keys sent to
    // the grid itself, or typed before the editor took the focus). An editor that ignores the
    // key hands it back up here: then the grid handles it.
    if (editMode_ && e != seenByEditor_) {
        if (QWidget* ed = currentEditor(); ed && ed->isVisible()) {
            QCoreApplication::sendEvent(ed, e);
            e->accept();
            return;
        }
    }
    GridController& g = *controller_;
    const int key = virtualKeyOf(e->key());
    const std::uint8_t shift = shiftOf(e->modifiers());
    if (key == vk::Return) {
        if (g.goEditing) {
            if (g.HasCheckBox(g.col(), g.row())) g.AdvanceEdit(g.col(), g.row(), true, false, false);
            else if (!ShowInplaceEdit()) g.AdvanceEdit(g.col(), g.row(), true, false, false);
        } else {
            g.keyPress('\r');
        }
        e->accept();
        return;
    }
    if (key == vk::Tab) {
        // The item view hands Shift+Tab on as a Backtab without the Shift.
        g.AdvanceEdit(g.col(), g.row(), !(shift & kShift) && e->key() != Qt::Key_Backtab, false, true);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F2 && g.goEditing) {
        ShowInplaceEdit();
        e->accept();
        return;
    }
    if (key != 0 && g.keyDown(key, shift, editMode_)) {
        e->accept();
        return;
    }
    if (key == vk::Left || key == vk::Right) {
        const int to = g.col() + (key == vk::Right ? 1 : -1);
        if (to >= g.FixedCols && to < static_cast<int>(g.columns.size())) g.SelectCell(to, g.row());
        e->accept();
        return;
    }
    if (key == vk::Escape) {
        g.keyPress('\x1b');
        e->accept();
        return;
    }
    const QString t = e->text();
    if (g.goEditing && t.size() == 1 && t[0].unicode() >= 32 && !(shift & (kCtrl | kAlt))) {
        const std::string c = fromQt(t);
        if (!c.empty() && !g.keyPress(c[0])) {
            e->accept();
            return;
        }
        if (ShowInplaceEdit(t)) {
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

}  // namespace qv::ui
