// The five palettes of the program's windows and the tool bars' pictures: object colours, colour
// swatches and colour buttons, the window palette, the day and night picture sets, and what the
// main tool bar and the side panel look like in them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QHelpEvent>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <map>

#include "chart/PresentationSwitch.h"
#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/Controls.h"
#include "core/ui/ToolImages.h"
#include "core/ui/tests/UiTestSupport.h"

namespace {

QColor SysColour(int palette, TSysColour element, bool alt = false)
{
    return QColorOfRef((*SystemColoursOf(palette, alt))[element]);
}

// A light grey of the day palettes' backgrounds: no colour, brighter than any night text.
bool LightGrey(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::max({r, g, b}) - std::min({r, g, b}) < 16 && std::min({r, g, b}) > 170;
}

// The pixels of a picture that are drawn (not transparent).
int DrawnPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QRgb MostCommon(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

class ToolImages : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The window's own ticks stay still: a housekeeping tick that came during a slow test would
        // run the start-up and load the stored day palette over the one under test.
        form->Timer1->stop();
        form->Timer2->stop();
        SetupImage.Params.AltNightColours = 0;
    }
    // The palette as the day/night box applies it after the start-up.
    void ChoosePalette(int palette)
    {
        StartupPending = 1;
        form->Daylight->setCurrentIndex(palette);
        emit form->Daylight->activated(palette);
    }
};

}  // namespace

TEST_F(ToolImages, EveryPaletteColoursObjectsSwatchesAndColourButtons)
{
    QLabel* const swatches[] = {form->imgRed,     form->imgBlue,  form->imgGreen, form->imgYellow,
                                form->imgMagenta, form->imgBlack, form->imgOrange};
    for (int palette = 0; palette < kPaletteCount; ++palette) {
        SCOPED_TRACE(palette);
        form->RecolourToolImages(palette);
        EXPECT_EQ(form->PaletteIndex, palette);
        const TObjectColours colours = *ObjectColoursOf(palette);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(ObjectColourTable[i], colours[static_cast<size_t>(i)]) << "colour " << i + 1;
            const QImage swatch = swatches[i]->pixmap().toImage();
            ASSERT_EQ(swatch.size(), QSize(20, 20));
            for (QPoint at : {QPoint(0, 0), QPoint(10, 10), QPoint(19, 19)})
                EXPECT_EQ(QColor(swatch.pixel(at)), QColorOfRef(colours[static_cast<size_t>(i)])) << "swatch " << i + 1;
        }
        const QColor frame = SysColour(palette, scBtnText);
        for (int k = 0; k < 6; ++k) {
            for (const QImage& button :
                 {form->ImageList2->Image(kSymbolColourImages + k), form->ImageList3->Image(kLineColourImages + k)}) {
                ASSERT_EQ(button.size(), QSize(21, 20));
                // The colour inside the frame, the frame in the text colour, white outside it masked.
                EXPECT_EQ(QColor(button.pixel(10, 10)), QColorOfRef(colours[static_cast<size_t>(k)])) << "button " << k;
                EXPECT_EQ(QColor(button.pixel(3, 3)), QColorOfRef(colours[static_cast<size_t>(k)])) << "button " << k;
                EXPECT_EQ(QColor(button.pixel(2, 10)), frame) << "button " << k;
                EXPECT_EQ(qAlpha(button.pixel(0, 0)), 0) << "button " << k;
            }
        }
        // Every other picture is drawn in the palette's text colour.
        const QImage glyph = form->ImageList3->Image(4);
        bool textColour = false;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                textColour |= qAlpha(glyph.pixel(x, y)) == 255 && QColor(glyph.pixel(x, y)) == frame;
        EXPECT_TRUE(textColour);

        const QPalette windows = QApplication::palette();
        EXPECT_EQ(windows.color(QPalette::Window), SysColour(palette, scBtnFace));
        EXPECT_EQ(windows.color(QPalette::Button), SysColour(palette, scBtnFace));
        EXPECT_EQ(windows.color(QPalette::Base), SysColour(palette, scWindow));
        EXPECT_EQ(windows.color(QPalette::WindowText), SysColour(palette, scWindowText));
        EXPECT_EQ(windows.color(QPalette::ButtonText), SysColour(palette, scBtnText));
        EXPECT_EQ(windows.color(QPalette::Highlight), SysColour(palette, scHighlight));
        EXPECT_EQ(windows.color(QPalette::ToolTipBase), SysColour(palette, scInfoBk));
        EXPECT_EQ(form->palette().color(QPalette::Window), SysColour(palette, scBtnFace));
    }
}

