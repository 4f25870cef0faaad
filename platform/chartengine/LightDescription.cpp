// Light descriptions.
#include "platform/chartengine/LightDescription.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// The groups between brackets of a SIGGRP text: "(2)(1)" -> {"2", "1"}; a text without brackets is
// one group. Anything but letters, digits, '+' and '.' makes it no group at all.
std::vector<std::string> Groups(const std::optional<std::string>& text)
{
    std::vector<std::string> groups;
    if (!text || text->size() > 40)
        return groups;
    std::string current;
    bool open = false;
    for (char c : *text) {
        if (c == '(' && !open) {
            open = true;
            current.clear();
        } else if (c == ')' && open) {
            open = false;
            groups.push_back(current);
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.') {
            current += c;
        } else if (c != ' ') {
            return {};
        }
    }
    if (open)
        return {};
    if (groups.empty() && !current.empty())
        groups.push_back(current);
    return groups;
}

bool Shown(const std::string& group)
{
    return !group.empty() && group != "1";
}

}  // namespace

std::string_view LightCharacterInt1(int32_t litchr)
{
    static constexpr std::string_view kNames[] = {
        "",      "F",      "Fl",    "LFl",   "Q",     "VQ",     "UQ",     "Iso", "Oc",   "IQ",
        "IVQ",   "IUQ",    "Mo",    "FFl",   "Fl+LFl", "Oc+Fl", "F+LFl",  "Al.Oc", "Al.LFl", "Al.Fl",
        "Al",    "2FV",    "2FH",   "3FV",   "3FH",   "Q+LFl",  "VQ+LFl", "UQ+LFl", "Al",  "Al.FFl",
    };
    return litchr >= 0 && litchr < static_cast<int32_t>(std::size(kNames)) ? kNames[litchr] : std::string_view();
}

std::string LightPeriodText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > 1e6)
        return {};
    // Two decimals at most, trailing zeros dropped: 2.5 stays 2.5, 10.0 reads 10.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", *seconds);
    std::string text = buf;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text + "s";
}

std::string LightGroupText(const std::optional<std::string>& sigGroup)
{
    std::string joined;
    for (const std::string& g : Groups(sigGroup))
        if (!g.empty())
            joined += (joined.empty() ? "" : "+") + g;
    return Shown(joined) ? "(" + joined + ")" : std::string();
}

std::string_view LightColourLetters(int32_t colour)
{
    static constexpr std::string_view kLetters[] = {"", "W", "B", "R", "G", "Bu", "Y", "Gy", "Br", "Am", "Vi", "Or", "M", "P"};
    return colour > 0 && colour < static_cast<int32_t>(std::size(kLetters)) ? kLetters[colour] : std::string_view();
}

std::string LightDescription(const LightSignal& signal)
{
    const std::string_view character = LightCharacterInt1(signal.character.value_or(0));
    std::string text;
    const size_t plus = character.find('+');
    if (plus != std::string_view::npos) {
        // "Q+LFl" with "(6)(1)": each part its own group.
        const std::vector<std::string> groups = Groups(signal.group);
        auto part = [&](std::string_view name, size_t k) {
            text += name;
            if (k < groups.size() && Shown(groups[k]))
                text += "(" + groups[k] + ")";
        };
        part(character.substr(0, plus), 0);
        text += "+";
        part(character.substr(plus + 1), 1);
    } else {
        text = std::string(character) + LightGroupText(signal.group);
    }
    std::string colours;
    for (int32_t c : signal.colours)
        colours += LightColourLetters(c);
    if (!colours.empty())
        text += (text.rfind("Al", 0) == 0 ? "." : text.empty() ? "" : " ") + colours;
    // A fixed light has no period.
    if (const std::string period = LightPeriodText(signal.period); !period.empty() && signal.character != 1)
        text += (text.empty() ? "" : " ") + period;
    return text;
}
