// The chart lights on screen.
#include "chart/ui/ChartLightPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/ChartLights.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/RedrawState.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "platform/chartengine/Declutter.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/NmeaParser.h"
#include "userdata/WaypointTable.h"

namespace {

bool Ticked(const TForm1* form, int item) { return form->cklChart != nullptr && form->cklChart->Checked(item); }
bool BaseShown(const TForm1* form) { return form->rbBase != nullptr && form->rbBase->isChecked(); }
bool AnyLightLayer(const TForm1* form)
{
    return Ticked(form, 12) || Ticked(form, 13) || Ticked(form, 14) || Ticked(form, 15);
}
int ChartWidth(const TForm1* form) { return form->ChartRect.right - form->ChartRect.left; }
int ChartHeight(const TForm1* form) { return form->ChartRect.bottom - form->ChartRect.top; }
bool InView(const TForm1* form, int x, int y)
{
    return x >= 0 && y >= 0 && x < ChartWidth(form) && y < ChartHeight(form);
}

// The point the sectors are judged from: the own ship, or the cursor while a route is planned;
// before any fix the view's centre stands for the ship.
std::optional<ScreenPoint> SectorReference(const TForm1* form)
{
    if (MainMapView == nullptr) return std::nullopt;
    const GeoPoint ref = RouteMode < 2 ? (TargetsEnabled ? OwnShipPos : MainMapView->Centre) : form->CursorMapPoint;
    return GeoToChart(form, ref);
}

// The part of the chart paint box a light's ring or its restored background covers.
QRect LightBox(const TChartLight& l) { return {l.ScreenX - 7, l.ScreenY - 8, 16, 16}; }

// Paints lights on the screen bitmap and brings the boxes to the paint box.
class TScreenLights {
public:
    explicit TScreenLights(TForm1* form) : form_(form)
    {
        if (!form->ScreenBitmap.isNull()) painter_.begin(&form->ScreenBitmap);
    }
    ~TScreenLights()
    {
        if (painter_.isActive()) painter_.end();
        if (form_->CM93 != nullptr && !dirty_.isEmpty()) form_->CM93->update(dirty_);
    }
    bool Ready() const { return painter_.isActive(); }
    void Paint(bool on, int index)
    {
        const PixelRect rect{0, 0, ChartWidth(form_), ChartHeight(form_)};
        PaintLight(form_, painter_, on, rect, index);
        dirty_ |= LightBox(LightList[static_cast<size_t>(index)]);
    }

private:
    TForm1* form_;
    QPainter painter_;
    QRect dirty_;
};

// Where a light's label line stands: in a box from the light's x, or as plain text a little to
// its right, `line` lines above the light.
QRect LabelLineRect(const QPainter& canvas, const TChartLight& light, bool highlighted, int line)
{
    const std::string text = LightLabelText(light);
    const QFontMetrics metrics(canvas.font());
    const int h = metrics.height() + 4;
    const int y = light.ScreenY - 6 - h - line * h;
    if (highlighted) return TextBoxRect(canvas, light.ScreenX, text, y);
    return {light.ScreenX + 3, y, metrics.horizontalAdvance(QString::fromStdString(text)) + 8, h};
}

void PaintLabelLine(TForm1* form, QPainter& canvas, const TChartLight& light, bool highlighted, int line)
{
    if (light.ScreenX == kNoLightScreen) return;
    const std::string text = LightLabelText(light);
    const QRect box = LabelLineRect(canvas, light, highlighted, line);
    if (highlighted) {
        PaintTextBox(form, canvas, box.x(), text, RefOf(WindowColour()), box.y());
    } else {
        canvas.setPen(WindowTextColour());
        canvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text));
    }
}

// The room the chart's picture leaves for the light texts, kept in the view's device pixels. A
// light text covers none of the chart's texts, no symbol or sounding but those at its own point
// (its light's flare, the mark the light stands on), and no light text placed before it. Where
// the chart writes a light's description itself ("Fl WR 5s", every colour of its sectors in one),
// the light's own characteristic would only say the same again without the colours.
class TLightTextPlaces {
public:
    TLightTextPlaces() = default;
    TLightTextPlaces(const DrawnPlaces& chart, const PixelRect& chartRect) : centre_(ViewCentre(chartRect))
    {
        for (const DeclutterBox& mark : chart.marks) marks_.Add(mark);
        for (const DrawnText& text : chart.texts) {
            if (text.kind == TextKind::LightDescription && text.box.anchor) descriptions_.push_back(*text.box.anchor);
            taken_.Add({text.box.x0, text.box.y0, text.box.x1, text.box.y1, std::nullopt});
        }
    }

