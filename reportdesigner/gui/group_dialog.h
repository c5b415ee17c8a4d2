#pragma once
// The groups of a report: add one breaking on a field, remove one, and its page options.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace qv::ui::forge {

class TDsgnrFrm;

class GroupDialog final : public QDialog {
public:
    GroupDialog(TDsgnrFrm& designer, QWidget* parent = nullptr);
    void addGroup();
    void removeGroup();

    QListWidget* groups() const { return list_; }
    QLineEdit* breakField() const { return field_; }

private:
    void fill();
    void showOptions();
    void applyOptions();
    TDsgnrFrm& designer_;
    QListWidget* list_;
    QLineEdit* field_;
    QCheckBox *newPage_, *keepTogether_, *reprint_;
};

}  // namespace qv::ui::forge
