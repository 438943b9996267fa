#pragma once

// The nodes of parsed-object trees the reader builds, declared with the
// object root that carries them.

#include "foundation/drv_parsed_obj.h"
