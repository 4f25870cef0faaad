// The static overlay: a copy of the chart with everything that changes only at a redraw or on the
// user's action drawn over it. The dynamic overlay restores from it between fixes.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "chart/ChartExtent.h"
#include "chart/ClickState.h"
#include "chart/ChartMouseModes.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/RedrawState.h"
#include "chart/StaticOverlay.h"
#include "chart/ui/ChartDatabaseDlg.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/Language.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/TargetTable.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectQuery.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace {

// The walker draws the stored objects through the overlay's drawing functions.
class TOverlayObjectCanvas : public TObjectCanvas {
public:
    // The painter is held by reference and must outlive this object. Pens set by one call stay on
    // it for the next.
    TOverlayObjectCanvas(TForm1* form, QPainter& canvas) : form_(form), p_(canvas) {}

    void Polyline(const std::vector<ScreenPoint>& points, uint32_t colour, int width) override
    {
        if (points.size() < 2) return;
        p_.setPen(OverlayPen(ColourOf(colour), width));
        p_.setBrush(Qt::NoBrush);
        p_.drawPolyline(Polygon(points));
    }
    void HatchedPolygon(const std::vector<ScreenPoint>& points, uint32_t colour, int width) override
    {
        if (points.size() < 2) return;
        p_.setPen(OverlayPen(ColourOf(colour), width));
        p_.setBrush(QBrush(ColourOf(colour), Qt::BDiagPattern));
        p_.drawPolygon(Polygon(points));
        // Without this, later shapes drawn with the same painter would be hatched too.
        p_.setBrush(Qt::NoBrush);
    }
    void Line(ScreenPoint from, ScreenPoint to, uint32_t colour, int width) override
    {
        // PaintLine is handed the end point before the start point.
        PaintLine(form_, p_, colour, to.x, to.y, from.x, from.y, width);
    }
    void Rectangle(ScreenPoint centre, int size, uint32_t colour) override
    {
        p_.setPen(OverlayPen(ColourOf(colour), 1));
        p_.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width, hence size - 1: a
        // size of 9 covers centre - 4 to centre + 4.
        p_.drawRect(centre.x - size / 2, centre.y - size / 2, size - 1, size - 1);
    }
    void Circle(ScreenPoint centre, int size, uint32_t colour) override
    {
        p_.setPen(OverlayPen(ColourOf(colour), 1));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(QPoint(centre.x, centre.y), size / 2, size / 2);
    }
    void ArrowHead(ScreenPoint at, double angleRad, uint32_t colour) override
    {
        // Keeps the width of the pen left by the line before, so the head is as thick as its line;
        // a pen of width 0 becomes 1.
        p_.setPen(OverlayPen(ColourOf(colour), p_.pen().width() > 1 ? p_.pen().width() : 1));
        PaintArrowHead(p_, at.x, at.y, angleRad);
    }
    void Symbol(int symbol, int colour, ScreenPoint centre) override { PaintSymbolCell(form_, p_, symbol, colour, centre.x, centre.y); }
    void ObjectSegment(GeoPoint p1, int colour, int style, GeoPoint p2) override
    {
        PaintObjectSegment(form_, p_, p1, colour, style, p2);
    }
    void DepthLabel(double metres, ScreenPoint at) override { PaintDepthLabel(form_, p_, static_cast<float>(metres), at.x, at.y); }
    void PlainText(ScreenPoint at, const std::string& text, uint32_t colour) override
    {
        p_.setPen(ColourOf(colour));
        // The text is converted from Windows-1252 because QString expects UTF-8. Whatever passes
        // the 400 by 60 box is cut off.
        p_.drawText(QRect(at.x, at.y, 400, 60), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(Cp1252ToUtf8(text)));
    }
    void TextBox(ScreenPoint at, const std::string& text, uint32_t fill) override { PaintTextBox(form_, p_, at.x, text, fill, at.y); }
    void RouteLeg(int index, bool lanes) override { PaintRouteLeg(form_, p_, index, lanes); }

private:
    static QPolygon Polygon(const std::vector<ScreenPoint>& points)
    {
        QPolygon polygon(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
        return polygon;
    }
    TForm1* form_;
    QPainter& p_;
};

// These helpers allow for controls that do not exist: a missing button counts as up, a box as
// unticked, a layer as off, and a missing DispMode as its first choice.
bool Down(const TToolButton* button) { return button != nullptr && button->Down(); }
bool Checked(const QAbstractButton* box) { return box != nullptr && box->isChecked(); }
bool LayerTicked(const TForm1* form, int item) { return form->cklChart != nullptr && form->cklChart->Checked(item); }
bool NorthUpShown(const TForm1* form) { return form->DispMode == nullptr || form->DispMode->currentIndex() == 0; }

// Gathers what the walker needs from the form and the globals. The view keeps pointers to the form
// and the canvas, so it must not be used after either is gone.
TObjectWalkView WalkView(TForm1* form, TObjectCanvas* canvas)
{
    TObjectWalkView view;
    view.viewRect = form->ChartRect;
    view.geoToScreen = [form](GeoPoint p, ScreenPoint* s) { return GeoToChart(form, p, s); };
    view.zoomLevel = form->ZoomLevel;
    // Records keep positions in 1/10000 minute.
    auto record = [](int32_t units) { return static_cast<int32_t>(nrm2deg(units) * 600000.0); };
    // One degree is 60 minutes, or 600000 units, so 10.5 degrees become 6 300 000. The order is
    // west, south, east, north. This extent stays in use only while ObjectSearchExtent is all
    // zero.
    view.searchExtent = {record(ChartGeoRect.west), record(ChartGeoRect.south), record(ChartGeoRect.east), record(ChartGeoRect.north)};
    // The render's search area (west, north, east, south) reaches beyond the view, so that objects
    // starting outside it are found.
    if (ObjectSearchExtent != std::array<int32_t, 4>{})
        view.searchExtent = {ObjectSearchExtent[0], ObjectSearchExtent[3], ObjectSearchExtent[2], ObjectSearchExtent[1]};
    view.cursor = CursorScreenPoint;
    // Unlike in Down(), a missing track or symbol button counts as pressed here.
    view.trackBtnDown = form->TrackBtn == nullptr || form->TrackBtn->Down();
    view.symbolBtnDown = form->SymbolBtn == nullptr || form->SymbolBtn->Down();
    view.queryBtnDown = Down(form->QueryBtn);
    view.buttonFaceColour = RefOf(ButtonFaceColour());
    view.anchorGuardId = AnchorGuardId;  // drawn cross-hatched while it guards the anchor
    view.canvas = canvas;
    return view;
}

// While another data folder is opened for display, a box from the keyed-file library must not come
// up inside the paint: a folder that cannot be opened is simply not drawn.
class TQuietDatabaseBoxes {
public:
    // Saves the hooks, FatalError and the presenter, then answers each box with IDOK and counts
    // it. The new presenter holds a pointer to this object, so the object must stay in place until
    // its destructor has put the old one back.
    TQuietDatabaseBoxes()
        : hooks_(TheLngMessageHooks), fatal_(FatalError),
          previous_(SetMessageBoxPresenter([this](const MessageBoxRequest&) {
              ++boxes_;
              return IDOK;
          }))
    {
        TheLngMessageHooks = {};
    }
    ~TQuietDatabaseBoxes()
    {
        SetMessageBoxPresenter(previous_);
        TheLngMessageHooks = hooks_;
        // A failure while a folder is opened only for display must not leave the program marked as
        // failed.
        FatalError = fatal_;
    }
    int Boxes() const { return boxes_; }

private:
    LngMessageHooks hooks_;
    uint8_t fatal_;
    MessageBoxPresenter previous_;
    int boxes_ = 0;
};

// The objects of the other data folders shown beside the working one. They are walked once per view
// (a new centre, scale, size, rotation or choice of folders) into a layer of their own, and the
// layer is reused by every static paint until the view changes.
struct TOtherFolderLayer {
    QImage image;
    GeoRect extent{};
    PixelRect rect{};
    float rotation = 0;
    uint32_t key = 0;
    bool valid = false;
};
TOtherFolderLayer OtherFolders;

// The first ticked box gives the folder number 1 to 6; with none ticked, the folder now open
// counts as the working one.
int WorkingFolder(const TForm1* form)
{
    for (int i = 0; i < 6; ++i)
        if (Checked(form->ckDb[i])) return i + 1;
    return OpenDataFolder;
}

// Draws the cached layer if the choice and the view still match it. Otherwise it opens each ticked
// folder in turn as the user database, walks its objects into a new layer and opens the working
// folder again. In between, the working folder's objects cannot be read.
void PaintOtherFolders(TForm1* form, QPainter& overlay)
{
    uint32_t shown = 0;
    for (int i = 0; i < 6; ++i)
        if (Checked(form->ckDbx[i])) shown |= 1u << i;
    // The cached layer is left as it is, so it can be used again once the query button is up and
    // the view is the same.
    if (shown == 0 || Down(form->QueryBtn)) return;
    // While tracks are being selected, or lines or symbols deleted or edited, the other folders'
    // objects of that kind are left out.
    const bool tracks = SelectObjectKind != 1;
    const bool lines = !Down(form->btnLiDel) && !Down(form->btnLiEdit);
    const bool symbols = !Down(form->btnSyDel) && !Down(form->btnSyEdit);
    const int working = WorkingFolder(form);
    // Packs all choices into one number to compare. Folders 1 and 3 ticked (5), working folder 2
    // (0x200) and all three kinds (0x7000) give 0x7205. The folder number has bits 8 to 11, so it
    // must stay below 16.
    const uint32_t key = shown | static_cast<uint32_t>(working) << 8 | (tracks ? 1u << 12 : 0) | (lines ? 1u << 13 : 0) |
                         (symbols ? 1u << 14 : 0);
    TOtherFolderLayer& layer = OtherFolders;
    if (!(layer.valid && layer.key == key && layer.extent == ChartGeoRect && layer.rect == form->ChartRect &&
          layer.rotation == form->ChartRotation && layer.image.size() == form->OverlayBitmap.size())) {
        layer.image = QImage(form->OverlayBitmap.size(), QImage::Format_ARGB32_Premultiplied);
        layer.image.fill(Qt::transparent);
        {
            // The enclosing block ends this painter before the finished image is drawn onto the
            // overlay.
            QPainter canvas(&layer.image);
            canvas.setFont(overlay.font());
            TOverlayObjectCanvas objects(form, canvas);
            const TObjectWalkView view = WalkView(form, &objects);
            bool opened = false;
            for (int folder = 1; folder <= 6; ++folder) {
                if (!(shown & 1u << (folder - 1)) || folder == working) continue;
                // A folder without object files has nothing to show; opening it would create them.
                if (!std::filesystem::exists(DataFolderOf(folder))) continue;
                // One for each folder, so that the count starts at 0 and a box from one folder
                // does not rule out the next.
                TQuietDatabaseBoxes quiet;
                // Set before the attempt, because even a failed opening may have closed the
                // working folder.
                opened = true;
                // A box raised during opening counts as a failure, even if the call reports
                // success.
                if (!OpenUserDatabase(folder) || quiet.Boxes() > 0) continue;
                if (tracks) ForEachObject(101, view);
                if (lines)
                    for (int code : {103, 106, 107}) ForEachObject(code, view);
                if (symbols) ForEachObject(105, view);
            }
            if (opened && working > 0) {
                bool reopened = false;
                {
                    // Ends with this block, so the later retry from the timer shows its boxes as
                    // usual.
                    TQuietDatabaseBoxes quiet;
                    reopened = OpenUserDatabase(working) && quiet.Boxes() == 0;
                }
                // The working folder must be open again; a failure is reported outside the paint.
                if (!reopened) QTimer::singleShot(0, [working] { OpenUserDatabase(working); });
            }
        }
        layer.extent = ChartGeoRect;
        layer.rect = form->ChartRect;
        layer.rotation = form->ChartRotation;
        layer.key = key;
        // Set even if a folder could not be opened. It is not tried again until the choice or the
        // view changes or InvalidateOtherFolderLayer is called.
        layer.valid = true;
    }
    overlay.drawImage(0, 0, layer.image);
}

// Converts the ring's points in track order into the shared Ring arrays, then draws from those.
// The arrays hold RingPointCount valid entries, and RingIndices leads from each back to its place
// in CurrentTrackRing.
void PaintCurrentTrack(TForm1* form, QPainter& canvas)
{
    const TSetupParams& s = SetupImage.Params;
    if (s.TrackLine == 0) return;
    RingPointCount = 0;
    for (int index : CurrentTrackOrder()) {
        const TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[index];
        ScreenPoint screen;
        // The first point that cannot be converted ends the track; the entries before it stay in
        // use without a gap.
        if (!GeoToChart(form, p.Position, &screen)) break;
        const auto n = static_cast<size_t>(RingPointCount);
        RingScreenPoints[n] = screen;
        // Depths are stored in tenths: 123 becomes 12.3.
        RingDepths[n] = static_cast<float>(p.Depth10 * 0.1);
        RingIndices[n] = index;
        ++RingPointCount;
    }
    if (RingPointCount < 2) return;
    const QColor colour = ColourOf(ObjectColour(s.TrackColour));
    canvas.setBrush(Qt::NoBrush);
    QPolygon line(RingPointCount);
    for (int i = 0; i < RingPointCount; ++i) line.setPoint(i, RingScreenPoints[static_cast<size_t>(i)].x, RingScreenPoints[static_cast<size_t>(i)].y);
    // The track being recorded has already been drawn as an object by PaintStaticOverlay, so the
    // ring adds only a thin dotted line.
    if (RecordingTrackId != 0) {
        canvas.setPen(OverlayPen(colour, 1, Qt::DotLine));
        canvas.drawPolyline(line);
    } else {
        DrawWidePolyline(canvas, colour, s.TrackLine > 2 ? 2 : 1, line.constData(), static_cast<int>(line.size()));
    }
    // A TrackLine of 2 adds the depths to the line, and a pressed query button adds them for any
    // line style.
    if (s.TrackLine == 2 || Down(form->QueryBtn)) {
        for (int i = 0; i < RingPointCount; ++i)
            PaintDepthLabel(form, canvas, RingDepths[static_cast<size_t>(i)], RingScreenPoints[static_cast<size_t>(i)].x,
                            RingScreenPoints[static_cast<size_t>(i)].y);
    }
    // Leaves a solid pen behind in place of a possibly dotted one.
    canvas.setPen(OverlayPen(colour, 1));
}

// False when a trail lies wholly beside the picture (with room for its width): thousands of
// targets beyond the view draw nothing, and their lines need not be clipped one by one.
bool TrailMayShow(const ScreenPoint* points, int count, QSize picture)
{
    // Reads the first point unchecked, so count must be at least 1; the caller asks only with two
    // or more.
    int left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    constexpr int kMargin = 8;
    // For a picture 800 wide, a trail wholly at x 808 or beyond is dropped, as is one wholly at x
    // -9 or less. The test uses the bounding box, so a trail that only passes a corner may still
    // be let through.
    return right >= -kMargin && bottom >= -kMargin && left < picture.width() + kMargin && top < picture.height() + kMargin;
}

// Converts the trails of all used targets except simulated ones, hidden ones included, and draws
// those whose kind is switched on. TrailScreen, TrailAlways and TrailFirst in the target table are
// updated on the way.
void PaintTargetTrails(TForm1* form, QPainter& canvas)
{
    const TSetupParams& s = SetupImage.Params;
    const bool arpa = Down(form->Arpa1Btn) || Down(form->Arpa2Btn);
    const bool ais = Down(form->AisBtn);
    const int maxSegments = std::max<int>(0, s.AisTrackMinutes);
    if (MainMapView == nullptr || !MainMapView->Projection || !MainMapView->DeviceTransform) return;
    // Hundreds of thousands of trail points at each redraw: each trail is converted as one run.
    const TScreenMapping mapping(*MainMapView->Projection, *MainMapView->DeviceTransform, form->ChartRect);
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        if (t.TargetId == -1 || t.Kind == tkSimulated) continue;
        // Keeps a count outside the array's length from reaching past the trail buffers.
        const int count = std::clamp<int>(t.TrailCount, 0, kTrailLength);
        mapping.Convert(t.TrailPos.data(), count, t.TrailScreen.data());
        const bool kindOn = (t.Kind < tkAis && arpa) || (t.Kind == tkAis && ais);
        // A TrackMode of 2 or more shows the trail whenever its kind is on; a mode of 1 also needs
        // the AisTracks setting.
        const bool shown = kindOn && (t.TrackMode >= 2 || (t.TrackMode == 1 && s.AisTracks));
        t.TrailAlways = shown ? 1 : 0;
        if (!shown) {
            t.TrailFirst = 0;
            continue;
        }
        const QColor colour = ColourOf(ObjectColour(t.Colour));
        // Keeps the newest segments: 50 points with a limit of 10 start at index 39, which leaves
        // 11 points and 10 segments.
        const int oldest = std::max(0, count - 1 - maxSegments);
        if (count >= 2 && TrailMayShow(t.TrailScreen.data() + oldest, count - oldest, form->OverlayBitmap.size()))
            DrawWidePolyline(canvas, colour, t.TrackMode, t.TrailScreen.data() + oldest, count - oldest);
        canvas.setPen(OverlayPen(colour, 1));
        if (Down(form->QueryBtn))
            for (int k = oldest; k < count; ++k)
                canvas.drawRect(t.TrailScreen[static_cast<size_t>(k)].x - 2, t.TrailScreen[static_cast<size_t>(k)].y - 2, 3, 3);
        // Takes the number of points handled by this paint; a hidden trail has 0.
        t.TrailFirst = static_cast<int16_t>(count);
    }
}

