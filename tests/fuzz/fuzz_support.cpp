/*
 * Gives the harnesses their shared ground: a process-wide application object and folder, input
 * files written there, and the judgement of what counts as a proper ending. initialize must run
 * first, since the writing functions go through g_dir. Each broken expectation ends in finding,
 * which aborts instead of throwing, so a finding raised inside the work given to ends_well cannot
 * be caught there and pass for a refusal.
 */
#include "fuzz_support.h"

#include "fxl_modern/core/errors.h"
#include "support/zip_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fxl::fuzz {

namespace {

// Both live until the process ends and are never destroyed: libFuzzer leaves through exit(),
// after which Qt's own globals are gone. scripts/fuzz.sh removes the folders.
QCoreApplication* g_app = nullptr;
QTemporaryDir* g_dir = nullptr;

// The leading newline belongs to the marker, so a "#PART " at the very first byte of the input
// does not count.
const QByteArray kPartMarker = "\n#PART ";

} // namespace

void initialize(int* argc, char*** argv) {
    // QCoreApplication keeps a reference to argc, so it gets the caller's own variable; a local
    // copy would dangle once this function returns.
    g_app = new QCoreApplication(*argc, *argv);
    g_dir = new QTemporaryDir();
    g_dir->setAutoRemove(false);
    if (!g_dir->isValid()) {
        finding(QStringLiteral("no temporary folder"));
    }
}

QString write_input(const QString& name, const QByteArray& bytes) {
    const QString path = g_dir->filePath(name);
    QFile file(path);
    // The same name is reused for input after input; truncating keeps the tail of a longer
    // predecessor out of a shorter file. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        finding(QStringLiteral("cannot write the input file ") + path);
    }
    return path;
}

void finding(const QString& what) {
    std::fprintf(stderr, "\n*** FINDING: %s\n", what.toLocal8Bit().constData());
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

bool ends_well(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const core::FxlError& e) {
        const QString kind = QString::fromLatin1(e.kind());
        // The bare base kind "FxlError" also ends in "Error", so it has to be excluded by name.
        if (!kind.endsWith(QLatin1String("Error")) || kind == QLatin1String("FxlError")) {
            finding(QStringLiteral("error without a concrete kind: ") + kind);
        }
        if (e.message().trimmed().isEmpty()) {
            finding(QStringLiteral("%1 without a message").arg(kind));
        }
        return false;
    } catch (const std::exception& e) {
        // This handler and the next need no return value, because finding never comes back.
        finding(QStringLiteral("foreign exception %1: %2")
                    .arg(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        finding(QStringLiteral("unknown exception"));
    }
}

void check_table(const core::DataTable& table) {
    for (int c = 0; c < table.column_count(); ++c) {
        if (static_cast<int>(table.column(c).cells.size()) != table.row_count()) {
            finding(QStringLiteral("column %1 has %2 cells in a table of %3 rows")
                        .arg(c)
                        .arg(table.column(c).cells.size())
                        .arg(table.row_count()));
        }
    }
}

QString write_workbook_from_parts(const QString& name, const QByteArray& bytes) {
    static const auto fixture = [](const char* file) {
        QFile f(QStringLiteral(FXL_TEST_FIXTURES "/xlsx_parts/") + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly)) {
            finding(QStringLiteral("missing fixture ") + QLatin1String(file));
        }
        return f.readAll();
    };
    std::vector<std::pair<QString, QByteArray>> parts;
    if (!bytes.contains(kPartMarker)) {
        // Static, so the fixtures are read from disk once, at the first input without a marker,
        // and only copied after that.
        static const std::vector<std::pair<QString, QByteArray>> standard{
            {QStringLiteral("_rels/.rels"), fixture("rels.xml")},
            {QStringLiteral("xl/workbook.xml"), fixture("workbook.xml")},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), fixture("workbook.xml.rels")},
            {QStringLiteral("xl/sharedStrings.xml"), fixture("sharedStrings.xml")},
            {QStringLiteral("xl/worksheets/sheet2.xml"), fixture("sheet2.xml")}};
        parts = standard;
        parts.emplace_back(QStringLiteral("xl/worksheets/sheet1.xml"), bytes);
    } else {
        // Anything before the first marker is dropped. In "x\n#PART a\nhi\n#PART b\nyo" the marker
        // is at 1, the name starts at 1 + 7 = 8 and ends at 9, and the next marker is at 12, so
        // the content is 12 - 9 - 1 = 2 bytes, "hi". For the last part, -1 makes mid() take the
        // rest.
        qsizetype pos = bytes.indexOf(kPartMarker);
        while (pos >= 0) {
            const qsizetype name_start = pos + kPartMarker.size();
            const qsizetype name_end = bytes.indexOf('\n', name_start);
            // A name line cut off by the end of the input ends the splitting; the parts found so
            // far are kept.
            if (name_end < 0) {
                break;
            }
            const qsizetype next = bytes.indexOf(kPartMarker, name_end);
            const QByteArray content = bytes.mid(name_end + 1, next < 0 ? -1 : next - name_end - 1);
            const QString part = QString::fromUtf8(bytes.mid(name_start, name_end - name_start));
            if (!part.isEmpty()) {
                parts.emplace_back(part, content);
            }
            pos = next;
        }
    }
    // Writing an empty file yields the path and also clears the archive left there by an earlier
    // input.
    const QString path = write_input(name, QByteArray());
    if (!test::write_zip(path, parts)) {
        // names libzip refuses (duplicates, say) make no archive: the bytes themselves then
        write_input(name, bytes);
    }
    return path;
}

} // namespace fxl::fuzz
