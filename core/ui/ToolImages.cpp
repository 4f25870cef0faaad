#include "core/ui/ToolImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QSvgRenderer>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <iterator>

#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/ui/RadarWindows.h"
#include "chart/ui/TideWin.h"
#include "chart/ui/WeatherDlg.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolSettings.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/ui/ReplayDlg.h"
#include "relief/link/ReliefLink.h"

uint8_t DayImagesShown = 1;

namespace {

constexpr QSize kMainImageSize(20, 20);
constexpr int kChartRecordPart = 56;  // the bytes of the shared record the chart program writes
constexpr QSize kBarImageSize(21, 20);

// The main tool bar's pictures in image order; image 15 is also the mini chart's anti-grounding
// button.
const char* const kMainGlyphs[] = {
    "Main/exit",     "Main/s52",      "Main/show2d",  "Main/show3d",   "Main/weather",   "Main/radar",
    "Main/zoomin",   "Main/zoomout",  "Main/global",  "Main/world",    "Main/overview",  "Main/crossing",
    "Main/coastal",  "Main/approach", "Main/harbour", "Main/auto",     "Main/berthing",  "Main/query",
    "Main/bearing",  "Main/arpa1",    "Main/arpa2",   "Main/ais",      "Main/eventmark", "Main/route",
    "Main/track",    "Main/symbol",   "Main/tools"};
constexpr int kMainImageCount = static_cast<int>(std::size(kMainGlyphs));
static_assert(kMiniAutoImage < kMainImageCount);

// ImageList2: the fifty symbol pictures (image i shows the symbol of code SymbolCodeOfImage(i)),
// then the symbol bar's tools; 54..59 are the colour squares.
constexpr int kSymbolListCount = 61;
const std::pair<int, const char*> kSymbolBarGlyphs[] = {
    {50, "Tools/ok"}, {51, "Tools/draw"}, {52, "Tools/edit"}, {53, "Tools/delete"}, {60, "Tools/pick"}};
// ImageList3 in the order of the line actions; 8..13 are the colour squares.
constexpr int kLineListCount = 15;
const std::pair<int, const char*> kLineBarGlyphs[] = {
    {0, "Tools/delete"}, {1, "Tools/edit"},   {2, "Tools/draw"}, {3, "Tools/ok"},
    {4, "Tools/line"},   {5, "Tools/area"},   {6, "Tools/circle"}, {7, "Tools/rect"}, {14, "Tools/list"}};
// ImageList4 in the order of the route actions.
const char* const kRouteGlyphs[] = {"Tools/print", "Tools/calc", "Tools/copy", "Tools/add",  "Tools/pick", "Tools/delete",
                                    "Tools/edit",  "Tools/draw", "Tools/sar",  "Tools/ok",   "Tools/list"};
constexpr int kRouteListCount = static_cast<int>(std::size(kRouteGlyphs));

QString SymbolGlyph(int image)
{
    const auto code = SymbolCodeOfImage(image);
    return code ? QString("Symbols/%1").arg(*code, 2, 10, QChar('0')) : QString();
}

// The SVG text of each glyph, read once.
const QByteArray& GlyphSource(const QString& name)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(":/images/" + name + ".svg");
        it = cache.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

// A button with a picture shows its caption as its tooltip when it has no hint of its own.
class TCaptionTip : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->toolTip().isEmpty() || button->text().isEmpty()) return QObject::eventFilter(watched, event);
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), button->text(), button);
        return true;
    }
};

// Shows image `index` of `list` on the button; without a picture the button keeps its caption.
void ShowImage(TToolButton* button, const TImageList* list, int index, QObject* captionTip)
{
    if (!button) return;
    const QImage image = list ? list->Image(index) : QImage();
    if (image.isNull()) {
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setIconSize(image.size());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->removeEventFilter(captionTip);
    button->installEventFilter(captionTip);
}

// White is the transparent colour of the colour squares.
QImage MaskedWithWhite(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = 0;
    }
    return image;
}

}  // namespace

// --- palettes --------------------------------------------------------------------------------------