    bool ChartDescribes(GeoPoint at) const
    {
        const std::optional<DlPoint> p = DevicePoint(at);
        return p && std::any_of(descriptions_.begin(), descriptions_.end(), [&](const DlPoint& d) {
                   return std::fabs(d.x - p->x) < 1 && std::fabs(d.y - p->y) < 1;
               });
    }

    // Takes the room of a text's rectangle on the chart box beside the point `at`; false (nothing
    // taken) when it would cover something there. Boxes may share a frame line.
    bool Take(const QRect& box, GeoPoint at)
    {
        const auto cx = static_cast<float>(centre_.x), cy = static_cast<float>(centre_.y);
        const DeclutterBox device{static_cast<float>(box.left()) - cx + 0.5f, cy - static_cast<float>(box.bottom() + 1) + 0.5f,
                                  static_cast<float>(box.right() + 1) - cx - 0.5f, cy - static_cast<float>(box.top()) - 0.5f,
                                  DevicePoint(at)};
        if (taken_.Meets(device) || marks_.Meets(device)) return false;
        taken_.Add({device.x0, device.y0, device.x1, device.y1, std::nullopt});
        return true;
    }

private:
    // The point as the view places it, to the fraction of a pixel the chart's own places have.
    static std::optional<DlPoint> DevicePoint(GeoPoint at)
    {
        if (MainMapView == nullptr || !MainMapView->Projection || !MainMapView->DeviceTransform) return std::nullopt;
        const ProjPointF p = MainMapView->DeviceTransform->ProjectionToDeviceF(MainMapView->Projection->MapToProjectionF(at));
        return DlPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
    }

    ScreenPoint centre_{};
    TakenPlaces taken_;   // texts: nothing covers them
    TakenPlaces marks_;   // symbols and soundings: a text may stand by its own point's
    std::vector<DlPoint> descriptions_;
};

// The room as the light texts of the last full redraw left it; the static overlay's labels go
// into what remains.
TLightTextPlaces LightTextPlaces;

// The layers the overlay painters draw through their hooks.
void PaintStaticLights(TForm1* form, QPainter& chart)
{
    if (LightList.empty()) return;
    LightsChanged = 0;
    UpdateLightSectors(form);
    // The screen is rebuilt from this picture: the blinking lights are put on again by their
    // next phase.
    for (TChartLight& l : LightList) l.Lit = 0;
    const PixelRect rect{0, 0, ChartWidth(form), ChartHeight(form)};
    const bool blinking = Ticked(form, 14), sectors = Ticked(form, 15), names = Ticked(form, 12);
    // Each paint places the labels anew in the room the full redraw left: the same ones each time.
    TLightTextPlaces room = LightTextPlaces;
    for (size_t i = 0; i < LightList.size(); ++i) {
        const TChartLight& l = LightList[i];
        const bool fixed = l.Character == kLitFixed;
        if (fixed && (blinking || sectors)) {
            PaintLight(form, chart, true, rect, static_cast<int>(i));
        } else if (sectors && !blinking && (l.InSector || !l.HasSector())) {
            PaintLight(form, chart, true, rect, static_cast<int>(i));
        } else if (blinking && !names && l.PeriodClass == kNoBlinkClass && !fixed) {
            if (l.ScreenX == kNoLightScreen || room.ChartDescribes(l.Position)) continue;
            if (room.Take(LabelLineRect(chart, l, false, 0), l.Position)) PaintLightLabel(form, chart, static_cast<int>(i), false);
        }
    }
}

void PaintPickedLightTexts(TForm1* form, QPainter& overlay)
{
    PaintLightPicks(form, overlay);
    for (const TLightPick& slot : LightPickSlots) {
        if (!slot.Used) continue;
        const std::optional<ScreenPoint> at = GeoToChart(form, slot.Position);
        if (!at) continue;
        int line = 0;
        for (TChartLight entry : slot.Lights) {
            if (!entry.Lit) continue;
            entry.ScreenX = at->x;
            entry.ScreenY = at->y;
            PaintLabelLine(form, overlay, entry, false, line++);
        }
    }
}

void PaintDynamicLights(TForm1* form, QPainter& screen, bool newFix)
{
    if (newFix) UpdateLightSectors(form);
    if (LightsChanged) {
        const PixelRect rect{0, 0, ChartWidth(form), ChartHeight(form)};
        for (size_t i = 0; i < LightList.size(); ++i)
            if (LightList[i].Lit) {
                PaintLight(form, screen, true, rect, static_cast<int>(i));
                const QRect box = LightBox(LightList[i]);
                ExtendDirtyRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
            }
    }
}

