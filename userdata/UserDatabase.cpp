#include "userdata/UserDatabase.h"

#include "core/Language.h"
#include "core/StartupState.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"

namespace {
bool libraryStarted = false;
}

bool OpenAisVesselFile()
{
    IsamLibrary& isam = CtreeStd();
    if (!libraryStarted) {
        const int code = isam.InitISAM(18, 15, 8);
        if (code != kIsamOk) {
            ShowLngMessage("cTree", code, 0x10);
            return false;
        }
        libraryStarted = true;
    }
    const IsamFileSetDef def = AisInfoFileDef(ReplayFolder, ShareReplay != 0);
    int code = isam.OpenFileSet(def);
    if (code == kIsamOk) return true;
    if (code != kIsamFileNotFound) {
        ShowLngMessage("ais5 ReOpen", code, 0x10);
        return false;
    }
    code = isam.CreateFileSet(def);
    if (code != kIsamOk) {
        ShowLngMessage("ais5 Create", code, 0x10);
        return false;
    }
    return true;
}

void CloseUserDatabase()
{
    if (!libraryStarted) return;
    CtreeStd().CloseISAM();
    libraryStarted = false;
}
