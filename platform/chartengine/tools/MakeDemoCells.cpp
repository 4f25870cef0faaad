// makedemocells <folder> [tides folder]: writes the synthetic demo cells into the folder (the build
// runs it into the run folder's Charts/Demo) and the demo tide station into the tides folder.
// makedemocells --table prints the generator's table instead; makedemocells --every-class <folder>
// writes the test cell holding a feature of every catalogue class.
#include "platform/chartengine/tools/CatalogueCell.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/TideFileWriter.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
        std::fputs(DemoCellTable(BuildDemoCells()).c_str(), stdout);
        return 0;
    }
    std::string error;
    if (argc == 3 && std::strcmp(argv[1], "--every-class") == 0) {
        if (!WriteCatalogueCell(argv[2], &error)) {
            std::fprintf(stderr, "makedemocells: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: makedemocells <folder> [tides folder] | --table | --every-class <folder>\n");
        return 2;
    }
    if (!WriteDemoCells(argv[1], &error) ||
        (argc == 3 && !WriteTideFile(std::filesystem::path(argv[2]) / "demo-harbour.tcd", {DemoTideStation()}, &error))) {
        std::fprintf(stderr, "makedemocells: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
