// Dates and times as the program writes them into its text files and captions, and local times
// made from calendar fields by the system's own rules for summer time.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// The long date of the user's locale ("Sunday 12 June 2005" in English), as single-byte text.
std::string LongDateText(const std::tm& t);
// Hours and minutes, "14:30".
std::string ShortTimeText(const std::tm& t);
// The first line of a report file (the route report, the line's point listing): the long date, two
// blanks and the short time.
std::string ReportTimeText(const std::tm& t);

// The time_t of a local calendar time; whether summer time applies is left to the system's rules
// for that date (never a fixed offset). Fields outside their ranges are normalised as mktime does.
// nullopt when the system cannot represent it.
std::optional<std::time_t> LocalTimeToTimeT(int year, int month, int day, int hour, int minute, int second);
