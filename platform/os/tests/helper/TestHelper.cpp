// Helper program for the process tests. Modes:
//   exit <code>                     ends at once with the code
//   sleep <ms> [donefile]           sleeps, then writes donefile (when given) and ends with 0
//   ignore-term <readyfile>         ignores SIGTERM, writes readyfile, sleeps 60 s
//   describe <outfile> [args...]    writes its argv, whether it leads its own session, and ends
//   env <outfile> <name>...         writes "name=value" (or "name unset") for each name, and ends
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

void Touch(const char* path, const char* text = "")
{
    if (FILE* f = std::fopen(path, "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "exit") == 0 && argc >= 3) return std::atoi(argv[2]);
    if (std::strcmp(mode, "sleep") == 0 && argc >= 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        if (argc >= 4) Touch(argv[3], "done");
        return 0;
    }
    if (std::strcmp(mode, "ignore-term") == 0 && argc >= 3) {
        std::signal(SIGTERM, SIG_IGN);
        Touch(argv[2], "ready");
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    if (std::strcmp(mode, "describe") == 0 && argc >= 3) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 3;
        for (int i = 0; i < argc; ++i) std::fprintf(f, "arg:%s\n", argv[i]);
        std::fprintf(f, "session-leader:%d\n", getsid(0) == getpid() ? 1 : 0);
        std::fclose(f);
        return 0;
    }
    if (std::strcmp(mode, "env") == 0 && argc >= 3) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 3;
        for (int i = 3; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            if (value) std::fprintf(f, "%s=%s\n", argv[i], value);
            else std::fprintf(f, "%s unset\n", argv[i]);
        }
        std::fclose(f);
        return 0;
    }
    return 2;
}
