// What the relief link needs of the main window: its chart window, buttons and day/night choice.
#pragma once

#include "chart/ReliefLink.h"

class TForm1;

TReliefViewState ReliefViewStateOf(const TForm1& form);

// Sets the 3D button up, as its click would, once the relief viewer has ended (its window was
// closed, or it never started), so that redraws stop writing the relief area for a viewer that is
// gone. True when the button went up.
bool ReleaseShow3DWithoutViewer(TForm1& form);
