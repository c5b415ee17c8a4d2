#include "core/services/screen_services.h"

namespace qv::core {
namespace {

NullScreenServices nullServices;
ScreenServices* current = &nullServices;

}  // namespace

ScreenServices& screenServices() { return *current; }
void setScreenServices(ScreenServices* services) { current = services != nullptr ? services : &nullServices; }

}  // namespace qv::core
