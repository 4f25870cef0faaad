// libFuzzer harness: arbitrary bytes as an S-57 cell through the reader and everything the engine
// then asks of the objects (attributes, geometry arrays, placement, the grid index). The demo cells
// make a good seed corpus: makedemocells <corpus folder>.
// Run: chartcell_fuzz -max_len=300000 <corpus folder>
#include "platform/chartengine/CellReader.h"
#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/MapGeometry.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::shared_ptr<ParsedCell> cell =
        ReadS57CellFromBytes("FUZZCELL.000", std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!cell)
        return 0;
    std::shared_ptr<const ParsedCell> shared = cell;
    size_t sink = 0;
    for (uint32_t i = 0; i < cell->features.size() && i < 5000; ++i) {
        const ChartObject o(shared, i, nullptr);
        sink += o.GeometryArray().size() + o.PlacementRecord().size() + o.Attributes().size();
        sink += o.AttributeList(75).size() + o.AttributeDouble(179).has_value() + o.AttributeInt16(187).has_value();
        TMapMetrics m;
        o.GetMetrics(&m);
        const std::vector<double> box = {-100, -100, 100, -100, 100, 100, -100, 100};
        sink += FeatureMeetsPolygon(*cell, cell->features[i], box, 0, 0, std::numeric_limits<double>::infinity(), nullptr);
    }
    cell->ForEachIn(cell->box, [&](uint32_t f) { sink += f; });
    return sink == 42 ? 0 : 0;
}
