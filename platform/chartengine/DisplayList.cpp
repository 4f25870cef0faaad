// Display list bookkeeping.
#include "platform/chartengine/DisplayList.h"

// Primitives refer to the shared arrays by index, so Clear empties these together and earlier
// indices become void; sizeFactor keeps its value.
void DisplayList::Clear()
{
    points.clear();
    parts.clear();
    layers.clear();
    texts.clear();
    strings.clear();
    notForNavigation = false;
    textsOff = false;
}

uint32_t DisplayList::AddPart(uint32_t first, uint32_t count)
{
    parts.push_back({first, count});
    return static_cast<uint32_t>(parts.size() - 1);
}

uint32_t DisplayList::AddString(std::string text)
{
    strings.push_back(std::move(text));
    return static_cast<uint32_t>(strings.size() - 1);
}

// At factor 2 a name gets 22 pixels, a banner 18.
float TextPixels(TextKind kind, float sizeFactor)
{
    return (kind == TextKind::Name ? 11.0f : 9.0f) * sizeFactor;
}
