#pragma once
// The browser component of program forms (`TQelBrowser`) shows its page inside the form. The
// web engine is a part of the run time of its own (qv7browser.so), loaded with the first form
// that holds one, so that no other run maps it. Where it cannot run, the component says why.

#include "platform/parts/plugin_part.h"
#include "screens/forms/form_component.h"

#include <memory>

namespace qv::ui {

// The part's entry gives the factory of its component.
using BrowserFactory = std::unique_ptr<FormComponent> (*)();
inline constexpr platform::PluginPart kBrowserPart{"web browser", "qv7browser.so", "qv7_browser_control"};

// Makes the run time's forms create the browser component through the part.
void registerWebBrowser();

}  // namespace qv::ui
