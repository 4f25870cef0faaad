#include "chart/ReliefExport.h"

float AreaCosFactor = 0.0f;
