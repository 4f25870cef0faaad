// Writes the settings image a fresh installation starts with, as <folder>/dta.res; the build runs
// it to ship data/dta.res beside the chart program.
#include <cstdio>
#include <filesystem>

#include "core/SetupDefaults.h"
#include "core/SetupImage.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetupImage = DesignedSetupImage();
    const SetupWriteResult result = WriteSetupImageFile(folder);
    if (!result) {
        std::fprintf(stderr, "%s: %s/dta.res: %s\n", argv[0], folder.c_str(), result.error.message().c_str());
        return 1;
    }
    return 0;
}
