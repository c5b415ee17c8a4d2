#include "data/xbase/table_library.h"
