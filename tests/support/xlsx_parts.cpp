/*
 * Unpacks a zip archive held in memory and compares two such results. read_zip_parts turns a
 * failure to open or read into text in `error`, and zip_parts_difference looks at that text before
 * it looks at names and bytes. Files read before a failure stay in the result, so callers should
 * check `error` first.
 */
#include "support/xlsx_parts.h"

#include <zip.h>

#include <QStringList>
#include <memory>

namespace fxl::test {

namespace {

// Releases the archive on every return path without writing anything back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Up to 40 bytes before the position and 100 in total. The cut may fall inside a UTF-8 character,
// which then shows as a replacement sign.
QString bytes_around(const QByteArray& bytes, qsizetype at) {
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    return QString::fromUtf8(bytes.mid(from, 100));
}

} // namespace

ZipParts read_zip_parts(const QByteArray& archive) {
    ZipParts out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. The bytes still belong to `archive`, which must
    // outlive the source, as it does within this call.
    zip_source_t* source = zip_source_buffer_create(
        archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> zip;
    if (source != nullptr) {
        zip.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!zip) {
            // A successful open hands the source over to the archive; after a failed one it still
            // belongs to this function.
            zip_source_free(source);
        }
    }
    if (!zip) {
        // The text has to be built before zip_error_fini, which releases what the error object
        // holds.
        out.error = QStringLiteral("not a consistent archive: %1")
                        .arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return out;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = QString::fromUtf8(zip_get_name(zip.get(), index, 0));
        zip_file_t* file = zip_fopen_index(zip.get(), index, 0);
        if (file == nullptr) {
            out.error = QStringLiteral("%1: cannot be opened").arg(name);
            return out;
        }
        QByteArray data;
        char buffer[65536];
        zip_int64_t got = 0;
        // Reads until 0 for the end or a negative value for an error; the two are told apart after
        // the file is closed.
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            data.append(buffer, static_cast<qsizetype>(got));
        }
        // Copied before zip_fclose, since the message belongs to the open file.
        const QString reason = QString::fromUtf8(zip_file_strerror(file));
        zip_fclose(file);
        if (got < 0) {
            // a wrong CRC or a broken deflate stream shows here
            out.error = QStringLiteral("%1: %2").arg(name, reason);
            return out;
        }
        out.files.emplace_back(name, data);
    }
    return out;
}

QString zip_parts_difference(const ZipParts& a, const ZipParts& b) {
    // Damage on either side counts as a difference, even when both archives are damaged alike.
    if (!a.error.isEmpty() || !b.error.isEmpty()) {
        return QStringLiteral("damaged: %1 / %2").arg(a.error, b.error);
    }
    QStringList names_a;
    QStringList names_b;
    for (const auto& f : a.files) {
        names_a << f.first;
    }
    for (const auto& f : b.files) {
        names_b << f.first;
    }
    if (names_a != names_b) {
        return QStringLiteral("other files: %1 / %2").arg(names_a.join(u' '), names_b.join(u' '));
    }
    // Equal name lists mean equally many files, so index i is valid on both sides.
    for (size_t i = 0; i < a.files.size(); ++i) {
        const QByteArray& x = a.files[i].second;
        const QByteArray& y = b.files[i].second;
        if (x == y) {
            continue;
        }
        qsizetype at = 0;
        // If one file is the beginning of the other, this stops at the shorter length: "abc" and
        // "abcd" differ at byte 3 of 3 / 4.
        while (at < x.size() && at < y.size() && x[at] == y[at]) {
            ++at;
        }
        return QStringLiteral("%1 differs at byte %2 of %3 / %4:\n  %5\n  %6")
            .arg(a.files[i].first)
            .arg(at)
            .arg(x.size())
            .arg(y.size())
            .arg(bytes_around(x, at), bytes_around(y, at));
    }
    return {};
}

} // namespace fxl::test
