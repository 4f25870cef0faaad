// The main window's side of the radar overlay: making and deleting the radar manager with the
// chart engine, drawing its picture into the radar layer, its status callback, the sensor
// dialog's link, the radar button, the own position from the main tick, and stopping it on exit.
#pragma once

class TForm1;

// Installs the chart-engine, overlay and sensor-dialog hooks and makes the two radar windows.
void InstallRadarOverlay(TForm1* form);
void RemoveRadarOverlay();
// The radar button: down starts the overlay and shows its windows (a failure to start shows the
// manager's text in a "Radar Error" box and sets the button up again); up hides and stops it.
void ToggleRadarOverlay(TForm1* form);
// The main tick's fix: the radar antenna's position and the heading, while the overlay runs.
void SendRadarPosition();
// After a redraw while the overlay runs: the range follows the chart and the layer is redrawn.
void RefreshRadarOverlay(TForm1* form);
