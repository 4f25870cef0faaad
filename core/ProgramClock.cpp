/*
 * Defines the shared clock variables, zero until other code sets them.
 */
#include "core/ProgramClock.h"

std::time_t NowSeconds = 0;
int32_t LocalYear2 = 0;
