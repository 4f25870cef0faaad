// What the target table, the AIS decoder and the sentence handlers need from the windows. The model
// calls these at the moments the windows must react; an unset hook is skipped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

struct NavInputHooks {
    // The main chart's screen point of a map point (empty while there is no chart view).
    std::function<std::optional<ScreenPoint>(GeoPoint)> geoToScreen;
    // The selected target's data changed: the target dialog refreshes itself when it is visible.
    std::function<void()> selectedTargetChanged;
    // SelectedTarget was set by the program: the target dialog loads and shows it.
    std::function<void()> showSelectedTarget;
    // The dead-reckoning course and speed controls of the main window (whole degrees, knots).
    std::function<void(int)> setDeadReckoningCourse;
    std::function<void(int)> setDeadReckoningSpeed;
    // A safety message arrived: the dialog's message list shows the header, its memo the text, the
    // AIS button goes down; with `open` the dialog opens on the message panel.
    std::function<void(const std::string& header, const std::string& text, bool open)> safetyMessage;
    // An AIS alarm sentence: the dialog opens on the message panel in its alarm state with this text.
    std::function<void(const std::string& text)> aisAlarm;
    // A short tone (frequency in Hz, duration in ms).
    std::function<void(int, int)> beep;
    // The main chart's rotation in degrees (0 north up).
    std::function<float()> chartRotation;
};
extern NavInputHooks TheNavInputHooks;
