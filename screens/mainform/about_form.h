#pragma once
// `AboutForm`: the product's title, release and date.

#include <QDialog>

namespace qv::ui {

class TAboutForm final : public QDialog {
public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

}  // namespace qv::ui
