#pragma once

#include "fxl_modern/core/data_table.h"

#include <QByteArray>
#include <QString>

namespace fxl::services {

// The compact result list: A4 portrait pages with one section per Wertungsklasse (or
// Wertungsgruppe), each a small table of place, class, name, sex, total points and
// certificate, sections in natural order of their labels, rows by place. Creates the folder
// if needed, writes the file (replacing an existing one only when complete) and gives the
// path. Unusable values are drawn as text, texts that do not fit are shrunk and cut; file
// errors go to the caller.
QString _export_compact_results_pdf(const core::DataTable& summary, const QString& path);
// The same list as the bytes of the finished PDF, for a caller that writes it itself.
QByteArray compact_results_pdf_bytes(const core::DataTable& summary);

// The forms the list prints values in: a place as plain digits when it is a whole number,
// points as plain digits or with one decimal and a decimal comma (12,5); anything else as the
// cell's trimmed text.
QString compact_rank_text(const core::Cell& cell, bool whole_column);
QString compact_points_text(const core::Cell& cell, bool whole_column);

} // namespace fxl::services
