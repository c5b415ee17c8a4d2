#include "screens/windowed/web_browser_part.h"

#include "screens/forms/component_registry.h"
#include "screens/forms/widget_component.h"

#include <QLabel>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <variant>

namespace qv::ui {

namespace {

using core::StreamValue;

// Where the web engine cannot run: the component keeps what it is given, and says why its
// page is not shown.
class BrowserPlaceholder final : public WidgetComponent {
public:
    explicit BrowserPlaceholder(const std::string& why) : WidgetComponent("TQelBrowser", table(), new QLabel) {
        keepsAll = true;
        auto* label = static_cast<QLabel*>(widget());
        label->setWordWrap(true);
        label->setFrameShape(QFrame::Box);
        label->setText(QString::fromStdString("The page is not shown here: " + why));
    }
    static const ComponentTable& table() {
        static const ComponentTable t = [] {
            ComponentTable t(&WidgetComponent::table());
            t.add("URL", storedProperty("URL", StoredKind::Text, StreamValue::ofString("")));
            return t;
        }();
        return t;
    }
};

// The engine refuses to start as root with its sandbox on, and ends the process instead.
bool rootWithSandbox() {
    if (::geteuid() != 0) return false;
    const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return !(flags && std::strstr(flags, "--no-sandbox"));
}

// The part's factory, or why there is none; decided once.
const std::variant<BrowserFactory, std::string>& browserFactory() {
    static const std::variant<BrowserFactory, std::string> made = []() -> std::variant<BrowserFactory, std::string> {
        if (rootWithSandbox())
            return std::string("the web browser does not run as root with its sandbox "
                               "(QTWEBENGINE_DISABLE_SANDBOX=1 runs it without).");
        auto entry = platform::pluginEntry(kBrowserPart);
        if (!entry) return entry.error();
        BrowserFactory f = reinterpret_cast<BrowserFactory (*)()>(*entry)();
        if (!f) return std::string("the web browser part of the run time gave no component.");
        return f;
    }();
    return made;
}

}  // namespace

void registerWebBrowser() {
    componentRegistry().add("TQelBrowser", []() -> std::unique_ptr<FormComponent> {
        const auto& made = browserFactory();
        if (const auto* f = std::get_if<BrowserFactory>(&made)) return (*f)();
        return std::make_unique<BrowserPlaceholder>(std::get<std::string>(made));
    });
}

}  // namespace qv::ui
