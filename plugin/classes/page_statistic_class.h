#pragma once
// What the content of one page consists of, counted by the engine's content
// parser into a TarvoniPageStatisticZVK.

#include "host/host_types.h"

// The main-class method PageStatistic(page as integer = -1).
void* Wrapper_PageStatistic();