// The text of the light under the pointer, wherever the pointer finds one.
void PaintHoveredLight(TForm1* form, QPainter& screen)
{
    if (HoveredLight < 0 || static_cast<size_t>(HoveredLight) >= LightList.size()) return;
    const TChartLight& l = LightList[static_cast<size_t>(HoveredLight)];
    const QFontMetrics metrics(screen.font());
    PaintLightLabel(form, screen, HoveredLight, true);
    const int width = metrics.horizontalAdvance(QString::fromStdString(LightLabelText(l)));
    ExtendDirtyRect(l.ScreenX, l.ScreenY - 20 - metrics.height(), l.ScreenX + width + 15, l.ScreenY + 25);
}

}  // namespace

void InstallChartLights(TForm1* form)
{
    OverlayHooks.paintLights = [](TForm1* f, QPainter& chart) { PaintStaticLights(f, chart); };
    OverlayHooks.paintLightTexts = [](TForm1* f, QPainter& overlay) { PaintPickedLightTexts(f, overlay); };
    OverlayHooks.paintDynamicLights = [](TForm1* f, QPainter& screen, bool newFix) { PaintDynamicLights(f, screen, newFix); };
    OverlayHooks.paintHoveredLight = [](TForm1* f, QPainter& screen) { PaintHoveredLight(f, screen); };
    // Installed again with every new chart engine; the timer keeps its one connection.
    if (form != nullptr && form->iThreadTimers1 != nullptr && !form->iThreadTimers1->property("lightPhases").toBool()) {
        form->iThreadTimers1->setProperty("lightPhases", true);
        QObject::connect(form->iThreadTimers1, &QTimer::timeout, form,
                         [form] { form->RunTimerTick([form] { iThreadTimers1Timer2(form); }); });
    }
}

void RedrawChartLights(TForm1* form)
{
    if (form == nullptr) return;
    LightsChanged = 0;
    // The picks belong to the chart level they were made on.
    if (form->ChartLevel != LightPickLevel) {
        LightPickLevel = form->ChartLevel;
        LightPickSlots = {};
    }
    HoveredLight = -1;
    if (AnyLightLayer(form) && form->ZoomLevel < 13 && !BaseShown(form) && TheMapManager != nullptr &&
        MainMapView != nullptr) {
        std::vector<TChartLight> fresh;
        if (ReadLights(TheMapManager, *MainMapView, &fresh, kLightQueryEnlargement)) {
            LightList = std::move(fresh);
        } else {
            LightList.clear();
            TheMapManager->LightLabelCount = 0;
        }
    } else {
        LightList.clear();
        if (TheMapManager != nullptr) TheMapManager->LightLabelCount = 0;
    }
    if (form->ZoomLevel >= 13 || form->ChartBitmap.isNull()) return;
    QPainter chart(&form->ChartBitmap);
    chart.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
    const PixelRect rect{0, 0, ChartWidth(form), ChartHeight(form)};
    for (size_t i = 0; i < LightList.size(); ++i)
        if (LightList[i].Character == kLitFixed) PaintLight(form, chart, true, rect, static_cast<int>(i));
    BuildLightCharacterText(form, chart);
}

void iThreadTimers1Timer2(TForm1* form)
{
    if (!StartupPending) return;
    form->Trace("AdvanceLightPhases");
    AdvanceLightPhases();
}

void AnimateLights(TForm1* form)
{
    if (form == nullptr || LightList.empty() || PaintDeferCount >= 1) return;
    const bool blinking = Ticked(form, 14);
    TScreenLights screen(form);
    if (!screen.Ready()) return;
    bool changed = false;
    for (size_t i = 0; i < LightList.size(); ++i) {
        TChartLight& l = LightList[i];
        if (l.PeriodClass >= kNoBlinkClass) continue;
        const bool on = !blinking || LightOnAt(l.PeriodClass, LightPhase[l.PeriodClass], l.Mask);
        if (on == (l.Lit != 0)) continue;
        if (!on) {
            screen.Paint(false, static_cast<int>(i));
            changed = true;
        } else if (l.InSector || !l.HasSector()) {
            screen.Paint(true, static_cast<int>(i));
            changed = true;
        }
    }
    if (changed) LightsChanged = 1;
}

