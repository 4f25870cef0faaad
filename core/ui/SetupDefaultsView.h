// The designed values of the main window's settings controls, shown from the one table of
// defaults (DesignedSetupImage), so a fresh installation's window and its settings image agree.
#pragma once

class TForm1;

// Sets each settings control of the form to the value the table gives its field, and the states
// that follow from them (ckShowLane locked by the route-deviation alarm, ckAisTracks off for "no
// limit", the buttons of the current symbol and line choices down). Runs no handler: it is called
// while the form is built, before any handler is connected.
void ShowSetupDefaults(TForm1& form);