TEST_F(ToolImages, APaletteOutsideTheTableChangesNothing)
{
    form->RecolourToolImages(3);
    const QPalette windows = QApplication::palette();
    uint32_t table[7];
    std::copy(std::begin(ObjectColourTable), std::end(ObjectColourTable), table);
    const QImage swatch = form->imgRed->pixmap().toImage();
    for (int palette : {-1, 5, 255}) {
        form->RecolourToolImages(palette);
        EXPECT_EQ(form->PaletteIndex, 3);
        EXPECT_TRUE(std::equal(std::begin(table), std::end(table), std::begin(ObjectColourTable)));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), windows.color(QPalette::Window));
        EXPECT_EQ(form->imgRed->pixmap().toImage(), swatch);
    }
}

TEST_F(ToolImages, AlternativeNightColoursAreTakenWhenTheBoxIsTicked)
{
    StartupPending = 1;
    form->Daylight->setCurrentIndex(2);
    form->ckAltNight->setChecked(false);
    form->ckAltNight->setChecked(true);  // re-applies the palette
    EXPECT_EQ(SetupImage.Params.AltNightColours, 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(160, 128, 0));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(64, 64, 64));
    form->ckAltNight->setChecked(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(208, 208, 208));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(80, 80, 80));
}

TEST_F(ToolImages, DeccaLanesTakeThePaletteOnlyWhileShown)
{
    form->ckDeccaPos->setChecked(false);
    form->RecolourToolImages(4);
    EXPECT_FALSE(form->txLnVal2->palette().isBrushSet(QPalette::Active, QPalette::WindowText));
    form->ckDeccaPos->setChecked(true);
    form->RecolourToolImages(3);
    EXPECT_EQ(form->txLnVal2->palette().color(QPalette::WindowText), QColor(160, 0, 0));
    EXPECT_EQ(form->txLnVal3->palette().color(QPalette::WindowText), QColor(0, 144, 0));
    EXPECT_EQ(form->txLnVal4->palette().color(QPalette::WindowText), QColor(160, 0, 160));
}

TEST_F(ToolImages, SymbolPicturesTakeTheSymbolColours)
{
    form->SymbolsBitmap = QImage(32, 16, QImage::Format_Indexed8);
    form->SymbolsBitmap.setColorCount(256);
    form->RecolourToolImages(2);
    const std::pair<int, QColor> entries[] = {{249, QColor(208, 0, 0)},   {252, QColor(0, 0, 240)},
                                              {250, QColor(0, 192, 0)},   {245, QColor(240, 224, 0)},
                                              {253, QColor(192, 0, 192)}, {248, QColor(255, 255, 255)}};
    for (const auto& [entry, colour] : entries) EXPECT_EQ(QColor(form->SymbolsBitmap.color(entry)), colour) << entry;
    // A picture without a colour table is left as it is.
    form->SymbolsBitmap = QImage(4, 4, QImage::Format_RGB32);
    form->RecolourToolImages(1);
    EXPECT_EQ(form->SymbolsBitmap.format(), QImage::Format_RGB32);
}

// Every button of the main tool bar shows its picture, in the day set by day and in the night set
// by night, and every caption that is shown fits its control.
TEST_F(ToolImages, MainToolBarShowsItsPicturesDayAndNight)
{
    form->ToolBar1->show();
    for (int palette : {0, 2, 3, 4}) {
        SCOPED_TRACE(palette);
        ChoosePalette(palette);
        EXPECT_EQ(DayImagesShown, palette <= 2 ? 1 : 0);
        const TImageList* set = palette <= 2 ? form->ImageList1 : form->ImageList5;
        const QColor text = SysColour(palette, scBtnText);
        QCoreApplication::processEvents();
        int buttons = 0;
        for (int i = 0; i < form->ToolBar1->ButtonCount(); ++i) {
            TToolButton* b = form->ToolBar1->Button(i);
            if (b->Separator || b->isHidden()) continue;
            ++buttons;
            SCOPED_TRACE(b->objectName().toStdString());
            ASSERT_FALSE(b->icon().isNull());
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            EXPECT_EQ(b->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32),
                      set->Image(b->ImageIndex).convertToFormat(QImage::Format_ARGB32));
            // On screen: the picture stands out from the button, nearer the text colour than the
            // button's own (a disabled button shows it greyed).
            const QImage shot = b->grab().toImage();
            const QColor face(MostCommon(shot));
            int glyph = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c(shot.pixel(x, y));
                    const int fromFace = Distance(c, face);
                    glyph += b->isEnabled() ? fromFace > 30 && Distance(c, text) < fromFace : fromFace > 30;
                }
            EXPECT_GT(glyph, 12);
            EXPECT_LE(b->iconSize().width(), b->width());
        }
        EXPECT_GE(buttons, 20);
        // The mini chart's anti-grounding button shows image 15 of the same set.
        EXPECT_EQ(form->btnMiniAuto->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32),
                  set->Image(kMiniAutoImage).convertToFormat(QImage::Format_ARGB32));
        // The captions that stay: the hide box and the scale with its widest texts.
        EXPECT_LE(form->ckHide->sizeHint().width(), form->ckHide->width());
        const QFontMetrics scale(form->ZoomPanel->font());
        for (const char* caption : {"1:30000", "1:500000", "1:100 M"})
            EXPECT_LE(scale.horizontalAdvance(caption), form->ZoomPanel->contentsRect().width()) << caption;
    }
}

