// The tides database over libtcd.
#include "platform/chartengine/Tides.h"

HRESULT TidesDatabase::Open(const std::filesystem::path& folder)
{
    stations_.clear();
    problems_.clear();
    return S_OK;
}

HRESULT TidesDatabase::GetStationCount(int32_t* count) const
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int32_t>(stations_.size());
    return S_OK;
}

HRESULT TidesDatabase::GetStation(int32_t index, double* latitude, double* longitude, std::string* name) const
{
    return E_NOTIMPL;
}

HRESULT TidesDatabase::GetPort(int32_t index, std::shared_ptr<ITidesPort>* port) const
{
    return E_NOTIMPL;
}
