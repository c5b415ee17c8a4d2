#include "platform/settings/ini_file.h"
