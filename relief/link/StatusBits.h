// The bits of the three status words the chart program shares with the relief generator and the
// relief viewer.
#pragma once

#include <cstdint>

// StatA: requests.
enum TStatARequest : uint32_t {
    saRegenerate = 0x1,       // new depth samples: build everything anew
    saMarkers = 0x2,          // the markers moved
    saParameters = 0x4,       // settings changed: classify and update what they touch
    saRedraw = 0x8,           // new colours: redraw the picture
    saToggleWindow = 0x10,    // the viewer to itself: show or hide its window
    saQuitGenerator = 0x100,  // the generator is to end
    saCloseViewer = 0x200,    // the viewer is to save its camera and end
};

// StatB: results and ends.
enum TStatBResult : uint32_t {
    sbRedrawDone = 0x1,
    sbContoursReady = 0x2,
    sbSurfaceReady = 0x4,
    sbPictureReady = 0x100,
    sbCursorPicked = 0x200,
    sbGeneratorEnded = 0x400,
    sbViewerEnded = 0x800,
};

// StatC: advisory locks, file flags and the viewer's progress.
enum TStatCLock : uint32_t {
    scChartLock = 0x1,
    scViewerLock = 0x2,
    scSceneLock = 0x4,
    scClipWriting = 0x10,
    scClipReading = 0x20,
    scSurfaceWriting = 0x40,
    scSurfaceReading = 0x80,
    scViewerStageMask = 0xff0000,
    scViewerWaiting = 0x1000000,
    scGeneratorWaiting = 0x10000000,
};

constexpr uint32_t kRecordLocks = scChartLock | scViewerLock | scSceneLock;

// The StatC bits each relief program raises; the chart program clears them when the program that
// owns them has died, so a crash never leaves a lock behind.
constexpr uint32_t kGeneratorStatCBits = scClipReading | scSurfaceWriting | scGeneratorWaiting;
constexpr uint32_t kViewerStatCBits =
    scViewerLock | scSceneLock | scSurfaceReading | scViewerStageMask | scViewerWaiting;
