/*
 * Keeps the links and one local copy of the shared record, and moves that copy whole, in encoded
 * form, through TheShLink. A relief program gets an environment built from the links open at that
 * moment, so they must be set before StartReliefProgram is called.
 */
#include "core/Links.h"

#include <algorithm>

#include "core/StartupState.h"
#include "platform/os/Process.h"

extern char** environ;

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
    if (TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()))) DecodeShared3DRecord(bytes, Shared3D);
}

std::vector<std::string> ReliefProgramEnvironment()
{
    std::vector<std::string> names;
    if (TheShLink) names.push_back("MARIVO_SHLINK_NAME=" + TheShLink->Name());
    if (TheNavPub) names.push_back("MARIVO_NAVPUB_NAME=" + TheNavPub->Name());
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view e(*entry);
        // The comparison covers the name and its '=', so a variable whose name merely begins the
        // same is kept. An entry without '=' gives npos + 1 = 0, an empty prefix that matches
        // nothing.
        const bool replaced = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return e.substr(0, e.find('=') + 1) == std::string_view(n).substr(0, n.find('=') + 1);
        });
        if (!replaced) environment.emplace_back(e);
    }
    environment.insert(environment.end(), names.begin(), names.end());
    return environment;
}

pid_t StartReliefProgram(std::string_view programName)
{
    const std::vector<std::string> environment = ReliefProgramEnvironment();
    return StartProgramBeside(programName, {}, &environment);
}

void CloseLinks()
{
    // With TheShLink null, PutShared3DRecord and GetShared3DRecord do nothing from here on.
    TheShLink.reset();
    TheNavPub.reset();
    ThePlcLink.reset();
}
