// Soundings come from pictures of their digits: at any fraction of a pixel and any size they
// must give the very pixels that QPainter's drawText gives for the sounding's texts.
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/ui/ChartPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Paints single soundings twice, once through PaintDisplayList and once with drawText as the
// model, and requires identical images. The test runs through sizes, fractional positions and
// depths, building a display list with one sounding for each combination. Both paintings must
// share the position, colour and size factor, or they would differ for reasons other than the
// digits.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "chartengine_ui_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

QFont SoundingFont(double pixels)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Whole pixel sizes, at least 6: the tenth at size 0.8 asks for 5.6 and gets 6, at 1.3 it asks
    // for 9.1 and gets 9.
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels))));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// How a sounding reads: whole metres centred on the point, the tenth smaller below right under
// 31 m, a drying height underlined.
void DrawSoundingAsText(QPainter& p, QPointF at, double depth, const QColor& colour, double size)
{
    const double d = std::fabs(depth);
    // From 31 m the depth is rounded to the nearest metre; below that it is cut, and the 1e-6
    // keeps a value a hair under a whole metre from losing one. 12.3 gives 12, and 3 as the tenth.
    const int whole = static_cast<int>(std::floor(d + (d >= 31 ? 0.5 : 1e-6)));
    const int tenth = d < 31 ? static_cast<int>(std::lround((d - whole) * 10)) % 10 : 0;
    const QString big = QString::number(whole);
    const QFont f = SoundingFont(10 * size);
    const QFontMetricsF m(f);
    const double w = m.horizontalAdvance(big);
    p.setFont(f);
    p.setPen(colour);
    // drawText takes the baseline's left end. Only the whole metres are centred; the tenth hangs
    // on to the right.
    const QPointF origin(at.x() - w / 2, at.y() + m.ascent() / 2 - 1);
    p.drawText(origin, big);
    if (tenth > 0) {
        p.setFont(SoundingFont(7 * size));
        p.drawText(QPointF(origin.x() + w, origin.y() + 2 * size), QString::number(tenth));
    }
    // The line spans the whole metres only, 2 px under the baseline at every size.
    if (depth < 0)
        p.drawLine(QPointF(origin.x(), origin.y() + 2), QPointF(origin.x() + w, origin.y() + 2));
}

TEST(SoundingPaint, GivesThePixelsOfTheTexts)
{
    App();
    const Presentation presentation(kChartTopic, "C-Map", 3500, 3500);
    const QColor colour = QColor::fromRgb(ResolveColour(presentation, nullptr, kColourChartBlack));
    // Covers a zero before the tenth, one to three digits, depths without a tenth and a drying
    // height.
    const double depths[] = {0.9, 5.6, 12.3, 47.0, 128.0, -1.2};
    for (double size : {1.0, 1.3, 0.8}) {
        int differing = 0;
        for (int i = 0; i < 160; ++i) {
            // Points at every 64th of a pixel across and many fractions down.
            const QPointF at(40 + i / 64.0, 20 + i / 37.0);
            for (double depth : depths) {
                DisplayList list;
                list.sizeFactor = static_cast<float>(size);
                list.layers.emplace_back();
                list.layers.back().soundings.push_back(
                    {{static_cast<float>(at.x()), static_cast<float>(at.y())}, static_cast<float>(depth), kColourChartBlack});
                QImage painted(80, 40, QImage::Format_RGB32), expected(80, 40, QImage::Format_RGB32);
                painted.fill(Qt::white);
                expected.fill(Qt::white);
                {
                    // Each painter ends with its block, before the images are compared.
                    QPainter p(&painted);
                    PaintDisplayList(p, list, presentation, nullptr, false);
                }
                {
                    QPainter p(&expected);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    // The list stores floats, so the model uses the stored point, not the double
                    // it came from.
                    const DlPoint stored = list.layers.back().soundings.back().at;
                    DrawSoundingAsText(p, QPointF(stored.x, stored.y), depth, colour, size);
                }
                // Counts whole pictures, not pixels: one unequal pixel makes one of the 960 pairs
                // per size differ.
                differing += painted != expected;
            }
        }
        EXPECT_EQ(differing, 0) << "soundings at size " << size;
    }
}

}  // namespace
