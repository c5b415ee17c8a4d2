/*
 * Lists a report's groups and lets the user add, remove and adjust them. The report itself holds
 * the state: the list, the option boxes and the edits each gather the groups afresh, and a row
 * number in the list is the index into that gathered vector. Edits run between the designer's
 * beforeChange() and afterChange(), and adding or removing then refills the list so that rows and
 * groups stay in step.
 */
#include "reportdesigner/gui/group_dialog.h"

#include "controls/widgets/qt_bridge.h"
#include "reportdesigner/gui/designer_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui::forge {

namespace {

// Walks the report's direct children in their stored order, which fixes the row order of the list.
// The pointers are borrowed from the report and dangle once a group is erased.
std::vector<reports::Group*> groupsOf(Report& r) {
    std::vector<reports::Group*> out;
    for (auto& c : r.children)
        if (c->classId() == ClassId::Group) out.push_back(static_cast<reports::Group*>(c.get()));
    return out;
}
}  // namespace

GroupDialog::GroupDialog(TDsgnrFrm& designer, QWidget* parent) : QDialog(parent), designer_(designer) {
    setObjectName("groupDialog");
    setWindowTitle("Groups");
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget;
    list_->setObjectName("groupList");
    layout->addWidget(new QLabel("Groups:"));
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Break on field:"));
    field_ = new QLineEdit;
    field_->setObjectName("groupField");
    row->addWidget(field_, 1);
    auto* add = new QPushButton("&Add");
    add->setObjectName("groupAdd");
    auto* remove = new QPushButton("&Remove");
    remove->setObjectName("groupRemove");
    row->addWidget(add);
    row->addWidget(remove);
    layout->addLayout(row);
    newPage_ = new QCheckBox("Start new page");
    keepTogether_ = new QCheckBox("Keep group together");
    reprint_ = new QCheckBox("Reprint group headers on subsequent pages");
    for (QCheckBox* c : {newPage_, keepTogether_, reprint_}) {
        layout->addWidget(c);
        // The clicked signal comes from the user and not from setChecked(), so showOptions() can
        // fill the boxes without writing them back to the report.
        QObject::connect(c, &QCheckBox::clicked, this, [this] { applyOptions(); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    QObject::connect(add, &QPushButton::clicked, this, [this] { addGroup(); });
    QObject::connect(remove, &QPushButton::clicked, this, [this] { removeGroup(); });
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int) { showOptions(); });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { addGroup(); });
    fill();
}

void GroupDialog::fill() {
    list_->clear();
    for (auto* g : groupsOf(designer_.report())) list_->addItem(toQt(g->name) + ": " + toQt(g->breakName));
    // Selects the last group, which after an add is normally the new one; the call below still
    // matters for an empty list, where no row gets selected.
    if (list_->count()) list_->setCurrentRow(list_->count() - 1);
    showOptions();
}

void GroupDialog::showOptions() {
    const auto groups = groupsOf(designer_.report());
    const int r = list_->currentRow();
    // With nothing selected the row is -1, so the boxes are disabled and keep their old ticks.
    const bool any = r >= 0 && r < static_cast<int>(groups.size());
    for (QCheckBox* c : {newPage_, keepTogether_, reprint_}) c->setEnabled(any);
    if (!any) return;
    newPage_->setChecked(groups[static_cast<std::size_t>(r)]->newPage);
    keepTogether_->setChecked(groups[static_cast<std::size_t>(r)]->keepTogether);
    reprint_->setChecked(groups[static_cast<std::size_t>(r)]->reprintOnSubsequentPage);
}

void GroupDialog::applyOptions() {
    const auto groups = groupsOf(designer_.report());
    const int r = list_->currentRow();
    if (r < 0 || r >= static_cast<int>(groups.size())) return;
    // The pointers gathered above are used after this call, so it must leave the report's objects
    // in place.
    designer_.beforeChange();
    auto* g = groups[static_cast<std::size_t>(r)];
    g->newPage = newPage_->isChecked();
    g->keepTogether = keepTogether_->isChecked();
    g->reprintOnSubsequentPage = reprint_->isChecked();
    designer_.afterChange();
}

void GroupDialog::addGroup() {
    std::string field = fromQt(field_->text().trimmed().toUpper());
    // Keeps what stands before a brace: "REGION{20}" becomes "REGION". Without a brace find()
    // gives npos and the whole text stays.
    field = field.substr(0, field.find('{'));
    if (field.empty()) return;
    designer_.beforeChange();
    // The qualifier is needed because the member of the same name hides the free function.
    forge::addGroup(designer_.report(), field);
    designer_.afterChange();
    field_->clear();
    fill();
}

void GroupDialog::removeGroup() {
    const auto groups = groupsOf(designer_.report());
    const int r = list_->currentRow();
    if (r < 0 || r >= static_cast<int>(groups.size())) return;
    designer_.beforeChange();
    // Moves the selection to the report first, so the designer is not left with the group that the
    // erase below destroys.
    designer_.select(&designer_.report());
    auto& kids = designer_.report().children;
    const ReportObject* gone = groups[static_cast<std::size_t>(r)];
    kids.erase(std::remove_if(kids.begin(), kids.end(), [gone](const auto& p) { return p.get() == gone; }), kids.end());
    designer_.afterChange();
    fill();
}

}  // namespace qv::ui::forge
