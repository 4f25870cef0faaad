// The S-57 object class and attribute catalogue, read once from gdal-data's s57objectclasses.csv,
// s57attributes.csv and s57expectedinput.csv. Codes are the S-57 codes, so a caller's fall-back
// code for an acronym agrees with the lookup. Shared read-only after loading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class AttributeType : char {
    Enumerated = 'E',  // one value of a list of codes
    List = 'L',        // a comma-separated list of codes
    Float = 'F',
    Integer = 'I',
    Text = 'A',
    Unknown = '?',
};

// The geometry primitives a class allows (bits of ObjectClassEntry::primitives).
inline constexpr uint8_t kPrimitivePoint = 1;
inline constexpr uint8_t kPrimitiveLine = 2;
inline constexpr uint8_t kPrimitiveArea = 4;

struct ObjectClassEntry {
    int32_t code = 0;
    std::string acronym;  // "LIGHTS"
    std::string name;     // "Light"
    char kind = 'G';         // 'G' geographic, 'M' meta, 'C' collection, '$' cartographic
    uint8_t primitives = 0;  // kPrimitive... bits; 0 for classes without geometry (collections)
};

struct AttributeEntry {
    int32_t code = 0;
    std::string acronym;  // "COLOUR"
    std::string name;     // "Colour"
    AttributeType type = AttributeType::Unknown;
};

class S57Catalogue {
public:
    // The catalogue of the installed gdal-data (GDAL_DATA, then /usr/share/gdal); loaded on first
    // use. Without the files it holds the engine's own class 10001 only, and every lookup of an
    // S-57 acronym fails, so callers fall back to their S-57 codes.
    static const S57Catalogue& Instance();
    // Reads the three files of one folder; a file whose header row is not the expected one is
    // ignored (reported through `problems`).
    static S57Catalogue Load(const std::filesystem::path& folder, std::vector<std::string>* problems = nullptr);

    // Class code by acronym (case as written, "LIGHTS"); -1 when unknown.
    int32_t ClassCode(std::string_view acronym) const;
    // Attribute code by acronym; -1 when unknown.
    int32_t AttributeCode(std::string_view acronym) const;
    const ObjectClassEntry* Class(int32_t code) const;
    const AttributeEntry* Attribute(int32_t code) const;
    // Meaning of one enumerated value ("red" for COLOUR 3); empty when not listed.
    std::string ValueMeaning(int32_t attributeCode, int32_t value) const;
    size_t ClassCount() const { return classes_.size(); }
    // Every class, by code.
    const std::map<int32_t, ObjectClassEntry>& Classes() const { return classes_; }
    size_t AttributeCount() const { return attributes_.size(); }

private:
    std::map<int32_t, ObjectClassEntry> classes_;
    std::map<std::string, int32_t, std::less<>> classByAcronym_;
    std::map<int32_t, AttributeEntry> attributes_;
    std::map<std::string, int32_t, std::less<>> attributeByAcronym_;
    std::map<std::pair<int32_t, int32_t>, std::string> meanings_;
};
