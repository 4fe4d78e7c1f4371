#pragma once

#include <QString>
#include <optional>

namespace fxl::core {

// Windows known folder by identifier (with the registry fallback); none on other systems.
std::optional<QString> _windows_known_folder(const QString& folder_id,
                                             const QString& registry_value = QString());
std::optional<QString> _windows_documents_dir();
std::optional<QString> _windows_downloads_dir();

// A folder that exists: Documents (or the home folder, or the working folder).
QString get_default_output_dir();
// A folder that exists: Downloads (or the home folder, or the working folder).
QString get_default_import_dir();
// The default output folder joined with the file name.
QString default_output_path(const QString& file_name);
// "fxl_auswertung_{year}.xlsx" for the current year.
QString default_evaluation_filename();
QString default_evaluation_output_path();

} // namespace fxl::core
