#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace fxl::services {

// Writes a file through a temporary file in the target folder (QSaveFile): the target is
// replaced only when everything was written, so a failed write never destroys the previous
// file. `fill` writes the content into the device. A refusal for lack of permission (a file
// held open by another program, or a folder that takes no new file) throws
// core::PermissionError, every other failure core::FileError; both carry a German message
// naming the path.
void write_file_atomically(const QString& path, const std::function<void(QIODevice&)>& fill);
void save_file_atomically(const QString& path, const QByteArray& data);

// What refuses a write for lack of permission: the target file (write-protected, or held open
// by another program) or its folder, in which the new file cannot be created.
enum class DenialSite { File, Folder };

// The German message of a refused write of `path`.
QString permission_denial_message(const QString& path, DenialSite site);

// Creates the folder with any missing parents; throws core::FileError with a German cause
// (a part of the path is a file, the drive is missing, access is refused).
void make_folder(const QString& folder);

// Creates the folder of `path` with any missing parents; throws core::FileError when that fails.
void ensure_parent_folder(const QString& path);

// Throws core::FileError naming the first of `outputs` that is one of the files in `inputs`
// (the same file, whatever the spelling of its path), before an export writes anything: an
// export never replaces the lists it reads.
void refuse_overwriting_inputs(const QStringList& outputs, const QStringList& inputs);

// Test seam: while a hook is set, every atomic write asks it first; when it returns true, that
// attempt fails as a permission denial without touching the disk. Pass an empty hook to remove.
using WriteDenialHook = std::function<bool(const QString& path)>;
void set_write_denial_hook(WriteDenialHook hook);

} // namespace fxl::services