void UpdateLightSectors(TForm1* form)
{
    if (form == nullptr || LightList.empty()) return;
    const std::optional<ScreenPoint> ref = SectorReference(form);
    if (!ref) return;
    const bool sectors = Ticked(form, 15), blinking = Ticked(form, 14);
    const bool refInView = InView(form, ref->x, ref->y);
    std::optional<TScreenLights> screen;
    for (size_t i = 0; i < LightList.size(); ++i) {
        TChartLight& l = LightList[i];
        uint8_t in = l.InSector;
        if (!l.HasSector()) {
            in = 0;
        } else if (!(l.ScreenX == ref->x && l.ScreenY == ref->y) && !(ref->x == 0 && ref->y == 0)) {
            const int32_t b = LightBearingTenths(l.ScreenX, l.ScreenY, ref->x, ref->y, form->ChartRotation);
            in = InLightSector(l.SectorStart, l.SectorEnd, b) ? 1 : 0;
        }
        if (in != l.InSector && sectors) {
            // Lights drawn steady into the chart bitmap (sectors without blinking) go only with a
            // redraw; so does the limit drawn for a narrow white sector.
            if ((refInView && l.Colour == 4 && NarrowLightSector(l.SectorStart, l.SectorEnd)) || !blinking)
                RedrawRequest = 1;
        }
        if (l.InSector && !in && l.Lit) {
            // Leaving the sector puts the light out on the screen too, not only in the list.
            if (!screen) screen.emplace(form);
            if (screen->Ready() && PaintDeferCount < 1) screen->Paint(false, static_cast<int>(i));
            l.Lit = 0;
        }
        l.InSector = in;
    }
}

void PaintLight(TForm1* form, QPainter& canvas, bool on, const PixelRect& rect, int index)
{
    if (form == nullptr || index < 0 || static_cast<size_t>(index) >= LightList.size() || PaintDeferCount >= 1) return;
    TChartLight& l = LightList[static_cast<size_t>(index)];
    const int x = l.ScreenX, y = l.ScreenY;
    if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) return;
    if (on) {
        canvas.setPen(OverlayPen(ColourOf(ObjectColour(l.Colour)), 6));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawEllipse(QRect(x - 4, y - 5, 9, 9));
    } else if (!form->OverlayBitmap.isNull()) {
        const QRect box = QRect(x - 7, y - 8, 15, 15).intersected(form->OverlayBitmap.rect());
        if (!box.isEmpty()) canvas.drawImage(box.topLeft(), form->OverlayBitmap, box);
    }
    l.Lit = on ? 1 : 0;
}

bool PickLight(TForm1* form, int button, int x, int y)
{
    // Lights exist at the zoom levels the list is read at; the pick asks the same level.
    if (form == nullptr || form->ZoomLevel >= 13 || LightList.empty()) return false;
    if (form->BearingBtn != nullptr && form->BearingBtn->Down()) return false;
    const int index = FindLightNear(LightList, x, y);
    if (index < 0) return false;
    if (!ApplyLightPick(LightPickSlots, LightList, index, button != 0 ? 1 : 0)) return false;
    RedrawRequest = 1;
    return true;
}

void PaintSectorLimit(TForm1* form, QPainter& canvas, int32_t bearingTenths, int32_t lengthTenths, int side, int colour,
                      int x, int y, GeoPoint position)
{
    if (form == nullptr) return;
    GeoPoint end;
    const double bearing = bearingTenths / 10.0;
    DirPosComputation(&position, &end, bearing * M_PI / 180.0, lengthTenths / 10.0, 0);
    const std::optional<ScreenPoint> e = GeoToChart(form, end);
    if (!e) return;
    QPen black = OverlayPen(ColourOf(ObjectColour(6)), 1, Qt::DashLine);
    canvas.setPen(black);
    canvas.drawLine(x, y, e->x, e->y);
    static constexpr int kDx[17] = {2, 2, 2, 0, 0, 0, -1, -2, -2, -2, -2, 0, 0, 0, 1, 2, 2};
    static constexpr int kDy[17] = {0, 0, 1, 2, 2, 2, 2, 0, 0, 0, -1, -2, -2, -2, -2, 0, 0};
    double onScreen = std::fmod(bearing - form->ChartRotation, 360.0);
    if (onScreen < 0) onScreen += 360.0;
    const int i = std::clamp(static_cast<int>(onScreen / 22.5), 0, 16);
    const int dx = side * kDx[i], dy = side * kDy[i];
    canvas.setPen(OverlayPen(ColourOf(ObjectColour(colour)), 1, Qt::DashLine));
    canvas.drawLine(x + dx, y + dy, e->x + dx, e->y + dy);
}

