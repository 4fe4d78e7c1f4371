#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

namespace fxl::app {

// A list of CSV files as the pages keep them: normalised paths without repeats, in the order
// added, mirrored one to one by a list widget.

// Whether the path names a CSV file by its ending (compared case-insensitively).
bool has_csv_suffix(const QString& path);

// Lexical normalisation: repeated separators, "." and ".." segments go; native separators.
QString normalize_path(const QString& path);

// Appends the CSV paths not yet in `files`, normalised, to it and to `list`; returns how many.
int append_new_csv_paths(const QStringList& paths, QStringList& files, QListWidget* list);

} // namespace fxl::app