// A button with a picture shows its caption as its hint when it has no hint of its own, and only
// while hints are switched on.
TEST_F(ToolImages, PicturedButtonsShowTheirCaptionAsHint)
{
    const auto tipOf = [](QWidget* b) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(b, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    form->ToolBar1->show();
    form->ckHints->setChecked(false);
    EXPECT_EQ(tipOf(form->WeatherBtn), "");
    form->ckHints->setChecked(true);
    EXPECT_EQ(tipOf(form->WeatherBtn), "WeatherBtn");
    EXPECT_EQ(tipOf(form->AisBtn), "Ais");
    EXPECT_TRUE(tipOf(form->ZoomInBtn).contains("Zoom in"));  // its own hint
    QToolTip::hideText();
}

TEST_F(ToolImages, ObjectBarsShowTheirPictures)
{
    for (TToolBar* bar : {form->SymbBar, form->LineBar, form->RouteBar})
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            TToolButton* b = bar->Button(i);
            if (b->Separator) continue;
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
            EXPECT_GT(DrawnPixels(b->icon().pixmap(21, 20).toImage()), 12) << b->objectName().toStdString();
        }
    int picker = 0;
    for (QObject* child : form->SymbSelection->children())
        if (auto* b = qobject_cast<TToolButton*>(child)) {
            ++picker;
            EXPECT_GT(DrawnPixels(b->icon().pixmap(21, 20).toImage()), 8) << b->ImageIndex;
        }
    EXPECT_EQ(picker, 50);
}

// Night palettes turn the whole window dark: no light-grey background is left anywhere, the
// message line and the Tools pages included.
TEST_F(ToolImages, NightLeavesNoLightGreyBackground)
{
    form->ToolBar1->show();
    form->ToolDlg->show();
    form->ToolDlg->raise();
    for (int palette : {3, 4}) {
        ChoosePalette(palette);
        for (int page : {kTabSetup, kTabChart, kTabAis}) {
            form->ToolDlg->SetActivePageIndex(page);
            QCoreApplication::processEvents();
            const QImage shot = form->grab().toImage();
            int grey = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (LightGrey(shot.pixel(x, y))) {
                        if (!grey++) first = QPoint(x, y);
                    }
            EXPECT_EQ(grey, 0) << "palette " << palette << " page " << page << ", first at " << first.x() << ","
                               << first.y();
            if (grey) shot.save(QString("night-%1-page%2.png").arg(palette).arg(page));
        }
    }
    // By day the window is light again.
    ChoosePalette(0);
    EXPECT_TRUE(LightGrey(form->MainPanel->grab().toImage().pixel(80, 30)));
}

// The day/night choice gives the relief programs the colour scheme of the relief palette and the
// light, and asks them to redraw; it writes only the chart program's part of the shared record,
// and leaves the record alone while the viewer holds it.
TEST_F(ToolImages, DayNightChoiceGivesTheReliefProgramsTheirColourScheme)
{
    const std::string name = "/marivo-palette-shlink-" + std::to_string(::getpid());
    ::setenv("MARIVO_SHLINK_NAME", name.c_str(), 1);
    TheShLink = ShLink::Open();
    ASSERT_TRUE(TheShLink);
    ReliefLinkEnabled = 1;
    const auto shared = [] {
        Shared3DRecordBytes bytes{};
        TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()));
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    };
    TShared3DRecord viewer;
    viewer.CameraDirX = 77;  // the viewer's camera, behind the chart program's part
    viewer.DepthFrom = 40;
    const Shared3DRecordBytes bytes = EncodeShared3DRecord(viewer);
    TheShLink->_tPutRec(bytes.data(), static_cast<int>(bytes.size()));
    SetupImage.Params.ReliefPalette = 2;

    ChoosePalette(3);
    EXPECT_EQ(shared().ColourScheme, 2 + 4 * 2);
    EXPECT_EQ(shared().CameraDirX, 77);
    EXPECT_EQ(shared().DepthFrom, 40);
    EXPECT_EQ(TheShLink->_tGetStatA() & 0x8u, 0x8u);
    EXPECT_EQ(TheShLink->_tGetStatC() & 0x1u, 0u);

    TheShLink->_tPutStatA(0);
    TheShLink->OrStatC(0x2);  // the viewer holds the record
    ChoosePalette(1);
    EXPECT_EQ(shared().ColourScheme, 2 + 4 * 2);
    EXPECT_EQ(TheShLink->_tGetStatA() & 0x8u, 0x8u);

    TheShLink.reset();
    ShLink::Unlink();
    ReliefLinkEnabled = 0;
}
