#pragma once
// One open screen of the screen painter: its tab page, the live form and its design layer,
// and the states undo and redo go back and forth between.

#include "developer/painter/screen_painter.h"
#include "screens/forms/qel_form.h"

#include <QScrollArea>

#include <memory>
#include <string>
#include <vector>

namespace qv::ui::dev {

class DesignSurface;

struct TSPFrm::Page {
    QWidget* tab = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* canvas = nullptr;
    std::unique_ptr<TQELForm> form;
    DesignSurface* surface = nullptr;
    bool modified = false;   // the designer's modified flag while the page is current
    std::vector<std::string> undo, redo;
    ~Page();
};

// Text helpers of the painter's files.
QString painterQt(const std::string& cp1252);
std::string painterAnsi(const QString& s);
std::string upperText(const std::string& s);
// The file name without directory and extension.
std::string screenBaseName(const std::string& name);

}  // namespace qv::ui::dev
