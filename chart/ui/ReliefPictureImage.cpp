/*
 * Turns a relief picture into a QImage, with Pixel filling in each pixel's three bytes.
 */
#include "chart/ui/ReliefPictureImage.h"

QImage ReliefPictureImage(const TReliefPicture& p)
{
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < p.width; ++x) p.Pixel(x, y, row + 3 * x);
    }
    return image;
}
