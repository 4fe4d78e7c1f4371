/*
 * Finds files shipped with the program, such as the window icon, both installed and in a
 * development build. Every lookup goes through resource_path, which starts from the folder of the
 * executable and falls back to the source root. Nothing is cached, so each call checks the disk
 * again.
 */
#include "fxl_modern/app/resources.h"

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
    // The link is resolved to the real binary, whose folder is wanted; without /proc the working
    // directory serves instead.
    if (self.exists()) {
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    }
    return QDir::currentPath();
}

// The folder that holds the package folder "fxl_modern" in a development build.
QString development_root() {
#ifdef FXL_SOURCE_ROOT
    const QString root = QStringLiteral(FXL_SOURCE_ROOT);
    if (QFileInfo(QDir(root).filePath(QStringLiteral("fxl_modern"))).isDir()) {
        return root;
    }
#endif
    return QString();
}

} // namespace

// With the program in /opt/fxl, "a.png" is tried as /opt/fxl/a.png, then /opt/fxl/_internal/a.png.
// The fallback paths are returned unchecked, so callers must test for existence.
QString resource_path(const QString& relative_path) {
    const QString exe_dir = executable_dir();
    const QStringList bases{exe_dir, QDir(exe_dir).filePath(QStringLiteral("_internal"))};
    for (const QString& base : bases) {
        const QString candidate = QDir(base).filePath(relative_path);
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    const QString dev_root = development_root();
    if (!dev_root.isEmpty()) {
        return QDir::cleanPath(QDir(dev_root).filePath(relative_path));
    }
    return QDir::cleanPath(QDir(exe_dir).filePath(relative_path));
}

std::optional<QString> app_icon_path() {
    const QStringList names{QStringLiteral("fxl_icon.ico"), QStringLiteral("app_icon.icns"),
                            QStringLiteral("assets/app_icon.png")};
    // Name order outranks folder order: an .ico in _internal wins over a .png beside the
    // executable.
    for (const QString& name : names) {
        const QString path = resource_path(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace fxl::app
