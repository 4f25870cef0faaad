// Where each text of a language file goes: section and key to a form's control and the property
// the text sets. The windows apply it; an entry whose form or control does not exist is skipped.
#pragma once

#include <span>

enum class TLngRole : unsigned char {
    Hint,     // the control's hint
    Caption,  // its caption (a form's window caption, a tab sheet's tab text)
    Item,     // the text of list item `Index` (counted from 0); the number of items never changes
    Heading,  // the heading of grid column `Index`
    Notice,   // slot `Index` of NoticeTexts
};

struct TLngTarget {
    const char* Section;
    int Key;
    const char* Form;     // objectName of the form ("Form1", "OffDlg", ...); null for a notice slot
    const char* Control;  // objectName of the control; null for the form itself
    TLngRole Role;
    int Index = 0;
};

// Every text the language load reads, in the order the sections are read.
std::span<const TLngTarget> LanguageMap();

// The sections in reading order.
std::span<const char* const> LanguageSections();

// The keyboard help list of the main window: its number of items, and the items built from the
// tool buttons' hints ("1" .. "9", "0", three spaces, the hint) rather than read from the file.
constexpr int kF1TextItemCount = 41;
struct TF1BuiltItem {
    int Item;
    const char* Digit;
    const char* Button;
};
std::span<const TF1BuiltItem> F1BuiltItems();
// Items set to empty lines.
std::span<const int> F1EmptyItems();
