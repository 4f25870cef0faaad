/*
 * Gives the relief link a snapshot of the main window's view, and releases the 3D button once the
 * viewer process is gone. The snapshot mixes form fields with globals such as OwnShipPos and holds
 * only for the moment of the call.
 */
#include "core/ui/ReliefViewState.h"

#include <QComboBox>

#include "core/Links.h"
#include "core/OwnShipPosition.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/NmeaParser.h"
#include "platform/os/Process.h"

TReliefViewState ReliefViewStateOf(const TForm1& f)
{
    TReliefViewState s;
    s.viewWidth = f.ChartRect.right - f.ChartRect.left;
    s.viewHeight = f.ChartRect.bottom - f.ChartRect.top;
    // A control not made yet counts as up, or as index 0 for Daylight.
    s.show3DDown = f.Show3DBtn && f.Show3DBtn->Down();
    s.show2DDown = f.Show2DBtn && f.Show2DBtn->Down();
    s.autoDown = f.AutoBtn && f.AutoBtn->Down();
    s.daylightIndex = f.Daylight ? f.Daylight->currentIndex() : 0;
    s.ownShipKnown = TargetsEnabled != 0;
    s.ownShip = OwnShipPos;
    s.vectorEnd = f.CourseVectorEnd;
    s.zoomLevel = f.ZoomLevel;
    return s;
}

bool ReleaseShow3DWithoutViewer(TForm1& f)
{
    if (!f.Show3DBtn || !f.Show3DBtn->Down() || ProcessIsRunning(ViewerProcess)) return false;
    // Cleared before the handler runs, so that it does not find the ended process's number.
    ViewerProcess = -1;
    f.Show3DBtn->SetDown(false);
    f.Show3DExecute(nullptr);
    return true;
}
