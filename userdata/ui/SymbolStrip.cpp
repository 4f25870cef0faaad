/*
 * Supplies the picture that symbols are copied from. LoadSymbolStrip takes a bitmap from the
 * folder when it can be read and is large enough, and otherwise falls back on BuildSymbolStrip.
 * That one works in a fixed order: colour table, black ground, white mask row, then each glyph
 * stamped down its column, mask and seven coloured copies in one pass.
 */
#include "userdata/ui/SymbolStrip.h"

#include <QColor>
#include <QString>

#include <array>

#include "core/SetupImage.h"
#include "core/ToolPalettes.h"
#include "core/ui/ToolImages.h"

namespace {

constexpr int kCell = 16;
constexpr int kMaskBlack = 0;    // also the black around the coloured shapes
constexpr int kMaskWhite = 255;
constexpr int kDetailEntry = 248;  // the light details, in the caption text colour
// Object colours 6 and 7 have no entry the palette change sets: black stays black, orange orange.
constexpr int kBlackEntry = 246;
constexpr int kOrangeEntry = 251;
// The entry of the shapes of colour row 1..7.
constexpr std::array<int, 8> kRowEntry{0, 249, 252, 250, 245, 253, kBlackEntry, kOrangeEntry};

QString GlyphOf(int column)
{
    return column == kSymbolHighlightCell ? QStringLiteral("Symbols/highlight")
                                          : QStringLiteral("Symbols/%1").arg(column, 2, 10, QChar('0'));
}

}  // namespace

QImage BuildSymbolStrip(int palette)
{
    QImage strip(kSymbolStripColumns * kSymbolStripPitch, kSymbolStripRows * kSymbolStripPitch, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    table[kMaskWhite] = qRgb(255, 255, 255);
    table[kBlackEntry] = qRgb(1, 0, 0);
    table[kOrangeEntry] = qRgb(255, 176, 0);
    if (const auto objects = ObjectColoursOf(palette)) {
        table[kBlackEntry] = QColorOfRef((*objects)[5]).rgb();
        table[kOrangeEntry] = QColorOfRef((*objects)[6]).rgb();
    }
    // Runs after the fixed entries are set. Without a result the entries of rows 1 to 5 stay
    // black, like the ground.
    if (const auto entries = SymbolColourEntriesOf(palette, SetupImage.Params.AltNightColours != 0))
        for (const TSymbolColourEntry& e : *entries) table[e.entry] = QColorOfRef(e.colour).rgb();
    // In this format setPixel takes colour-table indexes and refuses those beyond the table, so
    // the table must be in place before drawing.
    strip.setColorTable(table);
    strip.fill(kMaskBlack);
    for (int x = 0; x < strip.width(); ++x)
        for (int y = 0; y < kSymbolStripPitch; ++y) strip.setPixel(x, y, kMaskWhite);

    for (int column = 0; column < kSymbolStripColumns; ++column) {
        // The pictures are black with white details; the details take the caption colour.
        const QImage glyph = RenderGlyph(GlyphOf(column), QSize(kCell, kCell), Qt::black, Qt::white)
                                 .convertToFormat(QImage::Format_ARGB32);
        // A picture that fails to render leaves its column blank: white in the mask row, black
        // below.
        if (glyph.isNull()) continue;
        const int left = column * kSymbolStripPitch;
        for (int v = 0; v < kCell; ++v)
            for (int u = 0; u < kCell; ++u) {
                const QRgb p = glyph.pixel(u, v);
                // Indexed pixels have no partial cover, so alpha is cut at half: 127 leaves the
                // ground, 128 draws.
                if (qAlpha(p) < 128) continue;
                strip.setPixel(left + u, v, kMaskBlack);
                const bool detail = qGray(p) >= 128;
                for (int row = 1; row < kSymbolStripRows; ++row)
                    strip.setPixel(left + u, row * kSymbolStripPitch + v, detail ? kDetailEntry : kRowEntry[row]);
            }
    }
    return strip;
}

QImage LoadSymbolStrip(const std::filesystem::path& folder, int palette)
{
    QImage shipped(QString::fromStdString((folder / "symbols.bmp").string()), "BMP");
    // The last needed cell starts at 49 * 17 = 833 and is 16 wide, so 849 pixels are enough. The
    // height likewise ends with row 6, at 102 + 16 = 118.
    constexpr int kNeededWidth = (kSymbolStripColumns - 1) * kSymbolStripPitch - 1;
    constexpr int kNeededHeight = 6 * kSymbolStripPitch + kCell;
    if (!shipped.isNull() && shipped.width() >= kNeededWidth && shipped.height() >= kNeededHeight) return shipped;
    return BuildSymbolStrip(palette);
}
