#pragma once
// The data grid on the forms of Windows-style programs: the form classes TQELDataGrid and
// TQELDGColTemplate, the grid's callbacks over the program and the database-file object,
// and the list and grid commands (WLISTF, WLISTM, DATA_GRID).

#include "controls/grid/grid_columns.h"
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
class ProgramGridHost;
class GridController;

class GridComponent final : public WidgetComponent {
public:
    GridComponent();
    ~GridComponent() override;
    static const PropertyTable& table();
    void loaded() override;

    TQELDataGrid& grid() const { return *grid_; }
    GridController& controller() const;
    ProgramGridHost& host() const { return *host_; }
    // Connects the grid to the current program (labels, callbacks); once per program.
    void bindTo(core::TPrgData& prg);
    // Binds one column's labels (a column added or updated by a command).
    void SetupGridColumn(core::TPrgData& prg, GridColumn& c);
    bool bound() const { return boundTo_ != nullptr; }

private:
    TQELDataGrid* grid_;
    std::unique_ptr<ProgramGridHost> host_;
    core::TPrgData* boundTo_ = nullptr;
};

class ColTemplateComponent final : public NonVisualComponent {
public:
    ColTemplateComponent();
    static const PropertyTable& table();
    TQELDGColTemplate get() const;
    void put(const TQELDGColTemplate& t);
};

// Column settings from a stream item's properties and back.
void applyColumnProperty(ColumnSettings& s, std::string_view name, const core::StreamValue& v);
std::vector<core::StreamProperty> columnProperties(const GridColumn& c);

void registerGridComponents(ComponentRegistry& registry);
void registerGridCommands(core::Dispatch& tables);
// Both, as the run time's start-up calls them.
void registerDataGrid(core::Dispatch& tables);

// The grid of the current form by name, or nullptr.
GridComponent* findGrid(std::string_view name);

}  // namespace qv::ui
