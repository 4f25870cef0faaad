// Streams synthetic radar video (ASTERIX category 240) to the radar overlay: a ring of echoes at a
// chosen range, all round or over a sector, turning at a chosen speed.
//   marivo_radar_sender [--address 239.255.0.240] [--port 4240] [--spokes 2048] [--cells 512]
//                       [--range 5556] [--ring 2778] [--sector FROM,TO] [--rpm 24] [--seconds 0]
// Ranges in metres, bearings in degrees from the bow; --seconds 0 sends until killed.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/radar/SyntheticSweep.h"

int main(int argc, char** argv)
{
    std::string address = "239.255.0.240";
    int port = 4240;
    double rpm = 24, seconds = 0;
    TSyntheticSweep sweep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--address") address = value;
        else if (key == "--port") port = std::atoi(value);
        else if (key == "--spokes") sweep.spokes = std::atoi(value);
        else if (key == "--cells") sweep.cells = std::atoi(value);
        else if (key == "--range") sweep.rangeMetres = std::atof(value);
        else if (key == "--ring") sweep.ringMetres = std::atof(value);
        else if (key == "--rpm") rpm = std::atof(value);
        else if (key == "--seconds") seconds = std::atof(value);
        else if (key == "--sector") std::sscanf(value, "%lf,%lf", &sweep.sectorFrom, &sweep.sectorTo);
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (sweep.spokes < 1 || sweep.spokes > 65536 || sweep.cells < 1 || sweep.cells > 65536 || port < 1 || port > 65535 ||
        !(rpm > 0) || !(sweep.rangeMetres > 0)) {
        std::fprintf(stderr, "bad options\n");
        return 2;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
        std::fprintf(stderr, "bad address %s\n", address.c_str());
        return 2;
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const unsigned char ttl = 1, loop = 1;
    setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    if (IN_MULTICAST(ntohl(to.sin_addr.s_addr))) {
        // Without a multicast route the group is reached over the loopback interface.
        in_addr lo{htonl(INADDR_LOOPBACK)};
        if (sendto(s, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
            setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
    }

    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const double spokesPerSecond = sweep.spokes * rpm / 60.0;
    uint32_t index = 0;
    for (uint64_t n = 0;; ++n) {
        const auto due = begin + std::chrono::duration<double>(n / spokesPerSecond);
        if (seconds > 0 && std::chrono::duration<double>(due - begin).count() >= seconds) break;
        std::this_thread::sleep_until(due);
        const std::vector<uint8_t> datagram = sweep.Spoke(static_cast<int>(n % sweep.spokes), index++);
        sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(s);
    return 0;
}
