#include "core/NoticeLine.h"

int32_t LastHintNumber = -1;
