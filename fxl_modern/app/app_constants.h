/*
 * Holds the program's fixed names and the list of required categories.
 */
#pragma once

#include <array>

namespace fxl::app {

inline constexpr const char* APP_TITLE = "FXL Auswertung – Modern Desktop";
inline constexpr const char* WINDOWS_APP_ID = "FXL.Auswertung.ModernDesktop";

// One discipline category that every evaluation needs.
struct RequiredCategory {
    const char* key;
    const char* label;
};

// The size is written out: a fifth entry fails to compile, while a removed one leaves null
// pointers.
inline constexpr std::array<RequiredCategory, 4> REQUIRED_CATEGORIES{{
    {"sprint", "Sprint"},
    {"sprung", "Sprung"},
    {"wurf", "Wurf"},
    {"ausdauer", "Ausdauer"},
}};

} // namespace fxl::app
