// Decluttering a display list.
#include "platform/chartengine/Declutter.h"

#include "platform/chartengine/Presentation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Display priority of dangers, aids to navigation and lights: their texts come before soundings.
constexpr uint8_t kMarkTexts = 8;

bool SamePlace(const std::optional<DlPoint>& a, const std::optional<DlPoint>& b)
{
    return a && b && std::fabs(a->x - b->x) < 0.5f && std::fabs(a->y - b->y) < 0.5f;
}

constexpr float kCell = 64;

// The grid cells a box lies in. Boxes are a few dozen pixels at most; a box beyond the guard
// (never) counts at its edge.
template <class Visit>
void ForCells(const DeclutterBox& c, Visit&& visit)
{
    auto cell = [](float v) { return static_cast<int64_t>(std::floor(std::clamp(v, -1e6f, 1e6f) / kCell)); };
    for (int64_t i = cell(c.x0); i <= cell(c.x1); ++i)
        for (int64_t j = cell(c.y0); j <= cell(c.y1); ++j)
            visit(i * 1000003 + j);
}

// Characters of a text (UTF-8 or a single-byte code page alike: continuation bytes not counted).
size_t Characters(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What a text covers, as the painter places it: names of areas centred on their point, texts of
// points beginning beside it, the baseline half the ascent below the point's height. The width is
// the font's mean advance (DejaVu Sans: a little under 0.6 of the pixel size) per character.
DeclutterBox TextBox(const DlText& t, const std::string& text, float sizeFactor)
{
    const float k = sizeFactor > 0 ? sizeFactor : 1;
    const float px = TextPixels(t.kind, k);
    const float width = 0.58f * px * static_cast<float>(Characters(text));
    const float x = t.at.x + t.dx * k, y = t.at.y - t.dy * k;  // dy is in screen axes (y down)
    const float left = t.dx == 0 ? x - width / 2 : x;
    return {left, y - 0.45f * px, left + width, y + 0.45f * px, t.at};
}

}  // namespace

// What a symbol covers: marks (buoys, beacons, topmarks) stand above their point, other symbols
// lie round it. Sizes are the painter's design sizes.
DeclutterBox SymbolBox(const DlSymbol& s)
{
    const float k = s.size > 0 ? s.size : 1;
    const auto id = static_cast<uint16_t>(s.symbol);
    const bool mark = (id >= static_cast<uint16_t>(SymbolId::BuoyConical) && id <= static_cast<uint16_t>(SymbolId::BeaconTower)) ||
                      (id >= static_cast<uint16_t>(SymbolId::TopmarkConeUp) && id <= static_cast<uint16_t>(SymbolId::DaymarkTriangleDown));
    if (mark)
        return {s.at.x - 6 * k, s.at.y - 1 * k, s.at.x + 6 * k, s.at.y + 16 * k, s.at};
    return {s.at.x - 6 * k, s.at.y - 6 * k, s.at.x + 6 * k, s.at.y + 6 * k, s.at};
}

DeclutterBox SoundingBox(const DlSounding& s, float sizeFactor)
{
    const float k = sizeFactor > 0 ? sizeFactor : 1;
    return {s.at.x - 7 * k, s.at.y - 5 * k, s.at.x + 7 * k, s.at.y + 5 * k, s.at};
}

bool TakenPlaces::Meets(const DeclutterBox& c) const
{
    bool met = false;
    ForCells(c, [&](int64_t key) {
        const auto it = cells_.find(key);
        if (it == cells_.end())
            return;
        for (size_t i : it->second) {
            const DeclutterBox& o = boxes_[i];
            if (c.x0 < o.x1 && o.x0 < c.x1 && c.y0 < o.y1 && o.y0 < c.y1 && !SamePlace(c.anchor, o.anchor))
                met = true;
        }
    });
    return met;
}

void TakenPlaces::Add(const DeclutterBox& c)
{
    boxes_.push_back(c);
    ForCells(c, [&](int64_t key) { cells_[key].push_back(boxes_.size() - 1); });
}

bool TakenPlaces::TakeIfFree(const DeclutterBox& c)
{
    if (Meets(c))
        return false;
    Add(c);
    return true;
}