QPalette WindowPaletteOf(const TSystemColours& c)
{
    const auto colour = [&](TSysColour element) { return QColorOfRef(c[element]); };
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, colour(scBtnFace));
        p.setColor(group, QPalette::Button, colour(scBtnFace));
        p.setColor(group, QPalette::Base, colour(scWindow));
        p.setColor(group, QPalette::AlternateBase, colour(sc3DLight));
        p.setColor(group, QPalette::Light, colour(scBtnHighlight));
        p.setColor(group, QPalette::Midlight, colour(sc3DLight));
        p.setColor(group, QPalette::Dark, colour(scBtnShadow));
        const QColor face = colour(scBtnFace), shadow = colour(scBtnShadow);
        p.setColor(group, QPalette::Mid, QColor((face.red() + shadow.red()) / 2, (face.green() + shadow.green()) / 2,
                                                (face.blue() + shadow.blue()) / 2));
        p.setColor(group, QPalette::Shadow, colour(scWindowFrame));
        p.setColor(group, QPalette::Highlight, colour(scHighlight));
        p.setColor(group, QPalette::HighlightedText, colour(scHighlightText));
        p.setColor(group, QPalette::ToolTipBase, colour(scInfoBk));
        p.setColor(group, QPalette::ToolTipText, Qt::black);
        p.setColor(group, QPalette::BrightText, colour(scCaptionText));
        p.setColor(group, QPalette::PlaceholderText, colour(scGrayText));
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::WindowText, disabled ? colour(scGrayText) : colour(scWindowText));
        p.setColor(group, QPalette::Text, disabled ? colour(scGrayText) : colour(scWindowText));
        p.setColor(group, QPalette::ButtonText, disabled ? colour(scGrayText) : colour(scBtnText));
    }
    return p;
}

// --- image lists -----------------------------------------------------------------------------------

TImageList::TImageList(QObject* parent, const char* name, QSize size, int count)
    : QObject(parent), size_(size), images_(static_cast<size_t>(std::max(count, 0)))
{
    setObjectName(name);
}

QImage TImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QImage();
}

void TImageList::Replace(int index, const QImage& image)
{
    if (index >= 0 && index < Count()) images_[static_cast<size_t>(index)] = image;
}

