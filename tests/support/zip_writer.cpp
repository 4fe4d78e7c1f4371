/*
 * Packs named byte arrays into a new zip file through libzip, replacing a file already at that
 * path.
 */
#include "support/zip_writer.h"

#include <zip.h>

#include <QFile>

namespace fxl::test {

bool write_zip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) {
        return false;
    }
    for (const auto& [name, content] : entries) {
        // libzip reads the buffers only on close, so they must stay alive until then
        zip_source_t* src =
            zip_source_buffer(z, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        if (src == nullptr ||
            zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added still belongs to this function, so it is freed
            // separately before the archive is discarded.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The file is written here, so this result decides success.
    return zip_close(z) == 0;
}

} // namespace fxl::test
