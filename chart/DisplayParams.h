// Display parameters of a chart view: the 48-slot block the program fills from its settings, the
// engine parameter each slot feeds, and the parameter set handed to every drawing call.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/chartengine/EngineResult.h"

inline constexpr int kDisplayParamSlots = 48;

// 48 int32 slots; slots 0..1 and 2..3 each hold a double, slots 4..11 floats, the rest int32.
struct TDisplayParams {
    std::array<int32_t, kDisplayParamSlots> words{};

    double GetDouble(int slot) const;  // slot 0 or 2
    void SetDouble(int slot, double value);
    float GetFloat(int slot) const { return std::bit_cast<float>(words[static_cast<std::size_t>(slot)]); }
    void SetFloat(int slot, float value) { words[static_cast<std::size_t>(slot)] = std::bit_cast<int32_t>(value); }
    friend bool operator==(const TDisplayParams&, const TDisplayParams&) = default;
};

// Slots with a fixed meaning.
inline constexpr int kSlotFirstDepthLimit = 4;   // shallow contour
inline constexpr int kSlotSecondDepthLimit = 5;  // safety contour
inline constexpr int kSlotThirdDepthLimit = 6;   // deep contour
inline constexpr int kSlotFourthDepthLimit = 7;  // safety depth
inline constexpr int kSlotDisplayCategory = 18;  // 0 base, 1 standard, 2 other
inline constexpr int kSlotDepthUnit = 36;        // 0 metres, 1 feet, 2 fathoms

// How a slot reaches the engine: its engine parameter number and the value's type. Rows in the
// order the parameters are handed over.
enum class TParamType { Double, Float, Int32 };
struct TParamRow {
    int slot;
    int32_t parameter;
    TParamType type;
};
inline constexpr int kParamRowCount = 45;
extern const std::array<TParamRow, kParamRowCount> ParamRows;

// The defaults of every slot.
void GetDefaultParams(TDisplayParams* block);

// One value of the parameter set.
using TParamValue = std::variant<std::monostate, double, float, int32_t>;

// The parameter set: values with their parameter numbers, in the order they were first put.
struct TParamSet {
    std::vector<TParamValue> values;
    std::vector<int32_t> numbers;
    int32_t count = 0;
    int32_t spare = 0;
};

void ParamSetInit(TParamSet* set);
// Empties the set; S_FALSE when it had no entries, else S_OK.
HRESULT ParamSetClear(TParamSet* set);
// Replaces the value of an existing parameter, or appends the parameter (the set grows by one).
HRESULT ParamSetPut(TParamSet* set, int32_t parameter, const TParamValue& value);
// The value of a parameter, or monostate.
TParamValue ParamSetGet(const TParamSet& set, int32_t parameter);

// The depth slots from the settings (metres) and the factor from metres to the shown unit:
// slots 4..7 hold the depths divided by the factor, slot 36 the unit (0 m, 1 ft, 2 fathoms). The
// engine takes the four depths back to metres by the unit, so contours stay where the settings
// in metres put them whatever unit the soundings are shown in.
void SetDepthSlots(TDisplayParams* block, int32_t shallowContour, int32_t safetyDepth, int32_t deepContour,
                   float depthUnitFactor);
