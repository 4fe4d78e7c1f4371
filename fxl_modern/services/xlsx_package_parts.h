#pragma once

#include <QDateTime>
#include <QStringList>
#include <string>
#include <string_view>

namespace fxl::services::xlsx {

// The parts of a workbook package other than its sheets and shared texts, as the writer puts
// them in the file: what each part is, how they refer to each other, the workbook with its
// sheet names, the document properties, the two cell styles and the theme.

// `shared_strings`: the package has the part of shared texts (xl/sharedStrings.xml).
std::string content_types_xml(int sheet_count, bool shared_strings);
std::string package_relationships_xml();
std::string workbook_relationships_xml(int sheet_count, bool shared_strings);
std::string workbook_xml(const QStringList& sheet_names);
// Application properties: the sheet names again, as spreadsheet programs list them.
std::string app_properties_xml(const QStringList& sheet_names);
// Core properties: created and modified at `created` (UTC, whole seconds).
std::string core_properties_xml(const QDateTime& created);
// Style 0 the default; style 1 the header cells: bold, centred, at the top, thin border.
std::string styles_xml();
std::string_view theme_xml();

} // namespace fxl::services::xlsx