void PaintLightPicks(TForm1* form, QPainter& overlay)
{
    if (form == nullptr || MainMapView == nullptr) return;
    overlay.setBrush(Qt::NoBrush);
    const double pixelsPerNm = PixelsPerNm > 0 ? PixelsPerNm : CurrentPixelsPerNm(form);
    for (TLightPick& slot : LightPickSlots) {
        if (!slot.Used) continue;
        ScreenPoint at;
        if (!GeoToChart(form, slot.Position, &at)) continue;
        slot.ScreenX = at.x;
        slot.ScreenY = at.y;
        int smallest = std::numeric_limits<int>::max();
        for (const TChartLight& entry : slot.Lights) {
            if (!entry.Lit || !entry.HasSector()) continue;
            if (entry.Colour != 4 && slot.Button != 1) continue;
            smallest = std::min<int>(smallest, entry.Range);
            const int length = slot.Button == 1 ? smallest : entry.Range;
            PaintSectorLimit(form, overlay, entry.SectorStart, length, 1, entry.Colour, at.x, at.y, slot.Position);
            PaintSectorLimit(form, overlay, entry.SectorEnd, length, -1, entry.Colour, at.x, at.y, slot.Position);
        }
        const int r = LightRangeCirclePixels(pixelsPerNm, SetupImage.Params.ConningHeight, slot.Height);
        if (r > 0) {
            overlay.setPen(OverlayPen(ColourOf(ObjectColour(4)), 1, Qt::DashLine));
            overlay.drawEllipse(QPoint(at.x, at.y), r, r);
            overlay.setPen(OverlayPen(ColourOf(ObjectColour(6)), 1, Qt::DashLine));
            overlay.drawEllipse(QPoint(at.x, at.y), r + 2, r + 2);
        }
    }
    if (Ticked(form, 15)) {
        const std::optional<ScreenPoint> ref = SectorReference(form);
        if (ref && InView(form, ref->x, ref->y)) {
            for (const TChartLight& l : LightList) {
                if (!l.InSector || l.Colour != 4 || !NarrowLightSector(l.SectorStart, l.SectorEnd)) continue;
                PaintSectorLimit(form, overlay, l.SectorStart, l.Range, 1, l.Colour, l.ScreenX, l.ScreenY, l.Position);
                PaintSectorLimit(form, overlay, l.SectorEnd, l.Range, -1, l.Colour, l.ScreenX, l.ScreenY, l.Position);
            }
        }
    }
    overlay.setPen(OverlayPen(WindowTextColour(), 1));
}

void BuildLightCharacterText(TForm1* form, QPainter& canvas)
{
    if (form == nullptr) return;
    // The chart's texts and marks keep their places; the characteristics, which tell the lights
    // apart, take theirs before the names.
    LightTextPlaces = MainMapView != nullptr ? TLightTextPlaces(MainMapView->ChartPlaces, form->ChartRect) : TLightTextPlaces();
    if (form->ZoomLevel >= 13 || BaseShown(form)) return;
    const uint32_t fill = RefOf(WindowColour());
    if (Ticked(form, 13)) {
        int32_t previousX = kNoLightScreen - 1;
        for (const TChartLight& l : LightList) {
            const bool skip = l.ScreenX == previousX;
            previousX = l.ScreenX;
            if (skip || !InView(form, l.ScreenX, l.ScreenY) || LightTextPlaces.ChartDescribes(l.Position)) continue;
            const std::string text = LightCharacterText(l);
            if (!text.empty() && LightTextPlaces.Take(TextBoxRect(canvas, l.ScreenX + 8, text, l.ScreenY), l.Position))
                PaintTextBox(form, canvas, l.ScreenX + 8, text, fill, l.ScreenY);
        }
    }
    if (Ticked(form, 12) && TheMapManager != nullptr && TheMapManager->LightLabelPoints &&
        TheMapManager->LightLabelNames) {
        const int h = QFontMetrics(canvas.font()).height();
        const auto& names = *TheMapManager->LightLabelNames;
        const int count = std::min<int>(TheMapManager->LightLabelCount, static_cast<int>(names.size()));
        for (int i = 0; i < std::min(count, kLightLabelCapacity); ++i) {
            const std::string& name = names[static_cast<size_t>(i)];
            const GeoPoint point = (*TheMapManager->LightLabelPoints)[static_cast<size_t>(i)];
            if (name.empty()) continue;
            const std::optional<ScreenPoint> at = GeoToChart(form, point);
            if (at && LightTextPlaces.Take(TextBoxRect(canvas, at->x + 8, name, at->y - h + 1), point))
                PaintTextBox(form, canvas, at->x + 8, name, fill, at->y - h + 1);
        }
    }
}

void PaintLightLabel(TForm1* form, QPainter& canvas, int index, bool highlighted)
{
    if (form == nullptr || index < 0 || static_cast<size_t>(index) >= LightList.size()) return;
    PaintLabelLine(form, canvas, LightList[static_cast<size_t>(index)], highlighted, 0);
}
