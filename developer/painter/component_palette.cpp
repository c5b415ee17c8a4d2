/*
 * Builds the tabs and their checkable buttons from the palettePages() table. A click unchecks the
 * buttons on all pages but the clicked one, stores the class in chosen_ and reports it through
 * classChosen; clicking the same button again takes the choice back and reports an empty string.
 * clearChoice() resets both without a report.
 */
#include "developer/painter/component_palette.h"

#include "developer/painter/painter_tables.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace qv::ui::dev {

ComponentPalette::ComponentPalette(QWidget* parent) : QTabWidget(parent) {
    setObjectName("CompPalFrm");
    for (const PalettePage& page : palettePages()) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(1);
        for (const char* cls : page.classes) {
            auto* b = new QToolButton(w);
            QString caption = QString::fromLatin1(cls);
            b->setObjectName(caption);
            b->setToolTip(caption);
            // TLabel shows as Label, while the object name keeps the T for button() to search by.
            b->setText(caption.startsWith('T') ? caption.mid(1) : caption);
            b->setCheckable(true);
            b->setAutoRaise(true);
            const std::string name = cls;
            // setChecked() does not emit clicked, so unchecking the others cannot re-enter this
            // handler.
            connect(b, &QToolButton::clicked, this, [this, b, name](bool on) {
                // One class at a time across the pages.
                for (QToolButton* other : findChildren<QToolButton*>())
                    if (other != b) other->setChecked(false);
                chosen_ = on ? name : std::string();
                if (classChosen) classChosen(chosen_);
            });
            row->addWidget(b);
        }
        row->addStretch(1);
        addTab(w, page.name);
    }
    setFixedHeight(sizeHint().height());
}

QToolButton* ComponentPalette::button(const std::string& className) const {
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->objectName().compare(QString::fromStdString(className), Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

void ComponentPalette::clearChoice() {
    chosen_.clear();
    for (QToolButton* b : findChildren<QToolButton*>()) b->setChecked(false);
}

}  // namespace qv::ui::dev
