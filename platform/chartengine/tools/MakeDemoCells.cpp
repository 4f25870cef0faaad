// makedemocells <folder>: writes the synthetic demo cells into the folder (the build runs it into
// the run folder's Charts/Demo). makedemocells --table prints the generator's table instead.
#include "platform/chartengine/tools/DemoCells.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
        std::fputs(DemoCellTable(BuildDemoCells()).c_str(), stdout);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedemocells <folder> | --table\n");
        return 2;
    }
    std::string error;
    if (!WriteDemoCells(argv[1], &error)) {
        std::fprintf(stderr, "makedemocells: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