QImage RenderGlyph(const QString& name, QSize size, const QColor& colour, const QColor& face)
{
    QByteArray source = GlyphSource(name);
    if (source.isEmpty()) return {};
    // The glyphs are drawn in black on white; the palette's colours take their places.
    source.replace("#000000", colour.name(QColor::HexRgb).toLatin1());
    source.replace("#ffffff", face.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph's own proportions, on whole pixels so that its lines stay sharp.
    const QSizeF box = renderer.viewBoxF().size();
    const double scale = box.isEmpty() ? 1.0 : std::min(size.width() / box.width(), size.height() / box.height());
    const int w = static_cast<int>(box.width() * scale + 0.5), h = static_cast<int>(box.height() * scale + 0.5);
    renderer.render(&painter, QRectF((size.width() - w) / 2, (size.height() - h) / 2, w, h));
    return image;
}

void TForm1::InstallToolImages()
{
    ImageList1 = new TImageList(this, "ImageList1", kMainImageSize, kMainImageCount);
    ImageList5 = new TImageList(this, "ImageList5", kMainImageSize, kMainImageCount);
    ImageList2 = new TImageList(this, "ImageList2", kBarImageSize, kSymbolListCount);
    ImageList3 = new TImageList(this, "ImageList3", kBarImageSize, kLineListCount);
    ImageList4 = new TImageList(this, "ImageList4", kBarImageSize, kRouteListCount);
    captionTip_ = new TCaptionTip(this);

    // Each button's place in its list.
    TToolButton* const main[] = {ExitBtn, S52Btn,   Show2DBtn,  Show3DBtn, WeatherBtn, RadarBtn,   ZoomInBtn,
                                 ZoomOutBtn, Wbtn,  Abtn,       Bbtn,      Cbtn,       Dbtn,       Ebtn,
                                 Fbtn,    AutoBtn,  Gbtn,       QueryBtn,  BearingBtn, Arpa1Btn,   Arpa2Btn,
                                 AisBtn,  EventMarkBtn, RouteBtn, TrackBtn, SymbolBtn, ToolBtn};
    static_assert(std::size(main) == kMainImageCount);
    for (int i = 0; i < kMainImageCount; ++i) main[i]->ImageIndex = i;
    btnMiniAuto->ImageIndex = kMiniAutoImage;
    const std::pair<TToolButton*, int> bars[] = {
        {btnSyOk, 50},    {btnSyDraw, 51},  {btnSyEdit, 52},   {btnSyDel, 53}, {SymbSelBtn, 60},
        {btnLiDel, 0},    {btnLiEdit, 1},   {btnLiDraw, 2},    {btnLiOk, 3},   {btnLine, 4},
        {btnPoly, 5},     {btnCircle, 6},   {btnRect, 7},      {btnLiList, 14}, {btnPrintRt, 0},
        {btnCalcRt, 1},   {btnCopyRt, 2},   {btnAddRt, 3},     {btnPickRt, 4}, {btnDelRt, 5},
        {btnChangeRt, 6}, {btnDrawRt, 7},   {btnSar, 8},       {btnRtOk, 9},   {btnListRt, 10}};
    for (const auto& [button, index] : bars) button->ImageIndex = index;
    for (int k = 0; k < 6; ++k) {
        if (TToolButton* b = SymbBar->Button(24 + k)) b->ImageIndex = kSymbolColourImages + k;
        if (TToolButton* b = LineBar->Button(11 + k)) b->ImageIndex = kLineColourImages + k;
    }

    // The scale's widest texts stand whole in its panel.
    QFont scale = ZoomPanel->font();
    for (const char* widest : {"1:500000", "1:100 M"})
        scale = FontFittingLines(scale, {QString::fromLatin1(widest)}, ZoomPanel->contentsRect().size());
    ZoomPanel->setFont(scale);

    // The tool recolouring of the chart presentation's palette update lands here.
    PresentationHooks.recolourToolImages = [this](int palette) { RecolourToolImages(palette); };

    // Until the first palette is applied the pictures are drawn in the day colours.
    FillSwatches(*ObjectColoursOf(0));
    RenderToolImages(0);
    ShowToolBarImages();
}

void TForm1::RenderToolImages(int palette)
{
    const bool altNight = SetupImage.Params.AltNightColours != 0;
    const auto colourOf = [&](int p, TSysColour element) {
        return QColorOfRef((*SystemColoursOf(p, altNight))[element]);
    };
    const QColor text = colourOf(palette, scBtnText), face = colourOf(palette, scBtnFace);
    // Each main set in its own kind of palette: the day set for 0..2, the night set for 3 and 4.
    const int dayPalette = palette <= 2 ? palette : 0, nightPalette = palette >= 3 ? palette : 3;
    for (int i = 0; i < kMainImageCount; ++i) {
        ImageList1->Replace(i, RenderGlyph(kMainGlyphs[i], kMainImageSize, colourOf(dayPalette, scBtnText),
                                           colourOf(dayPalette, scBtnFace)));
        ImageList5->Replace(i, RenderGlyph(kMainGlyphs[i], kMainImageSize, colourOf(nightPalette, scBtnText),
                                           colourOf(nightPalette, scBtnFace)));
    }
    const auto render = [&](const QString& name) { return RenderGlyph(name, kBarImageSize, text, face); };
    for (int i = 0; i < kSymbolImageCount; ++i) ImageList2->Replace(i, render(SymbolGlyph(i)));
    for (const auto& [index, name] : kSymbolBarGlyphs) ImageList2->Replace(index, render(name));
    for (const auto& [index, name] : kLineBarGlyphs) ImageList3->Replace(index, render(name));
    for (int i = 0; i < kRouteListCount; ++i) ImageList4->Replace(i, render(kRouteGlyphs[i]));

    // The colour squares: the frame on white, its inside (3,3)..(17,17) from the swatch of the
    // colour, white masked out. Orange has no tool.
    QImage frame(kBarImageSize, QImage::Format_ARGB32);
    frame.fill(Qt::white);
    {
        QPainter painter(&frame);
        painter.drawImage(0, 0, RenderGlyph("Tools/colour", kBarImageSize, text, Qt::white));
    }
    QLabel* const swatches[] = {imgRed, imgBlue, imgGreen, imgYellow, imgMagenta, imgBlack};
    for (int k = 0; k < 6; ++k) {
        QImage working = frame;
        {
            QPainter painter(&working);
            painter.drawPixmap(QRect(3, 3, 15, 15), swatches[k]->pixmap(), QRect(3, 3, 15, 15));
        }
        const QImage masked = MaskedWithWhite(working);
        ImageList2->Replace(kSymbolColourImages + k, masked);
        ImageList3->Replace(kLineColourImages + k, masked);
    }
}

void TForm1::FillSwatches(const TObjectColours& colours)
{
    QLabel* const swatches[] = {imgRed, imgBlue, imgGreen, imgYellow, imgMagenta, imgBlack, imgOrange};
    for (size_t i = 0; i < colours.size(); ++i) {
        QPixmap square(20, 20);
        square.fill(QColorOfRef(colours[i]));
        swatches[i]->setPixmap(square);
    }
}

void TForm1::ShowToolBarImages()
{
    const TImageList* mainSet = DayImagesShown ? ImageList1 : ImageList5;
    for (int i = 0; i < ToolBar1->ButtonCount(); ++i) {
        TToolButton* b = ToolBar1->Button(i);
        if (b && !b->Separator) ShowImage(b, mainSet, b->ImageIndex, captionTip_);
    }
    ShowImage(btnMiniAuto, mainSet, kMiniAutoImage, captionTip_);
    for (int i = 0; i < SymbBar->ButtonCount(); ++i) {
        TToolButton* b = SymbBar->Button(i);
        if (b && !b->Separator) ShowImage(b, ImageList2, b->ImageIndex, captionTip_);
    }
    for (QObject* child : SymbSelection->children())
        if (auto* b = qobject_cast<TToolButton*>(child)) ShowImage(b, ImageList2, b->ImageIndex, captionTip_);
    for (TToolBar* bar : {LineBar, RouteBar})
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            TToolButton* b = bar->Button(i);
            if (b && !b->Separator) ShowImage(b, bar == LineBar ? ImageList3 : ImageList4, b->ImageIndex, captionTip_);
        }
}

