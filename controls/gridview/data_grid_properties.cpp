/*
 * Publishes the data grid's settings as named properties with a getter and usually a setter. The
 * accessors take the grid as an argument, so one table is built on the first call and shared by
 * every grid. Some values live in the widget, others in its controller, which may be null. Without
 * a controller, the getters that need it return a fixed fallback and the setters drop the value,
 * except for the file handle and key number, which the grid also keeps itself.
 */
#include "controls/gridview/data_grid.h"

#include <QHeaderView>

#include <algorithm>

namespace qv::ui {

namespace {

// The position in this list is the bit number in the Options set, so the order must stay in step
// with the kGo masks below: goRowMoving is entry 8 counting from 0, and its mask is 1 << 8 = 256.
// A name added in the middle would shift all later ones.
const std::vector<std::string>& optionNames() {
    static const std::vector<std::string> names{"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                                "goRangeSelect",   "goDrawFocusSelected", "goRowSizing", "goColSizing",
                                                "goRowMoving",     "goColMoving", "goEditing", "goTabs", "goRowSelect",
                                                "goAlwaysShowEditor", "goThumbTracking"};
    return names;
}
constexpr std::int64_t kGoRowMoving = 1 << 8, kGoColMoving = 1 << 9, kGoEditing = 1 << 10, kGoRowSelect = 1 << 12;

}  // namespace

const PropertyTable& TQELDataGrid::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELDataGrid> b(t);
        auto ctl = [](const TQELDataGrid& g) -> GridController& { return *g.controller_; };
        // The grid's own copy is always written, and the controller's too when there is one, so a
        // handle set before the controller exists is not lost. Reading prefers the controller's
        // value.
        b.integer("GridFileHandle", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->fileHandle : g.handle_; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      g.handle_ = static_cast<std::int32_t>(v);
                      if (g.controller_) g.controller_->fileHandle = g.handle_;
                  });
        b.integer("GridFileKeyNum", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->fileKeyNum : g.keyNum_; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      g.keyNum_ = static_cast<std::int32_t>(v);
                      if (g.controller_) g.controller_->fileKeyNum = g.keyNum_;
                  });
        // No setter is given for this property or the next; both report the controller's count, or
        // 0 without one.
        b.integer("MaxRows", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->maxRows() : 0; }, nullptr);
        b.integer("VisibleRows", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->dataRows() : 0; }, nullptr);
        // Heights below 1 become 1, so 0 and -5 both give 1. The vertical header is told at once,
        // since it supplies the default height of the rows on screen.
        b.integer("DefaultRowHeight", [](const TQELDataGrid& g) { return g.DefaultRowHeight; }, [](TQELDataGrid& g, std::int64_t v) {
            g.DefaultRowHeight = std::max<int>(1, static_cast<int>(v));
            g.verticalHeader()->setDefaultSectionSize(g.DefaultRowHeight);
        });
        b.character("PasswordChar", [](const TQELDataGrid& g) { return g.PasswordChar; }, [](TQELDataGrid& g, char v) { g.PasswordChar = v; });
        // 1-based data row and column; other values change nothing.
        b.integer("CurrentRow", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->row() : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      // The range is tested on the 64-bit value before the narrowing cast, so a
                      // huge number cannot wrap round into a valid row. With no data rows every
                      // value is refused.
                      if (!g.controller_ || v < 1 || v > g.controller_->dataRows()) return;
                      g.controller_->DoGotoRow(static_cast<int>(v));
                  });
        // The controller's index includes the fixed columns, the property's does not: with
        // FixedCols 2, controller column 3 reads as 3 - 2 + 1 = 2.
        b.integer("CurrentCol", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->col() - g.controller_->FixedCols + 1 : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (!g.controller_) return;
                      GridController& c = *g.controller_;
                      const int to = static_cast<int>(v) + c.FixedCols - 1;
                      // The reverse mapping must land on an existing column. With FixedCols 2 and
                      // 5 columns, 3 goes to index 4, while 4 would give index 5 and is ignored.
                      if (v < 1 || to >= static_cast<int>(c.columns.size())) return;
                      c.SelectCell(to, c.row());
                      g.syncFromController();
                  });
        b.integer("FixedCols", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->FixedCols : 0; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      if (g.controller_) g.controller_->FixedCols = std::max<int>(0, static_cast<int>(v));
                  });
        // Reads as 1 for every grid, and the empty setter accepts a stored value without acting on
        // it.
        b.integer("FixedRows", [](const TQELDataGrid&) { return 1; }, [](TQELDataGrid&, std::int64_t) {});
        // A stored row count comes back as 2 once the grid is bound.
        b.integer("RowCount", [](const TQELDataGrid& g) { return g.controller_ ? g.controller_->rowCount() : 2; }, [](TQELDataGrid&, std::int64_t) {});
        b.integer("ColCount", [](const TQELDataGrid& g) { return g.controller_ ? static_cast<std::int64_t>(g.controller_->columns.size()) : 1; },
                  [](TQELDataGrid& g, std::int64_t v) {
                      // Without a controller, or outside 1 to 256, the count is left alone.
                      // Shrinking drops columns from the end; growing appends default-constructed
                      // ones.
                      if (!g.controller_ || v < 1 || v > 256) return;
                      g.controller_->columns.resize(static_cast<std::size_t>(v));
                  });
        b.bitset("Options", optionNames(),
                 [](const TQELDataGrid& g) {
                     // Bits 0 to 3, the line options, are reported as set whatever the grid's
                     // state. An editing grid with movable rows and fixed column order gives 15 +
                     // 1024 + 256 = 1295.
                     std::int64_t bits = 0xF;
                     if (g.controller_) {
                         bits |= g.controller_->goEditing ? kGoEditing : kGoRowSelect;
                         if (g.controller_->goRowMoving) bits |= kGoRowMoving;
                     }
                     if (g.horizontalHeader()->sectionsMovable()) bits |= kGoColMoving;
                     return bits;
                 },
                 [](TQELDataGrid& g, std::int64_t v) {
                     // The early return also skips the header, so without a controller the whole
                     // write has no effect. Bits other than the three tested below are ignored,
                     // among them goRowSelect, which reads as the opposite of goEditing.
                     if (!g.controller_) return;
                     g.controller_->goEditing = (v & kGoEditing) != 0;
                     g.controller_->goRowMoving = (v & kGoRowMoving) != 0;
                     g.horizontalHeader()->setSectionsMovable((v & kGoColMoving) != 0);
                 });
        // The selection colours and rectangle repaint the viewport on a write, because storing the
        // member alone would leave the old look on screen until something else caused a repaint.
        b.color("SelectionColor", [](const TQELDataGrid& g) { return g.SelectionColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.SelectionColor = static_cast<TColor>(v); g.viewport()->update(); });
        b.color("SelectionTextColor", [](const TQELDataGrid& g) { return g.SelectionTextColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.SelectionTextColor = static_cast<TColor>(v); g.viewport()->update(); });
        b.boolean("SelectionRectangle", [](const TQELDataGrid& g) { return g.SelectionRectangle; },
                  [](TQELDataGrid& g, bool v) { g.SelectionRectangle = v; g.viewport()->update(); });
        b.boolean("AutoNumAlign", [](const TQELDataGrid& g) { return g.AutoNumAlign; }, [](TQELDataGrid& g, bool v) { g.AutoNumAlign = v; });
        // Stored as the position in the list of names and held to 0 to 2: 7 becomes 2 and -1
        // becomes 0.
        b.enumeration("VAlignment", {"vtaCenter", "vtaTop", "vtaBottom"}, [](const TQELDataGrid& g) { return g.VAlignment; },
                      [](TQELDataGrid& g, int v) { g.VAlignment = std::clamp(v, 0, 2); });
        b.boolean("StartAtEnd", [](const TQELDataGrid& g) { return g.controller_ && g.controller_->StartAtEnd; },
                  [](TQELDataGrid& g, bool v) { if (g.controller_) g.controller_->StartAtEnd = v; });
        b.boolean("EnhRowColMove", [](const TQELDataGrid& g) { return g.EnhRowColMove; },
                  [](TQELDataGrid& g, bool v) { g.EnhRowColMove = v; });
        b.boolean("FixedAsButtons", [](const TQELDataGrid& g) { return g.FixedAsButtons; },
                  [](TQELDataGrid& g, bool v) { g.FixedAsButtons = v; });
        b.enumeration("ScrollHints", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                      [](const TQELDataGrid& g) { return g.ScrollHints; },
                      [](TQELDataGrid& g, int v) { g.ScrollHints = std::clamp(v, 0, 3); });
        b.color("HintColor", [](const TQELDataGrid& g) { return g.HintColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.HintColor = static_cast<TColor>(v); });
        b.color("ArrowColor", [](const TQELDataGrid& g) { return g.ArrowColor; },
                [](TQELDataGrid& g, std::int64_t v) { g.ArrowColor = static_cast<TColor>(v); });
        b.boolean("Hovering", [](const TQELDataGrid& g) { return g.Hovering; }, [](TQELDataGrid& g, bool v) { g.Hovering = v; });
        b.boolean("NoAutoUpdate", [](const TQELDataGrid& g) { return g.NoAutoUpdate; }, [](TQELDataGrid& g, bool v) { g.NoAutoUpdate = v; });
        // Fixed at false; a written value is accepted and dropped.
        b.boolean("UpCase", [](const TQELDataGrid&) { return false; }, [](TQELDataGrid&, bool) {});
        b.text("FastSearchFld", [](const TQELDataGrid& g) { return g.FastSearchFld; },
               [](TQELDataGrid& g, const std::string& v) { g.FastSearchFld = v; });
        // Describes a boolean that lives in one of two controller structs. Each entry sets exactly
        // one of the two member pointers, and the accessors choose the struct by testing nav
        // first, so an entry with both null would dereference a null member pointer.
        struct Flag {
            const char* name;
            bool TNavigation::*nav;
            bool TMouseActions::*mouse;
        };
        static const Flag flags[] = {
            {"Navigation.AllowInsertRow", &TNavigation::AllowInsertRow, nullptr},
            {"Navigation.AllowDeleteRow", &TNavigation::AllowDeleteRow, nullptr},
            {"Navigation.AdvanceOnEnter", &TNavigation::AdvanceOnEnter, nullptr},
            {"Navigation.AdvanceAtEnd", &TNavigation::AdvanceAtEnd, nullptr},
            {"Navigation.AdvanceAuto", &TNavigation::AdvanceAuto, nullptr},
            {"Navigation.CursorWalkEditor", &TNavigation::CursorWalkEditor, nullptr},
            {"Navigation.AllowAddRecListF", &TNavigation::AllowAddRecListF, nullptr},
            {"MouseActions.ColSelect", nullptr, &TMouseActions::ColSelect},
            {"MouseActions.RowSelect", nullptr, &TMouseActions::RowSelect},
            {"MouseActions.DirectEdit", nullptr, &TMouseActions::DirectEdit},
            {"MouseActions.DirectComboDrop", nullptr, &TMouseActions::DirectComboDrop},
            {"MouseActions.CaretPositioning", nullptr, &TMouseActions::CaretPositioning},
        };
        for (const Flag& f : flags) {
            // Each lambda copies its Flag, so the accessors do not depend on the loop variable
            // once the table is built.
            b.boolean(
                f.name,
                [f](const TQELDataGrid& g) {
                    if (!g.controller_) return false;
                    return f.nav ? g.controller_->Navigation.*f.nav : g.controller_->MouseActions.*f.mouse;
                },
                [f](TQELDataGrid& g, bool v) {
                    if (!g.controller_) return;
                    if (f.nav) g.controller_->Navigation.*f.nav = v;
                    else g.controller_->MouseActions.*f.mouse = v;
                });
        }
        b.enumeration("Navigation.AdvanceDirection", {"adLeftRight", "adTopBottom"},
                      [](const TQELDataGrid& g) { return g.controller_ ? static_cast<int>(g.controller_->Navigation.AdvanceDirection) : 0; },
                      [](TQELDataGrid& g, int v) {
                          // Only 1 selects the second name; every other number, 2 or -1 included,
                          // falls back to 0.
                          if (g.controller_) g.controller_->Navigation.AdvanceDirection = static_cast<TAdvanceDirection>(v == 1);
                      });
        b.enumeration("Navigation.InsertPosition", {"pInsertBefore", "pInsertAfter"},
                      [](const TQELDataGrid& g) { return g.controller_ ? static_cast<int>(g.controller_->Navigation.InsertPosition) : 0; },
                      [](TQELDataGrid& g, int v) {
                          if (g.controller_) g.controller_->Navigation.InsertPosition = static_cast<TInsertPosition>(v == 1);
                      });
        (void)ctl;
        return t;
    }();
    return table;
}

}  // namespace qv::ui
