// Transfer lists: text files of "$PVND" lines that other programs write for us (symbols, lines,
// areas, routes, tracks, notes, depth soundings, the own ship and the chart view). This file only
// reads lines into values; Backup.cpp turns them into objects. A list is outside input: every
// field is checked, and a line that does not hold what its tag promises is dropped whole.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/geodesy/cmgbase.h"

inline constexpr size_t kTransferLineLimit = 127;  // characters of a line that are read
inline constexpr size_t kTransferNameLimit = 29;   // characters of a name (the name field holds 30 with the terminator)
inline constexpr int32_t kTransferBreakLatitude = 54000000;  // 90°00.000'N in a point line: a break
inline constexpr int32_t kTransferNorthLimit = 51000000;     // 85°N: route and track points at or beyond are not stored

enum class TTransferTag { None, Mark, Symbol, Route, Track, Point, Note, OwnShip, ChartView, Depth };

// A raw line as read: only the line end (CR, LF) taken off, cut to 127 characters, and from the
// 14th character on the three DOS Nordic letters turned into their Windows ones.
std::string TransferLineText(std::string raw);

// The tag of a line: the one that begins first in it ("$PVNDAD" is the mark), with its position.
TTransferTag FindTransferTag(const std::string& line, size_t* at);

// Turns the first n commas of text into blanks; the index just after the n-th comma, or the
// text's length when it has fewer.
size_t CommasToBlanks(int n, std::string& text);

// Colour of a list colour code; codes outside 0..13 give black (6).
uint16_t TransferColour(int code);

// The object a $PVNDS symbol code makes: type, the record's count field and the code c' of the
// kind rules. nullopt for a code whose symbol does not exist.
struct TTransferSymbol {
    uint16_t type = 0;
    uint16_t countField = 0;
    int kindCode = 0;  // c': below 20 or above 30 a symbol, 20 a line, 21..29 two points, 30 an area
};
std::optional<TTransferSymbol> TransferSymbolOf(int code);

// The name field of $PVNDS, $PVNDR and $PVNDT.
struct TTransferName {
    std::string name;                // at most 29 characters
    std::optional<std::time_t> time; // the time stamp at the field's start, as local time
    bool sounding = false;           // "@<depth>": a depth sounding
    int16_t value = 0;               // a sounding's depth x 10
};
TTransferName ParseTransferName(const std::string& field, bool symbolHead);

// The records, each read from the tag's position on. Positions are 1/10000 minute (degrees x
// 600000) with latitude first, except where map units are said.
struct TTransferSymbolHead {
    int code = 0;
    int colourCode = 0;
    int32_t lat = 0, lon = 0;
    std::string nameField;
};
struct TTransferHead {  // $PVNDR and $PVNDT
    float value = 0.0f;
    uint16_t count = 0;
    std::string nameField;
};
struct TTransferPoint {
    int code = 0;
    int32_t lat = 0, lon = 0;
    float value = 0.0f;
};
struct TTransferDepth {
    float depth = 0.0f;  // metres
    GeoPoint position;   // map units
};
struct TTransferOwnShip {
    double lat = 0.0, lon = 0.0;  // degrees
    float course = 0.0f;          // degrees
    float speed = 0.0f;           // knots
};
struct TTransferChartView {
    GeoPoint centre;  // map units
    int zoomLevel = 0;
    float magnification = 1.0f;
};

std::optional<TTransferSymbolHead> ParseTransferSymbolHead(const std::string& line, size_t at);
std::optional<TTransferHead> ParseTransferHead(const std::string& line, size_t at);
std::optional<TTransferPoint> ParseTransferPoint(const std::string& line, size_t at);
std::optional<TTransferDepth> ParseTransferDepth(const std::string& line, size_t at);
std::optional<TTransferOwnShip> ParseTransferOwnShip(const std::string& line, size_t at);
std::optional<TTransferChartView> ParseTransferChartView(const std::string& line, size_t at);
// The text after the tag's comma.
std::string TransferNoteText(const std::string& line, size_t at);