void TForm1::ShowSymbolButtonImages()
{
    for (TToolButton* b : SyBtn) ShowImage(b, ImageList2, b->ImageIndex, captionTip_);
}

// --- the palette of the whole program ----------------------------------------------------------------

void TForm1::RecolourToolImages(int32_t palette)
{
    const std::optional<TSystemColours> colours = SystemColoursOf(palette, SetupImage.Params.AltNightColours != 0);
    if (!colours) return;
    PaletteIndex = palette;
    // The other windows take the application's palette; this one takes it at once, so that its
    // controls that keep a colour of their own (below) read the new one.
    const QPalette windows = WindowPaletteOf(*colours);
    QApplication::setPalette(windows);
    setPalette(windows);
    SetObjectColourTable(palette);

    TObjectColours objectColours;
    std::copy(std::begin(ObjectColourTable), std::end(ObjectColourTable), objectColours.begin());
    FillSwatches(objectColours);
    RenderToolImages(palette);
    ShowToolBarImages();

    // The symbol pictures' colour entries (a picture without its colour table has none to set).
    if (const auto entries = SymbolColourEntriesOf(palette, SetupImage.Params.AltNightColours != 0);
        entries && SymbolsBitmap.format() == QImage::Format_Indexed8) {
        for (const TSymbolColourEntry& e : *entries)
            if (e.entry < SymbolsBitmap.colorCount()) SymbolsBitmap.setColor(e.entry, QColorOfRef(e.colour).rgb());
    }
    if (ckDeccaPos->isChecked()) ColourDeccaLanes();

    // Controls that keep a colour of their own take it from the new palette.
    ApplyNoticeLook(noticeLook_);
    GpsLabelKey.reset();  // the next main tick writes the GPS labels in the new text colour
    CheckPanel->SetColour(QColorOfRef((*colours)[scInfoBk]));
}

void TForm1::DaylightChange(QObject*)
{
    if (!StartupPending) return;
    const int index = Daylight->currentIndex();
    if (index < 0 || index >= kPaletteCount) return;
    DaylightIndex = index;
    const uint8_t day = index <= 2 ? 1 : 0;
    if (day != DayImagesShown) {
        DayImagesShown = day;
        ShowToolBarImages();
    }
    ApplyPresentation(true, true, kApplyPalette | kApplyToolImages);
    // Without chart views the presentation update stops before the tool images; the windows still
    // follow the palette.
    if (!MainMapView) RecolourToolImages(index);

    if (!MainPanel->isHidden() && !ToolDlg->isHidden() && ToolDlg->ActivePage() == TabBoat) {
        tbBoatOff->update();
        tbBoatSens->update();
    }
    const auto redrawShown = [](QWidget* dialog, std::initializer_list<QWidget*> bars) {
        if (!dialog || !dialog->isVisible()) return false;
        for (QWidget* bar : bars)
            if (bar) bar->update();
        return true;
    };
    if (TideWin) redrawShown(TideWin, {TideWin->m_trbMaxScale});
    if (WeatherDlg) redrawShown(WeatherDlg, {WeatherDlg->tbShow});
    if (ReplayDlg) redrawShown(ReplayDlg, {ReplayDlg->tbSpd});
    // The radar overlay's opacity follows the palette (darker palettes blend it fainter).
    if (RadarCtrl && redrawShown(RadarCtrl, {RadarCtrl->tbAlpha, RadarCtrl->tbSea, RadarCtrl->tbRain, RadarCtrl->tbGain}))
        RadarCtrl->tbAlphaChange();
    if (ZoomPanel->palette().isBrushSet(QPalette::Active, QPalette::Window))
        ZoomPanel->SetColour(QColorOfRef(kWarningColour));

    if (ReliefLinkEnabled && TheShLink) {
        // The relief programs draw in the matching colour scheme: day, dusk, night, dark night.
        // While the viewer or the scene holds the record it is left alone this time.
        static constexpr int kGroups[kPaletteCount] = {0, 1, 1, 2, 3};
        ReliefLink link(*TheShLink);
        if (!link.TestStatC(scViewerLock) && !link.TestStatC(scSceneLock) && link.ReadSharedRecord(kChartRecordPart)) {
            link.Record.ColourScheme = SetupImage.Params.ReliefPalette + 4 * kGroups[index];
            if (link.WriteSharedRecord(kChartRecordPart, scChartLock)) Shared3D.ColourScheme = link.Record.ColourScheme;
        }
        link.SetStatA(saRedraw);
    }
    if (cmbDepthSave->currentIndex() > 0) cmbDepthSaveChange(cmbDepthSave);
}
