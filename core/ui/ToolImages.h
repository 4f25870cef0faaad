// The pictures of the tool bars and tool buttons, and the palettes of the program's windows.
//
// The pictures are our own SVG glyphs (data/Images, built into the program), drawn at the sizes of
// the image lists in the text colour of the palette: ImageList1 and ImageList5 the day and night
// sets of the main tool bar (20 x 20), ImageList2 the symbol bars (the fifty symbol pictures, the
// symbol tools and colours), ImageList3 the line bar, ImageList4 the route bar (21 x 20 each).
// A palette is the application's own QPalette: the desktop's colours are never touched.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

#include "core/ColourRef.h"
#include "core/ToolPalettes.h"

// A Windows colour value (red in the low byte) as a QColor and back.
inline QColor QColorOfRef(uint32_t ref)
{
    const TRgbColour c = RgbOf(ref);
    return QColor(c.r, c.g, c.b);
}
inline uint32_t RefOfQColor(const QColor& colour)
{
    return ColourRef(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                     static_cast<uint8_t>(colour.blue()));
}

// The window palette made of a palette's window colours.
QPalette WindowPaletteOf(const TSystemColours& colours);

// Pictures of one size, by index.
class TImageList : public QObject {
public:
    TImageList(QObject* parent, const char* name, QSize size, int count);
    QSize Size() const { return size_; }
    int Count() const { return static_cast<int>(images_.size()); }
    // A null image outside the list.
    QImage Image(int index) const;
    // Outside the list nothing changes.
    void Replace(int index, const QImage& image);

private:
    QSize size_;
    std::vector<QImage> images_;
};

// A glyph of data/Images drawn in `colour`, its white parts in `face` (the colour of the button it
// stands on), centred in `size` on a transparent background; a null image when the glyph cannot be
// read.
QImage RenderGlyph(const QString& name, QSize size, const QColor& colour, const QColor& face);

// Image indices of the lists that the tool recolouring fills with colour squares.
inline constexpr int kSymbolColourImages = 54;  // ImageList2, red .. black
inline constexpr int kLineColourImages = 8;     // ImageList3, red .. black
inline constexpr int kMiniAutoImage = 15;       // the main sets' anti-grounding picture

// The main tool bar shows the day set (ImageList1), else the night set (ImageList5).
extern uint8_t DayImagesShown;
