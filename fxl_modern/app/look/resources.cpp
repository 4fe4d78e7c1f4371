/*
 * Turns a relative resource name into a full path by trying a list of base folders and taking the
 * first that holds the file. resource_path supplies the real program folder and development root
 * to _resource_path_in, and app_icon_path runs that lookup for several names.
 */
#include "fxl_modern/app/look/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace fxl::app {

namespace {

QString executable_dir() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Before the application object exists (the icon lookup may run that early).
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) {
        // On Linux this entry is a link to the running program; resolving it gives the real
        // folder.
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    }
    return QDir::currentPath();
}

// The folder that holds the package folder "fxl_modern" in a development build.
QString development_root() {
#ifdef FXL_RESOURCE_SOURCE_ROOT
    const QString root = QStringLiteral(FXL_RESOURCE_SOURCE_ROOT);
    if (QFileInfo(QDir(root).filePath(QStringLiteral("fxl_modern"))).isDir()) {
        return root;
    }
#endif
    return QString();
}

} // namespace

QString _resource_path_in(const QString& exe_dir, const QString& relative_path,
                          const QString& source_root) {
    const QDir exe(exe_dir);
    QStringList bases{exe_dir, exe.filePath(QStringLiteral("_internal"))};
#ifdef FXL_INSTALLED_RESOURCE_DIR
    // installed on Linux: bin/ beside share/fxl-auswertung/
    bases << exe.filePath(QStringLiteral(FXL_INSTALLED_RESOURCE_DIR));
#endif
    for (const QString& base : bases) {
        const QString candidate = QDir(base).filePath(relative_path);
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    // Returned without checking that the file exists, so in a development build a missing resource
    // yields a path under the source root.
    if (!source_root.isEmpty()) {
        return QDir::cleanPath(QDir(source_root).filePath(relative_path));
    }
    return QDir::cleanPath(exe.filePath(relative_path));
}

QString resource_path(const QString& relative_path) {
    return _resource_path_in(executable_dir(), relative_path, development_root());
}

std::optional<QString> app_icon_path() {
    const QStringList names{QStringLiteral("fxl_icon.ico"), QStringLiteral("app_icon.icns"),
                            QStringLiteral("assets/app_icon.png")};
    for (const QString& name : names) {
        // Each name goes through all base folders before the next name is tried. The lookup
        // returns a path even for a missing file, hence the check that follows.
        const QString path = resource_path(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace fxl::app
