#pragma once
// TDsgnrFrm: the designer of one template, an MDI child of the main form. It owns the
// report, the palette, the tree of bands, groups, sub-reports and components, the design
// surface and the preview tab, and keeps undo and redo and the modified flag.

#include "reportdesigner/logic/report_edits.h"
#include "reportdesigner/logic/undo_history.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QActionGroup;
class QTabWidget;
class QTreeWidget;

namespace qv::ui::forge {

class DesignSurface;
class PreviewPane;

class TDsgnrFrm final : public QMainWindow {
public:
    explicit TDsgnrFrm(std::unique_ptr<Report> report, QWidget* parent = nullptr);
    ~TDsgnrFrm() override;

    Report& report() const { return *report_; }
    DesignSurface* surface() const { return surface_; }
    PreviewPane* preview() const { return preview_; }
    QTabWidget* tabs() const { return tabs_; }
    QTreeWidget* outline() const { return outline_; }
    QAction* action(const QString& objectName) const;

    bool modified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

    // The object shown in the inspector: the first selected, else the report.
    ReportObject* current() const;
    void select(ReportObject* object);

    // Around every change, from whichever editor made it.
    void beforeChange();
    void afterChange();

    void undo();
    void redo();
    void cutSelection();
    void copySelection();
    void paste();
    void deleteSelection();
    enum class Align { Lefts, Tops, Rights, Bottoms, SpaceAcross, SpaceDown };
    void align(Align how);
    void showPreview();
    // The group dialog of the Report menu.
    void editGroups();

    std::function<void()> selectionChanged;
    std::function<void()> aboutBox, endUserHelp;

private:
    void rebuildOutline();
    void restore(const std::string& text);
    std::vector<Component*> selectedComponents() const;

    std::unique_ptr<Report> report_;
    UndoHistory history_;
    bool modified_ = false;
    std::vector<std::unique_ptr<ReportObject>> clipboard_;  // copies of the copied components
    QTabWidget* tabs_;
    QTreeWidget* outline_;
    DesignSurface* surface_;
    PreviewPane* preview_;
    QActionGroup* palette_;
};

}  // namespace qv::ui::forge
