#include "core/SaveSetup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"

SaveSetupHooks TheSaveSetupHooks;

namespace {

// Gives a ring entry without a position the chart centre, so the next start has somewhere to centre.
void FillEmptyEntry(TCurrentTrackPoint& entry)
{
    if (entry.Position.y != 0 || !TheSaveSetupHooks.mainViewCentre) return;
    if (const auto centre = TheSaveSetupHooks.mainViewCentre()) entry.Position = *centre;
}

// The cause (error and step) of the last failed save the user was told about. The hourly save
// would otherwise show the same box every hour; a good save clears it, so a new failure shows again.
std::optional<std::pair<int, std::string>> ReportedFailure;

std::pair<int, std::string> CauseOf(const SetupWriteResult& result)
{
    return {result.error.value(), std::string(result.step)};
}

void ReportFailure(const std::filesystem::path& file, const SetupWriteResult& result)
{
    const auto cause = CauseOf(result);
    if (ReportedFailure == cause) return;
    ReportedFailure = cause;
    const std::string text =
        cause == CauseOf(kSetupPlaceRefused)
            ? "The settings and the current track were not saved:\n" + file.string() +
                  "\nis not a file. It is left where it is; the settings are saved once it is moved away."
            : "The settings and the current track were not saved to\n" + file.string() + "\n(" +
                  result.error.message() + ").\n\nThe previous file is kept; saving is tried again at the next save.";
    ShowMessageBox(Utf8ToCp1252(text), "Marivo V3", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace

void SetupPlaceRefusalTold() { ReportedFailure = CauseOf(kSetupPlaceRefused); }

bool SaveSetup(bool restoreColours)
{
    if (!ChartReady) return false;
    TSetupParams& p = SetupImage.Params;

    if (p.CurrentTrackNext > 0 && p.CurrentTrackNext < kCurrentTrackRingSize)
        FillEmptyEntry(SetupImage.CurrentTrackRing[p.CurrentTrackNext - 1]);

    // Without the relief link the shared record never held the stored rectangle: keep it as it is.
    if (ReliefLinkEnabled) {
        GetShared3DRecord();
        const TViewerRect r = FitViewerRect(Shared3D.ViewerLeft, Shared3D.ViewerTop, Shared3D.ViewerWidth,
                                            Shared3D.ViewerHeight, ScreenWidth, ScreenHeight);
        p.ViewerLeft = r.left;
        p.ViewerTop = r.top;
        p.ViewerWidth = r.width;
        p.ViewerHeight = r.height;
    }

    if (TheSaveSetupHooks.copyFromDate) p.CopyFromDate = TheSaveSetupHooks.copyFromDate();
    // Only an empty entry 0: once the ring has wrapped it holds a recorded point.
    if (p.CurrentTrackNext == 0) FillEmptyEntry(SetupImage.CurrentTrackRing[0]);

    const SetupWriteResult written = WriteSetupImageFile(ProgramFolder);
    if (written) {
        ReportedFailure.reset();
    } else {
        ReportFailure(ProgramFolder / "dta.res", written);
    }
    if (restoreColours && TheSaveSetupHooks.restoreColours) TheSaveSetupHooks.restoreColours();
    return static_cast<bool>(written);
}
