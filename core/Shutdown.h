// Taking down what the chart program started: the relief programs and the links.
#pragma once

// Ends the relief programs still running (each gets its grace time to end by itself, then is ended
// by the pid we kept) and switches the relief link off. Runs once: the exit dialog's Shut down and
// the main window's destructor both call it, and only the first call acts.
void ShutDownLinks();
// Lets the next ShutDownLinks act again, for links started anew in the same process (the window
// tests start one main window after another).
void RearmShutDownLinks();

// Grace time a relief program gets to end by itself before it is ended.
constexpr int kReliefGraceMs = 500;