void DeclutterDisplayList(DisplayList& list)
{
    TakenPlaces taken;
    const float k = list.sizeFactor;
    // What is always kept takes its place first: dangers, marks and lights, and the soundings a ship of
    // the safety depth must not cross (drawn in chart black; deeper ones in their own colour).
    for (const DisplayLayer& layer : list.layers) {
        for (const DlSymbol& s : layer.symbols)
            if (s.keep)
                taken.Add(SymbolBox(s));
        for (const DlSounding& s : layer.soundings)
            if (s.colour != kColourDeepSounding)
                taken.Add(SoundingBox(s, k));
    }
    // The other symbols, higher display priority first, finer cells (drawn later) before coarser.
    struct Ref {
        size_t layer, index;
        uint8_t priority;
    };
    std::vector<Ref> symbols;
    for (size_t l = list.layers.size(); l-- > 0;)
        for (size_t i = 0; i < list.layers[l].symbols.size(); ++i)
            if (!list.layers[l].symbols[i].keep)
                symbols.push_back({l, i, list.layers[l].symbols[i].priority});
    std::stable_sort(symbols.begin(), symbols.end(), [](const Ref& a, const Ref& b) { return a.priority > b.priority; });
    std::vector<std::vector<uint8_t>> dropped(list.layers.size());
    for (size_t l = 0; l < list.layers.size(); ++l)
        dropped[l].assign(list.layers[l].symbols.size(), 0);
    // Symbols of one place share its point exactly (they are placed from the same coordinates).
    std::set<std::pair<float, float>> droppedPlaces, keptPlaces;
    for (const Ref& r : symbols) {
        const DlSymbol& s = list.layers[r.layer].symbols[r.index];
        const DeclutterBox c = SymbolBox(s);
        if (taken.Meets(c)) {
            dropped[r.layer][r.index] = 1;
            droppedPlaces.insert({s.at.x, s.at.y});
        } else {
            taken.Add(c);
        }
    }
    // A place whose symbols all went loses its texts too; a place keeping any keeps them.
    for (size_t l = 0; l < list.layers.size(); ++l) {
        std::vector<DlSymbol>& v = list.layers[l].symbols;
        size_t out = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (!dropped[l][i]) {
                keptPlaces.insert({v[i].at.x, v[i].at.y});
                v[out++] = v[i];
            }
        v.resize(out);
    }
    auto lostItsSymbol = [&](const DlText& t) {
        const std::pair<float, float> at{t.at.x, t.at.y};
        return droppedPlaces.count(at) && !keptPlaces.count(at);
    };
    // Texts, each in the place left free: those of dangers, marks and lights (display priority
    // kMarkTexts and up) before the deeper soundings, the others after, names before labels
    // (contour values, seabed), and within each higher priority first.
    auto rank = [&](const DlText& t) {
        return (t.priority >= kMarkTexts ? 2 : t.kind == TextKind::Name ? 1 : 0) * 256 + t.priority;
    };
    std::vector<size_t> order(list.texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(list.texts[a]) > rank(list.texts[b]); });
    std::vector<uint8_t> keepText(list.texts.size(), 0);
    auto placeTexts = [&](bool marks) {
        for (size_t i : order) {
            const DlText& t = list.texts[i];
            if ((t.priority >= kMarkTexts) != marks)
                continue;
            if (t.kind == TextKind::Banner) {
                keepText[i] = 1;
                continue;
            }
            if (t.text >= list.strings.size() || lostItsSymbol(t))
                continue;
            const DeclutterBox c = TextBox(t, list.strings[t.text], k);
            if (taken.Meets(c))
                continue;
            taken.Add(c);
            keepText[i] = 1;
        }
    };
    placeTexts(true);
    // Deeper soundings, finer cells first: one that would cover a sounding, a symbol or
    // another deep sounding could not be read anyway.
    for (size_t l = list.layers.size(); l-- > 0;) {
        std::vector<DlSounding>& v = list.layers[l].soundings;
        size_t out = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].colour == kColourDeepSounding) {
                const DeclutterBox c = SoundingBox(v[i], k);
                if (taken.Meets(c))
                    continue;
                taken.Add(c);
            }
            v[out++] = v[i];
        }
        v.resize(out);
    }
    placeTexts(false);
    size_t out = 0;
    for (size_t i = 0; i < list.texts.size(); ++i)
        if (keepText[i])
            list.texts[out++] = list.texts[i];
    list.texts.resize(out);
}
