// A language file with a text of its own for every key the language load reads, and what a control
// shows of a mapped text: the language tests check each text arrives where it belongs.
#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <string>

#include "core/LanguageMap.h"
#include "core/ui/Controls.h"

// The text the file gives a key: "<section>#<key>".
inline std::string TextOf(const TLngTarget& t) { return std::string(t.Section) + "#" + std::to_string(t.Key); }

inline std::string FileWithEveryKey()
{
    std::map<std::string, std::map<int, std::string>> sections;
    for (const TLngTarget& t : LanguageMap()) sections[t.Section][t.Key] = TextOf(t);
    std::string file;
    for (const auto& [section, keys] : sections) {
        file += "[" + section + "]\r\n";
        for (const auto& [key, text] : keys) file += std::to_string(key) + "=" + text + "\r\n";
    }
    return file;
}

// What `control` shows of the mapped text `t`.
inline QString Shown(const QWidget* control, const TLngTarget& t)
{
    switch (t.Role) {
    case TLngRole::Hint: return HintOf(control);
    case TLngRole::Caption: return CaptionOf(control);
    case TLngRole::Item: return ItemTextOf(control, t.Index);
    default: return {};
    }
}
