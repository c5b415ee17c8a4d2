#pragma once
// TCSFForm, "Choose Source File": one of the source editor's open pages for a screen's code.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

namespace qv::ui::dev {

class TCSFForm final : public QDialog {
public:
    // `pages`: the source editor's page captions in page order.
    TCSFForm(const std::vector<std::string>& pages, QWidget* parent = nullptr);
    QComboBox* cbSFName() const { return list_; }
    std::string chosen() const;
    void pressHelp();
    int exec() override;

private:
    QComboBox* list_;
    bool empty_;
};

}  // namespace qv::ui::dev
