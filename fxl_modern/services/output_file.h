#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace fxl::services {

// Creates, writes and deletes a probe file in the folder; throws FileError when the folder
// cannot take a file.
void _verify_writable_dir(const QString& folder);

// Where an output goes, and what the user must be told about it.
struct PreparedOutput {
    QString path;
    // Empty when the requested folder takes the file; otherwise a German sentence naming the
    // folder that could not be used and the folder the output went to instead.
    QString notice;
};

// The files written beside an output, derived from its path (a CSV, a compact PDF, class PDFs).
using CompanionPaths = std::function<QStringList(const QString& path)>;

// The path to write to, in a folder that exists and is writable: the requested path (cleaned,
// default suffix added), else the fallback folders, else the default output folder with the
// default name. The requested place may replace what is there; a fallback place never does:
// where the file or one of its companions exists already, the name gets a time stamp
// (fxl_auswertung_2026_20260612_104512.xlsx). Throws OutputFolderError with the German request
// to choose another folder.
PreparedOutput prepare_output(const QString& requested, const QString& default_name,
                              const QStringList& fallback_dirs = {},
                              const CompanionPaths& companions = {});

// The path of prepare_output alone.
QString _prepare_output_file(const QString& requested, const QString& default_name,
                             const QStringList& fallback_dirs = {});

} // namespace fxl::services
