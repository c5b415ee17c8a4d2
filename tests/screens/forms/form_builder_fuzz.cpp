// Any bytes as a form file: read as a component stream and, when it reads, built into a form's
// widgets offscreen, then deleted. A stream or a form that is refused says why.
#include "core/streams/text_stream.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/qel_form.h"
#include "screens/gridbind/grid_forms.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

// The font library keeps caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

void application() {
    static int argc = 1;
    static char name[] = "fuzz_form_builder";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* a = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(11);
        QApplication::setFont(f);
        // The data grid's classes, as the run time's start-up adds them.
        qv::ui::registerGridComponents(qv::ui::componentRegistry());
        return a;
    }();
    (void)app;
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    application();
    const auto tree = qv::core::readComponentStream(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree.ok()) {
        if (tree.error().empty()) fault("a stream refused without a reason");
        return 0;
    }
    {
        auto form = std::make_unique<qv::ui::TQELForm>();
        std::string error;
        if (!qv::ui::loadFormTree(*form, *tree, error) && error.empty()) fault("a form refused without a reason");
    }
    // The form's window goes later, as it may be in one of its own events; here nothing is.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    return 0;
}
