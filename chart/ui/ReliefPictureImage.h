// The relief picture as the chart paints it.
#pragma once

#include <QImage>

#include "relief/common/ReliefPicture.h"

// Top row first, 24-bit colour.
QImage ReliefPictureImage(const TReliefPicture& picture);
