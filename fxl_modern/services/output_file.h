#pragma once

#include <QString>
#include <QStringList>

namespace fxl::services {

// Creates, writes and deletes a probe file in the folder; throws FileError when the folder
// cannot take a file.
void _verify_writable_dir(const QString& folder);

// The path to write to, in a folder that exists and is writable: the requested path (cleaned,
// default suffix added), else the fallback folders, else the default output folder with the
// default name. Throws OutputFolderError with the German request to choose another folder.
QString _prepare_output_file(const QString& requested, const QString& default_name,
                             const QStringList& fallback_dirs = {});

} // namespace fxl::services
