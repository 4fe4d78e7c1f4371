/*
 * Chooses the folders and file names that exporting and importing start from. Each folder getter
 * lists candidates in order of preference, on Windows headed by what the system reports for the
 * current user, and first_existing takes the first that is a directory at that moment. The Windows
 * lookup asks the shell first and turns to the user's registry only when the shell yields nothing.
 * Nothing is cached, so a folder created or removed between two calls changes the answer.
 */
#include "fxl_modern/core/default_paths.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
// windows.h first: the others build on its definitions
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace fxl::core {

namespace {

// Both identifiers are kept without braces; the shell lookup and the registry value name each add
// them.
const QString kDocumentsId = QStringLiteral("FDD39AD0-238F-46AF-ADB4-6C85480369C7");
const QString kDownloadsId = QStringLiteral("374DE290-123F-4565-9164-39C4925E467B");

bool folder_exists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

QString first_existing(const QStringList& candidates) {
    for (const auto& c : candidates) {
        if (folder_exists(c)) {
            return QDir::toNativeSeparators(QDir::cleanPath(c));
        }
    }
    return QDir::toNativeSeparators(QDir::currentPath());
}

#ifdef Q_OS_WIN
std::optional<QString> shell_known_folder(const QString& folder_id) {
    GUID guid;
    const QString braced = QStringLiteral("{%1}").arg(folder_id);
    // CLSIDFromString needs the braced form. A malformed identifier ends here with no result, so
    // the caller still goes on to the registry.
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(braced.utf16()), &guid))) {
        return std::nullopt;
    }
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(guid, 0, nullptr, &raw);
    std::optional<QString> result;
    if (SUCCEEDED(hr) && raw != nullptr) {
        const QString path = QString::fromWCharArray(raw);
        if (!path.isEmpty()) {
            result = path;
        }
    }
    CoTaskMemFree(raw); // released in every case, also after a failure
    return result;
}

std::optional<QString> registry_shell_folder(const QStringList& value_names) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<QString> result;
    // Names are tried in order. An absent value or an empty path moves on to the next name, while
    // a wrong type or another error ends the search without a result.
    for (const auto& name : value_names) {
        DWORD type = 0;
        DWORD size = 0;
        const auto* wname = reinterpret_cast<LPCWSTR>(name.utf16());
        // Passing no buffer asks only for the type and the size in bytes.
        LONG rc = RegQueryValueExW(key, wname, nullptr, &type, nullptr, &size);
        if (rc == ERROR_FILE_NOT_FOUND) {
            continue;
        }
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            break;
        }
        // The size counts bytes, and a registry string may be stored without its terminator, so
        // one zero character is added: 20 bytes give 10 + 1 characters.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        rc = RegQueryValueExW(key, wname, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                              &size);
        if (rc != ERROR_SUCCESS) {
            break;
        }
        buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
        // The stored path may hold variables such as %USERPROFILE%. This first call returns the
        // length needed in characters, terminator included.
        const DWORD needed = ExpandEnvironmentStringsW(buffer.c_str(), nullptr, 0);
        if (needed == 0) {
            break;
        }
        std::wstring expanded(needed, L'\0');
        ExpandEnvironmentStringsW(buffer.c_str(), expanded.data(), needed);
        // Cuts off the terminator counted in `needed`, which would otherwise become part of the
        // path.
        expanded.resize(wcsnlen(expanded.c_str(), expanded.size()));
        const QString path = QString::fromStdWString(expanded).trimmed();
        if (!path.isEmpty()) {
            result = path;
            break;
        }
    }
    RegCloseKey(key);
    return result;
}
#endif

} // namespace

std::optional<QString> _windows_known_folder(const QString& folder_id,
                                             const QString& registry_value) {
#ifdef Q_OS_WIN
    if (auto path = shell_known_folder(folder_id)) {
        return path;
    }
    QStringList names;
    if (!registry_value.isEmpty()) {
        names.push_back(registry_value);
    }
    names.push_back(QStringLiteral("{%1}").arg(folder_id.toUpper()));
    return registry_shell_folder(names);
#else
    Q_UNUSED(folder_id);
    Q_UNUSED(registry_value);
    return std::nullopt;
#endif
}

std::optional<QString> _windows_documents_dir() {
    return _windows_known_folder(kDocumentsId, QStringLiteral("Personal"));
}

std::optional<QString> _windows_downloads_dir() {
    // Without a registry name, the fallback looks only for the value named by the braced
    // identifier.
    return _windows_known_folder(kDownloadsId);
}

QString get_default_output_dir() {
    const QString home = QDir::homePath();
    QStringList candidates;
#ifdef Q_OS_WIN
    if (auto docs = _windows_documents_dir()) {
        candidates.push_back(*docs);
    }
    // The reported folder may not exist, so the usual names under the home folder follow, and the
    // home folder itself comes last.
    candidates << home + QStringLiteral("/Documents") << home + QStringLiteral("/Dokumente")
               << home;
#else
    candidates << home + QStringLiteral("/Documents") << home;
#endif
    return first_existing(candidates);
}

QString get_default_import_dir() {
    const QString home = QDir::homePath();
    QStringList candidates;
#ifdef Q_OS_WIN
    if (auto downloads = _windows_downloads_dir()) {
        candidates.push_back(*downloads);
    }
#endif
    candidates << home + QStringLiteral("/Downloads") << home;
    return first_existing(candidates);
}

QString default_output_path(const QString& file_name) {
    // QDir::filePath returns an absolute file name unchanged, so the default folder applies only
    // to relative names.
    return QDir::toNativeSeparators(QDir(get_default_output_dir()).filePath(file_name));
}

QString default_evaluation_filename() {
    return QStringLiteral("fxl_auswertung_%1.xlsx")
        .arg(QDate::currentDate().year(), 4, 10, QChar(u'0'));
}

QString default_evaluation_output_path() {
    return default_output_path(default_evaluation_filename());
}

} // namespace fxl::core
