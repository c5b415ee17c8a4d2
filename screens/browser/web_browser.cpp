// The browser component of forms, on Qt WebEngine: setting URL navigates to it, and each page
// done runs the program's "<Name>.PageDone" routine.
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "screens/forms/qel_form.h"
#include "screens/forms/widget_component.h"
#include "screens/windowed/web_browser_part.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QUrl>
#include <QWebEngineView>

#include <cctype>

// Qt's own: the context that the GL contexts of the application share.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qv::ui {

namespace {

using core::StreamValue;

// The engine draws through a GL context shared with the application's, which Qt makes only
// when asked before the application exists. The run time's application is made long before
// a form holds a browser (and most runs never do, nor should they load GL), so the context is
// made here, before the first view.
void provideShareContext() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

class WebBrowserControl final : public WidgetComponent {
public:
    WebBrowserControl()
        : WidgetComponent("TQelBrowser", table(), new QWebEngineView), view_(static_cast<QWebEngineView*>(widget())) {
        // The browser's other published settings are kept as given.
        keepsAll = true;
        // Queued: the routine may close the form, and with it this view, which must not go
        // while it is still signalling. The calls go to an object of this component's, so
        // that none comes once the component is gone (the view is the window's).
        QObject::connect(view_, &QWebEngineView::loadFinished, &guard_, [this](bool) { pageDone(); },
                         Qt::QueuedConnection);
    }

    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("URL", storedProperty("URL", StoredKind::Text, StreamValue::ofString(""),
                                        [](StoredComponent& s, const StreamValue& v) {
                                            static_cast<WebBrowserControl&>(s).navigate(v.bytes());
                                        }));
            return t;
        }();
        return t;
    }

private:
    void navigate(const std::string& url) {
        if (url.empty() || !view_) return;
        view_->setUrl(QUrl::fromUserInput(QString::fromStdString(toUtf8(url))));
    }

    // The label is looked up when the page is done, in the program of the form.
    void pageDone() {
        core::TPrgData* prg = form ? form->LocalPrgData : nullptr;
        if (!prg || !core::isLiveProgram(prg)) return;
        std::string label = name() + ".PAGEDONE";
        for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::int32_t pos = prg->GetLabelByName(label);
        if (pos >= 0 && formProgramHooks().runWinPrgLoc) formProgramHooks().runWinPrgLoc(pos);
    }

    QPointer<QWebEngineView> view_;
    QObject guard_;
};

std::unique_ptr<FormComponent> makeWebBrowser() {
    provideShareContext();
    return std::make_unique<WebBrowserControl>();
}

}  // namespace

}  // namespace qv::ui

extern "C" qv::ui::BrowserFactory qv7_browser_control() { return &qv::ui::makeWebBrowser; }
