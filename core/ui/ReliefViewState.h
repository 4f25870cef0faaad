// What the relief link needs of the main window: its chart window, buttons and day/night choice.
#pragma once

#include "chart/ReliefLink.h"

class TForm1;

TReliefViewState ReliefViewStateOf(const TForm1& form);
