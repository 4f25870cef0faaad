// Cell collection, coverage index and the parsed-cell cache.
#include "platform/chartengine/CellLibrary.h"

CellLibrary::CellLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

void CellLibrary::Scan() {}

std::shared_ptr<const ParsedCell> CellLibrary::Get(size_t index)
{
    return index < parsed_.size() ? parsed_[index] : nullptr;
}

void CellLibrary::Forget()
{
    parsed_.assign(parsed_.size(), nullptr);
    recent_.clear();
}

std::filesystem::path CellLibrary::IndexFileOf(const std::filesystem::path& folder)
{
    return folder / "coverage.idx";
}