void PaintNorthArrow(TForm1* form, QPainter& canvas)
{
    const std::array<ScreenPoint, 6> p = NorthArrowPoints(form->ChartRotation);
    canvas.setPen(OverlayPen(WindowTextColour(), 1));
    canvas.setBrush(ColourOf(ObjectColour(2)));
    const QPoint south[5] = {Qp(p[0]), Qp(p[1]), Qp(p[2]), Qp(p[3]), Qp(p[4])};
    canvas.drawPolygon(south, 5);
    canvas.setBrush(ColourOf(ObjectColour(1)));
    // The edge from p[0] to p[4] is run out and back, so this fills only the triangle p[2], p[3],
    // p[4]. The rest of the first shape keeps its colour.
    const QPoint north[5] = {Qp(p[0]), Qp(p[4]), Qp(p[2]), Qp(p[3]), Qp(p[4])};
    canvas.drawPolygon(north, 5);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawText(QRect(p[5].x - 3, p[5].y - 6, 40, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("N"));
}

}  // namespace

// Needed when objects in another folder change: the key and the view would still match, and the
// old layer would be drawn again.
void InvalidateOtherFolderLayer() { OtherFolders.valid = false; }

// Rebuilds OverlayBitmap from the chart in a fixed order, in which later drawing covers earlier.
// On the way it refreshes shared values such as the pixels per mile, the waypoints' screen points
// and leg courses, the route length and the ring arrays, so the steps that fill them must stay
// ahead of those that read them.
void PaintStaticOverlay(TForm1* form)
{
    // Leaves StaticOverlayDirty as it is, so the paint remains due until there is a chart.
    if (form == nullptr || !ChartReady || form->ChartBitmap.isNull()) return;
    RingPointCount = 0;
    OverlayPixelsPerNm = CurrentPixelsPerNm(form);
    const TSetupParams& s = SetupImage.Params;
    const QFont font = ChartTextFont(s.ChartResolution);

    if ((LayerTicked(form, 12) || LayerTicked(form, 13) || LayerTicked(form, 14) || LayerTicked(form, 15)) && form->ZoomLevel < 13 &&
        OverlayHooks.paintLights) {
        // The lights go into the chart picture itself, before it is copied. This painter ends with
        // the block, so the copy below finds the drawing finished.
        QPainter chart(&form->ChartBitmap);
        chart.setFont(font);
        OverlayHooks.paintLights(form, chart);
    }

    // Starting from a fresh copy of the chart removes all that the last static paint drew.
    CopyImage(form->ChartBitmap, form->OverlayBitmap);
    QPainter canvas(&form->OverlayBitmap);
    canvas.setFont(font);

    if (LayerTicked(form, 11) && !Checked(form->rbBase) && NorthUpShown(form)) PaintLatLonGrid(form, canvas);

    TOverlayObjectCanvas objects(form, canvas);
    const TObjectWalkView view = WalkView(form, &objects);
    ForEachObject(106, view);
    ForEachObject(107, view);
    // When tracks are being selected, code 1 is walked in place of 101; the next line does the
    // same for lines with 3 and 103.
    ForEachObject(SelectObjectKind == 1 ? 1 : 101, view);
    ForEachObject(SelectObjectKind == 3 ? 3 : 103, view);
    // Drawn again after the walk, so that the current line lies above the others.
    if (LineId != 0) DrawObject(3, LineId, view);

    if (RouteId != 0) {
        RouteLength = 0;
        const int count = std::clamp<int32_t>(WaypointCount, 0, kWaypointTableSize);
        for (int i = 0; i < count; ++i) {
            TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
            // The legs are drawn from these stored screen points, so all of them must be converted
            // before the route is walked below.
            GeoToChart(form, w.Pos, &w.Screen);
            if (i == 0) continue;
            TWaypoint& previous = WaypointTable[static_cast<size_t>(i - 1)];
            double distance = 0, course = 0;
            BearingDistance(&distance, &course, previous.Pos, w.Pos);
            // Distance and course belong to the waypoint where the leg starts, so the last
            // waypoint gets none here. Legs of 1.2 and 0.8 make a RouteLength of 2.0.
            previous.LegDistance = static_cast<float>(distance);
            previous.LegCourse = static_cast<float>(course);
            RouteLength += static_cast<float>(distance);
        }
    }
    // While routes are being selected, or from RouteMode 2 up, all routes are walked; otherwise
    // only the current one is drawn.
    if (SelectObjectKind == 2 || RouteMode >= 2) {
        ForEachObject(2, view);
    } else if (RouteId != 0) {
        DrawObject(2, RouteId, view);
    }

    if (Down(form->BearingBtn) || DrawPointCount > 0) {
        GeoToChart(form, form->EditMapPoint, &form->LastObjectScreenPoint);
        GeoToChart(form, form->EditMapPoint2, &form->BearingScreenPoint);
    }
    if (RecordingTrackId != 0) DrawObject(1, RecordingTrackId, view);

    PaintCurrentTrack(form, canvas);
    PaintTargetTrails(form, canvas);

    canvas.setBrush(Qt::NoBrush);
    for (const TBearingLine& line : KeptBearingLines) {
        // An Origin.y of 0 is taken as an empty entry.
        if (line.Origin.y == 0) continue;
        ScreenPoint o, e;
        if (!GeoToChart(form, line.Origin, &o) || !GeoToChart(form, line.End, &e)) continue;
        canvas.setPen(OverlayPen(ColourOf(ObjectColour(1)), 2));
        canvas.drawEllipse(Qp(o), 4, 4);
        canvas.drawLine(Qp(o), Qp(e));
    }

    ForEachObject(105, view);
    // Comes after the object walks above, because it may close the working folder and open others.
    PaintOtherFolders(form, canvas);

    if (Down(form->Show2DBtn) && Checked(form->ck3DMark)) {
        TDepthWalkView depths;
        depths.geoToScreen = view.geoToScreen;
        depths.zoomLevel = form->ZoomLevel;
        depths.depthFactor = s.DepthFactor;
        depths.reliefPictureShown = ReliefPictureShown != 0;
        depths.reliefDepthFrom = s.ReliefDepthFrom;
        depths.reliefDepthTo = s.ReliefDepthTo;
        depths.cleaning = Check3DRequest != 0;
        // Cleaning holds the window for a while: the notice is put on the screen before it starts.
        depths.showCheckPanel = [form](bool shown) {
            if (form->CheckPanel == nullptr) return;
            form->CheckPanel->setVisible(shown);
            if (!shown) return;
            form->CheckPanel->raise();
            // repaint draws at once; an update would wait for the event loop, which the walk is
            // holding up.
            form->CheckPanel->repaint();
        };
        // The colours are numbered from 1 to 7, so entry 0 is not filled in.
        for (int i = 1; i <= 7; ++i) depths.colours[static_cast<size_t>(i)] = ObjectColour(i);
        depths.drawSounding = [&canvas](ScreenPoint at, uint32_t colour, const std::string& text, int dot) {
            canvas.setPen(ColourOf(colour));
            if (text.empty()) {
                // An empty text means a dot: a size of 3 covers one pixel to each side of the
                // point, and a size of 0 still gives one pixel.
                canvas.fillRect(at.x - dot / 2, at.y - dot / 2, std::max(dot, 1), std::max(dot, 1), ColourOf(colour));
            } else {
                canvas.drawText(QRect(at.x, at.y, 80, 30), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
            }
        };
        WalkDepthSoundings(ChartGeoRect, dwDraw, depths);
    }

    // The place-name program's mark keeps its place on a moved chart.
    if (PlaceNameLinkEnabled && ThePlcLink && ThePlcLink->_TGetActive() != 0) GeoToChart(form, PlaceMarkPos.Map, &PlaceMarkPos.Screen);

    if (OverlayHooks.positionDialogPoint) {
        // No cross is drawn while the hook returns no point.
        if (const std::optional<GeoPoint> entered = OverlayHooks.positionDialogPoint()) {
            ScreenPoint p;
            if (GeoToChart(form, *entered, &p)) {
                canvas.setPen(OverlayPen(ColourOf(ObjectColour(1)), 1));
                canvas.drawLine(p.x - 20, p.y, p.x + 20, p.y);
                canvas.drawLine(p.x, p.y - 20, p.x, p.y + 20);
                canvas.drawEllipse(QRect(p.x - 10, p.y - 10, 20, 20));
            }
        }
    }

    PaintNorthArrow(form, canvas);
    if (form->ZoomLevel < 13 && OverlayHooks.paintLightTexts) OverlayHooks.paintLightTexts(form, canvas);

    const std::string word = DepthUnitWord(s.DepthFactor);
    const QFontMetrics metrics(canvas.font());
    const int width = form->ChartRect.right - form->ChartRect.left, height = form->ChartRect.bottom - form->ChartRect.top;
    // The unit's box stands left of the main panel when that covers the chart's right side. With
    // the panel at 840 and a word 30 wide it starts at 840 - 30 - 11 = 799. Global coordinates are
    // used so that the two widgets need no common parent.
    int panelLeft = width;
    if (form->MainPanel != nullptr && form->MainPanel->isVisible() && form->CM93 != nullptr)
        panelLeft = std::min(width, form->MainPanel->mapToGlobal(QPoint(0, 0)).x() - form->CM93->mapToGlobal(QPoint(0, 0)).x());
    PaintTextBox(form, canvas, panelLeft - metrics.horizontalAdvance(QString::fromStdString(word)) - 11, word, RefOf(ButtonFaceColour()),
                 height - metrics.height() - 6);
    // Only one painter may be active on an image, and PaintObjectHighlight below opens its own on
    // the same bitmap.
    canvas.end();

    form->StaticOverlayDirty = 0;
    QWidget* inspector = FindForm(QStringLiteral("CM93Inspector"));
    QWidget* updates = FindForm(QStringLiteral("ChartUpdate"));
    if ((inspector != nullptr && inspector->isVisible()) || (updates != nullptr && updates->isVisible())) PaintObjectHighlight(form);
    // The update dialog's frame was shown at its own scale: the scale control follows.
    if (Cm93Update != nullptr && Cm93Update->FrameShown) {
        // Cleared before the call, so that a further paint set off by it does not come through
        // here again.
        Cm93Update->FrameShown = 0;
        form->SyncScaleToView();
    }
}

// Opens its own painter on the finished overlay, so no other painter may be active on
// OverlayBitmap when it is called.
void PaintObjectHighlight(TForm1* form)
{
    if (form == nullptr || MainMapView == nullptr || form->OverlayBitmap.isNull()) return;
    const int width = form->ChartRect.right - form->ChartRect.left, height = form->ChartRect.bottom - form->ChartRect.top;
    QPainter canvas(&form->OverlayBitmap);
    // Moves the origin to the middle of the picture and turns y upwards, the coordinates in which
    // the selected object is drawn.
    canvas.translate(width / 2, height / 2);
    canvas.scale(1, -1);
    // The right and bottom limits take the odd pixel: a width of 801 runs from -400 to 401.
    MainMapView->DrawSelectedObject(canvas, {-width / 2, -height / 2, width - width / 2, height - height / 2});
}
