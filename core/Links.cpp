#include "core/Links.h"

#include "core/StartupState.h"

std::unique_ptr<ShLink> TheShLink;
std::unique_ptr<NavPub> TheNavPub;
std::unique_ptr<PlcLink> ThePlcLink;
TShared3DRecord Shared3D;
pid_t GeneratorProcess = -1;
pid_t ViewerProcess = -1;

void PutShared3DRecord()
{
    if (!ReliefLinkEnabled || !TheShLink) return;
    const Shared3DRecordBytes bytes = EncodeShared3DRecord(Shared3D);
    TheShLink->_tPutRec(bytes.data(), static_cast<int>(bytes.size()));
}

void GetShared3DRecord()
{
    if (!ReliefLinkEnabled || !TheShLink) return;
    Shared3DRecordBytes bytes{};
    TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()));
    DecodeShared3DRecord(bytes, Shared3D);
}
