// Light descriptions as charts write them (INT 1): "Fl(3) R 10s", "Al.WR 5s", "Q(6)+LFl W 15s",
// "Iso G 2.5s", built from a LIGHTS object's LITCHR, SIGGRP, COLOUR and SIGPER. No Qt here: the
// presentations and the chart program's light texts both use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The INT 1 abbreviation of a LITCHR code ("Fl", "Al.Oc", "Q+LFl"); empty for codes without one.
std::string_view LightCharacterInt1(int32_t litchr);
// A signal period as charts write it: "10s", "2.5s", "0.25s"; empty when missing, not finite or
// not above 0.
std::string LightPeriodText(std::optional<double> seconds);
// The signal group of a SIGGRP text as it follows a simple characteristic: "(3)", "(2+1)" for
// "(2)(1)" or "(2+1)", "(U)" for a morse letter; empty for "()", "(1)", nothing, or a text that is
// not a group.
std::string LightGroupText(const std::optional<std::string>& sigGroup);
// The chart letters of an S-57 COLOUR code ("W", "R", "G", "Bu", "Y", "Or", ...); empty otherwise.
std::string_view LightColourLetters(int32_t colour);

struct LightSignal {
    std::optional<int32_t> character;  // LITCHR
    std::optional<std::string> group;  // SIGGRP
    std::vector<int32_t> colours;      // COLOUR, in its order
    std::optional<double> period;      // SIGPER, seconds
};
// The whole description; a composite characteristic takes each group after its own part
// ("Q(6)+LFl" from "(6)(1)").
std::string LightDescription(const LightSignal& signal);
