/*
 * Holds the display settings in two forms: a fixed block of 48 slots, and a growing set of values
 * keyed by engine parameter number. ParamRows links them by giving the parameter and type for a
 * slot. GetDefaultParams fills a whole block and SetDepthSlots then overwrites the depth limits
 * and unit, so the defaults have to come first. The set keeps its numbers and values in parallel
 * vectors, which the ParamSet functions change together.
 */
#include "chart/DisplayParams.h"

#include <algorithm>
#include <cstring>

// Each row is slot, parameter, type: {4, 0, Float} sends slot 4 to parameter 0 as a float. Slots 1
// and 3 have no row because they are the second halves of the doubles in 0 and 2.
const std::array<TParamRow, kParamRowCount> ParamRows = {{
    {0, 13, TParamType::Double},  {2, 47, TParamType::Double},  {4, 0, TParamType::Float},
    {5, 1, TParamType::Float},    {7, 7, TParamType::Float},    {6, 2, TParamType::Float},
    {8, 23, TParamType::Float},   {9, 30, TParamType::Float},   {10, 31, TParamType::Float},
    {11, 36, TParamType::Float},  {12, 3, TParamType::Int32},   {13, 4, TParamType::Int32},
    {14, 5, TParamType::Int32},   {15, 6, TParamType::Int32},   {16, 8, TParamType::Int32},
    {17, 9, TParamType::Int32},   {18, 10, TParamType::Int32},  {19, 11, TParamType::Int32},
    {20, 12, TParamType::Int32},  {21, 14, TParamType::Int32},  {22, 15, TParamType::Int32},
    {23, 16, TParamType::Int32},  {24, 17, TParamType::Int32},  {25, 18, TParamType::Int32},
    {26, 19, TParamType::Int32},  {27, 20, TParamType::Int32},  {28, 21, TParamType::Int32},
    {29, 22, TParamType::Int32},  {30, 24, TParamType::Int32},  {31, 26, TParamType::Int32},
    {32, 27, TParamType::Int32},  {33, 28, TParamType::Int32},  {34, 32, TParamType::Int32},
    {35, 33, TParamType::Int32},  {36, 34, TParamType::Int32},  {37, 37, TParamType::Int32},
    {38, 39, TParamType::Int32},  {39, 40, TParamType::Int32},  {40, 41, TParamType::Int32},
    {41, 42, TParamType::Int32},  {42, 43, TParamType::Int32},  {43, 44, TParamType::Int32},
    {44, 45, TParamType::Int32},  {45, 46, TParamType::Int32},  {46, 35, TParamType::Int32},
}};

double TDisplayParams::GetDouble(int slot) const
{
    double value = 0.0;
    // A double covers this slot and the next, so the slot may be 46 at most. It is copied bytewise
    // because an int32 array does not guarantee a double's alignment.
    std::memcpy(&value, &words[static_cast<std::size_t>(slot)], sizeof value);
    return value;
}

void TDisplayParams::SetDouble(int slot, double value)
{
    std::memcpy(&words[static_cast<std::size_t>(slot)], &value, sizeof value);
}

void GetDefaultParams(TDisplayParams* block)
{
    // Clearing first gives every slot not set below the value 0, including the depth unit, which
    // is then metres.
    block->words.fill(0);
    block->SetDouble(0, 0.0);
    block->SetDouble(2, 0.0);
    block->SetFloat(4, 5.0f);
    block->SetFloat(5, 10.0f);
    block->SetFloat(6, 20.0f);
    block->SetFloat(7, 50.0f);
    block->SetFloat(8, 2.0f);
    block->SetFloat(9, 0.0f);
    block->SetFloat(10, 0.0f);
    block->SetFloat(11, 5.0f);
    block->words[14] = 1;
    block->words[16] = 1;
    block->words[18] = 3;
    block->words[30] = 1;
    block->words[39] = 1;
    block->words[40] = 1;
    block->words[44] = 5;
}

void ParamSetInit(TParamSet* set)
{
    set->values.clear();
    set->numbers.clear();
    set->count = 0;
}

HRESULT ParamSetClear(TParamSet* set)
{
    // Read before ParamSetInit sets the count to zero.
    const bool hadEntries = set->count > 0;
    ParamSetInit(set);
    return hadEntries ? S_OK : S_FALSE;
}

HRESULT ParamSetPut(TParamSet* set, int32_t parameter, const TParamValue& value)
{
    const auto it = std::find(set->numbers.begin(), set->numbers.end(), parameter);
    if (it != set->numbers.end()) {
        // The position in numbers is also the position in values. Replacing in place keeps the
        // order in which parameters were first put.
        set->values[static_cast<std::size_t>(it - set->numbers.begin())] = value;
        return S_OK;
    }
    set->numbers.push_back(parameter);
    set->values.push_back(value);
    ++set->count;
    return S_OK;
}

TParamValue ParamSetGet(const TParamSet& set, int32_t parameter)
{
    const auto it = std::find(set.numbers.begin(), set.numbers.end(), parameter);
    if (it == set.numbers.end()) return std::monostate{};
    return set.values[static_cast<std::size_t>(it - set.numbers.begin())];
}

void SetDepthSlots(TDisplayParams* block, int32_t shallowContour, int32_t safetyDepth, int32_t deepContour,
                   float depthUnitFactor)
{
    // A zero, negative or NaN factor fails the comparison and counts as 1, which also rules out a
    // division by zero.
    const float f = depthUnitFactor > 0.0f ? depthUnitFactor : 1.0f;
    block->SetFloat(kSlotFirstDepthLimit, static_cast<float>(shallowContour) / f);
    // The safety depth fills the second and the fourth limit alike: 10 with a factor of 2 is
    // stored as 5 in slots 5 and 7.
    block->SetFloat(kSlotSecondDepthLimit, static_cast<float>(safetyDepth) / f);
    block->SetFloat(kSlotThirdDepthLimit, static_cast<float>(deepContour) / f);
    block->SetFloat(kSlotFourthDepthLimit, static_cast<float>(safetyDepth) / f);
    // The unit is told from the factor alone: exactly 1 is metres, above 1, such as 3.28, is feet,
    // and below 1, such as 0.55, is fathoms.
    block->words[kSlotDepthUnit] = f == 1.0f ? 0 : (f > 1.0f ? 1 : 2);
}
