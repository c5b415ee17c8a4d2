#pragma once
// The object inspector: the selected object's published properties from its property
// table, by category, with an editor fitting each kind (numbers and texts, enumerations,
// sets, booleans, colours, fonts, pictures). A property with an ellipsis hands its click to
// `editButtonClick`; a changed value goes through the table and is reported.

#include "reports/model/report_object.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::ui::forge {

class ObjectInspector final : public QWidget {
public:
    explicit ObjectInspector(QWidget* parent = nullptr);

    void setObject(reports::ReportObject* object);
    reports::ReportObject* object() const { return object_; }
    // Shows the object's values again once the current event is done.
    void refresh();

    // The editor of a property, or nullptr when it is not shown.
    QWidget* editorOf(const std::string& property) const;
    // The ellipsis button of a property, or nullptr.
    QWidget* ellipsisOf(const std::string& property) const;
    QTreeWidget* tree() const { return tree_; }

    std::function<void()> beforeChange, changed;
    // True when the click was handled.
    std::function<bool(const std::string& property)> editButtonClick;

    // The report properties the inspector never shows.
    static bool hidden(const std::string& property);
    static const char* categoryOf(const reports::PropertyDef& def);

private:
    void build();
    void commit(const reports::PropertyDef& def, const core::StreamValue& value);
    QWidget* editorFor(const reports::PropertyDef& def);
    QTreeWidgetItem* category(const QString& name);

    reports::ReportObject* object_ = nullptr;
    QTreeWidget* tree_;
    QLabel* help_;
    bool building_ = false;
    bool rebuildPending_ = false;
};

}  // namespace qv::ui::forge
