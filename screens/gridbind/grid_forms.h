#pragma once
// The data grid on the forms of Windows-style programs: the form classes TQELDataGrid (with
// its column and extra-field collections) and TQELDGColTemplate, the binding to the current
// program, the list and grid commands (WLISTF, WLISTM, DATA_GRID) and EXPORTGRID.

#include "controls/grid/grid_columns.h"
#include "screens/gridbind/program_grid_host.h"
#include "screens/forms/widget_component.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::ui {

class ComponentRegistry;
class TQELDataGrid;
class GridController;

class GridComponent final : public WidgetComponent {
public:
    GridComponent();
    ~GridComponent() override;
    static const ComponentTable& table();
    void loaded() override;

    TQELDataGrid& grid() const;
    GridController& controller() const;
    ProgramGridHost& host() { return *host_; }
    // Connects the grid to the current program (labels, callbacks); once per program.
    void bindTo(core::TPrgData& prg);
    bool bound() const { return boundTo_ != nullptr; }
    // Binds one column's labels (a column added or updated by a command).
    void SetupGridColumn(core::TPrgData& prg, GridColumn& c);

private:
    // The control named by FastSearchFld searches the grid's file as its text changes.
    void connectFastSearch();
    // Owned by the grid widget, which may outlive the component by a deferred delete.
    ProgramGridHost* host_;
    core::TPrgData* boundTo_ = nullptr;
};

class ColTemplateComponent final : public NonVisualComponent {
public:
    explicit ColTemplateComponent(std::string cls);
    static const ComponentTable& table();
    TQELDGColTemplate get() const;
    void put(const TQELDGColTemplate& t);
};

// Column settings from a stream item's properties, and a column's settings as stream properties.
void applyColumnProperty(ColumnSettings& s, std::string_view name, const core::StreamValue& v);
std::vector<core::StreamProperty> columnProperties(const ColumnSettings& c);

void registerGridComponents(ComponentRegistry& registry);
void registerGridCommands(core::Dispatch& tables);
// Both, as the run time's start-up calls them (after the built-in functions: EXPORTGRID is the grid's).
void registerDataGrid(core::Dispatch& tables);

// The grid of the current form by name, or nullptr.
GridComponent* findGrid(std::string_view name);

}  // namespace qv::ui
