#pragma once

#include <QString>
#include <optional>

namespace fxl::app {

// Path of a resource file shipped beside the program ("assets/app_icon.png"). An installed
// program looks in its own folder, then in its "_internal" subfolder, then in the installed
// Linux layout (share/fxl-auswertung beside its bin folder); a development build falls back
// to the project root. When nothing has the file, the path under the program's folder is
// returned all the same, and callers find nothing there.
QString resource_path(const QString& relative_path);

// The same lookup for a program in `exe_dir`; `source_root` is the development fallback, or
// empty for none.
QString _resource_path_in(const QString& exe_dir, const QString& relative_path,
                          const QString& source_root);

// The first of the program icons that exists, or none.
std::optional<QString> app_icon_path();

} // namespace fxl::app
