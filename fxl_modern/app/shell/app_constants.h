#pragma once

namespace fxl::app {

inline constexpr const char* APP_TITLE = "FXL Auswertung – Modern Desktop";
inline constexpr const char* WINDOWS_APP_ID = "FXL.Auswertung.ModernDesktop";

// The required discipline categories are services::REQUIRED_CATEGORIES().

} // namespace fxl::app
