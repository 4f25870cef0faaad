// Arbitrary datagrams through the radar video reader and into the sweep picture, under the
// sanitizers. Byte 0 picks the picture's clutter and calibration; the rest is one datagram, then
// the same bytes again cut at every 97th position so truncated records are reached too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/radar/Cat240.h"
#include "platform/radar/RadarPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static TRadarPicture picture;
    picture.SetClutter({data[0] % 100, (data[0] * 7) % 100, (data[0] * 13) % 100});
    picture.SetCalibration({static_cast<uint16_t>(data[0] * 257), data[0] % 16u, static_cast<double>(data[0] % 5)});
    TCat240Reader reader;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    auto add = [](const TCat240Spoke& spoke) { picture.AddSpoke(spoke); };
    reader.Read(bytes, add);
    for (size_t cut = 0; cut < bytes.size(); cut += 97) reader.Read(bytes.first(cut), add);
    return 0;
}
