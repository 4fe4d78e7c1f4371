#pragma once

namespace fxl::app {

inline constexpr const char* APP_TITLE = "FXL Auswertung – Modern Desktop";
inline constexpr const char* WINDOWS_APP_ID = "FXL.Auswertung.ModernDesktop";
// The certificate page's source label for the latest evaluation, whether it is taken over
// there or handed over by the evaluation page after an export.
inline constexpr const char* LATEST_EVALUATION_LABEL = "Letzte Auswertung aus diesem Projekt";

// The required discipline categories are services::REQUIRED_CATEGORIES().

} // namespace fxl::app
