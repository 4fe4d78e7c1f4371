/*
 * Filters and normalises paths, keeping a path list and its list widget in step.
 */
#include "fxl_modern/app/widgets/csv_file_list.h"

#include <QDir>
#include <QListWidget>

namespace fxl::app {

bool has_csv_suffix(const QString& path) {
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

QString normalize_path(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

int append_new_csv_paths(const QStringList& paths, QStringList& files, QListWidget* list) {
    int taken = 0;
    for (const QString& raw : paths) {
        const QString path = normalize_path(raw);
        // Compared after normalising, so "a//b.csv" and "a/./b.csv" count once; the comparison is
        // case-sensitive, so "A.csv" and "a.csv" both stay.
        if (!has_csv_suffix(path) || files.contains(path)) {
            continue;
        }
        files.push_back(path);
        list->addItem(path);
        ++taken;
    }
    return taken;
}

} // namespace fxl::app
