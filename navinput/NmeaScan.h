// Reading the fields of a framed NMEA sentence with scanf-style formats, without scanf's traps:
// text fields never run past their buffer, numbers are read in the "C" notation whatever the
// locale, and "nan", "inf" or a number too large for its type do not scan.
//
// Formats: blanks match any run of blanks (or none); an ordinary character must match itself;
// conversions are %d (also written %ld), %f and %s with an optional width and an optional '*' to
// skip the field. %d and %f skip leading blanks and read at most `width` characters; %s reads a
// run of non-blank characters (at most `width`) and stores as much of it as its buffer holds,
// always terminated. Scanning stops at the first field that does not match; the fields before it
// are stored, the later ones keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

class NmeaScanTarget {
public:
    enum Kind { kInt, kFloat, kText };
    NmeaScanTarget(int32_t* value) : kind_(kInt), target_(value) {}
    NmeaScanTarget(float* value) : kind_(kFloat), target_(value) {}
    template <size_t N>
    NmeaScanTarget(char (&text)[N]) : kind_(kText), target_(text), size_(N) {}
    NmeaScanTarget(char* text, size_t size) : kind_(kText), target_(text), size_(size) {}

    Kind kind() const { return kind_; }
    void* target() const { return target_; }
    size_t size() const { return size_; }

private:
    Kind kind_;
    void* target_;
    size_t size_ = 0;
};

// Number of fields stored. A conversion whose target has the wrong kind (a mistake in the caller)
// stops the scan like a field that does not match.
int ScanNmeaFields(std::string_view input, const char* format, std::initializer_list<NmeaScanTarget> targets);
