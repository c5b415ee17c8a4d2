/*
 * Keeps the pointer behind screenServices() non-null: it starts at the do-nothing services, and
 * null puts them back.
 */
#include "core/services/screen_services.h"

namespace qv::core {
namespace {

NullScreenServices nullServices;

}  // namespace

ScreenServices* detail::installedScreenServices = &nullServices;

void setScreenServices(ScreenServices* services) {
    detail::installedScreenServices = services != nullptr ? services : &nullServices;
}

}  // namespace qv::core
