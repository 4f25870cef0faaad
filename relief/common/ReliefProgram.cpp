/*
 * Finds the program's folder through the kernel's link to its executable, independent of the
 * working directory, forms the lock key, and notices when the parent process changes.
 */
#include "relief/common/ReliefProgram.h"

#include <system_error>
#include <unistd.h>

std::filesystem::path ReliefProgramFolder()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

std::string ReliefInstanceKey(const std::string& program, const std::string& linkName)
{
    return program + linkName;
}

// Create it early, since only a change of parent after this point is noticed.
StarterWatch::StarterWatch() : starter_(::getppid()) {}

bool StarterWatch::StarterGone() const { return ::getppid() != starter_; }
