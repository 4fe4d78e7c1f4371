/*
 * Turns the findings of a data check into tables, a CSV file and lines of German text. The table
 * for one kind and the CSV table over all kinds both describe their columns as Column entries and
 * read the values through field_cell, so a finding's field appears in them the same way. The text
 * functions build their sentences directly from the finding and leave out what is blank. The
 * findings are only read, and write_findings_csv is the one function that writes to disk.
 */
#include "fxl_modern/services/data_findings_report.h"

#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/save_file.h"

#include <QStringList>
#include <vector>

namespace fxl::services {

namespace {

using core::Cell;
using core::DataTable;

QString quoted(const QString& text) {
    return QStringLiteral("„%1“").arg(text);
}

// Whitespace alone counts as blank, so a name cell holding only spaces does not show up in the
// text.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// ---- Tables ----------------------------------------------------------------------------------

enum class Field {
    Nachname,
    Vorname,
    Klasse,
    Geschlecht,
    Geburtstag,
    Wertungsklasse,
    Disziplin,
    Datei,
    Angabe,
    Gruppe
};

// Pairs a heading with the field shown under it. The headings are UTF-8 literals (one has an
// umlaut), so they are converted with fromUtf8 when a table is built.
struct Column {
    const char* name;
    Field field;
};

// The columns of each kind's table: the student first, what was found last (it takes the
// remaining width).
QList<Column> columns_of(FindingKind kind) {
    using F = Field;
    // The block shared by most kinds. Its order matters: MissingResults takes the first four
    // entries by position.
    const QList<Column> student{{"Nachname", F::Nachname},
                                {"Vorname", F::Vorname},
                                {"Klasse", F::Klasse},
                                {"Geschlecht", F::Geschlecht},
                                {"Geburtstag", F::Geburtstag}};
    switch (kind) {
    case FindingKind::SkippedRows:
        return QList<Column>{{"Datei", F::Datei}} + student + QList<Column>{{"Angabe", F::Angabe}};
    case FindingKind::UnreadableResults:
        return {{"Disziplin", F::Disziplin}, {"Nachname", F::Nachname}, {"Vorname", F::Vorname},
                {"Klasse", F::Klasse},       {"Datei", F::Datei},       {"Angabe", F::Angabe}};
    case FindingKind::MissingResults:
        // mid(0, 4) keeps Nachname to Geschlecht and drops Geburtstag, so a column inserted into
        // the student block would change this table too.
        return student.mid(0, 4) + QList<Column>{{"Wertungsklasse", F::Wertungsklasse},
                                                 {"Fehlende Disziplinen", F::Disziplin}};
    case FindingKind::MissingDetails:
        return student +
               QList<Column>{{"Wertungsklasse", F::Wertungsklasse}, {"Angabe", F::Angabe}};
    case FindingKind::LikelyDuplicates:
        return QList<Column>{{"Doppelung", F::Gruppe}} + student +
               QList<Column>{{"Wertungsklasse", F::Wertungsklasse},
                             {"Datei", F::Datei},
                             {"Angabe", F::Angabe}};
    case FindingKind::ListedWithoutResults:
        return student + QList<Column>{{"Schülerliste", F::Datei}, {"Angabe", F::Angabe}};
    case FindingKind::ResultsNotListed:
        return student +
               QList<Column>{{"Wertungsklasse", F::Wertungsklasse}, {"Angabe", F::Angabe}};
    }
    // Reached only by a value outside the enumerators; the table then has no columns.
    return {};
}

Cell field_cell(const Finding& f, Field field) {
    switch (field) {
    case Field::Nachname:
        return f.nachname;
    case Field::Vorname:
        return f.vorname;
    case Field::Klasse:
        return f.klasse;
    case Field::Geschlecht:
        return f.geschlecht;
    case Field::Geburtstag:
        return f.geburtstag;
    case Field::Wertungsklasse:
        return f.wertungsklasse;
    case Field::Disziplin:
        return f.disziplin;
    case Field::Datei:
        return f.datei;
    case Field::Angabe:
        return f.angabe;
    case Field::Gruppe:
        // 0 means no group and gives an empty cell. A real group number goes in as a number, not
        // as text.
        return f.gruppe > 0 ? Cell(static_cast<double>(f.gruppe)) : Cell();
    }
    return Cell();
}

} // namespace

// Keeps the order of the findings. A kind without findings still gets its headings, over empty
// columns.
core::DataTable findings_table(const DataFindings& findings, FindingKind kind) {
    const QList<Column> columns = columns_of(kind);
    // Collected by column, not by row: cells[c] belongs to columns[c]. Each matching finding adds
    // one cell to every column, which keeps them equally long.
    std::vector<std::vector<Cell>> cells(static_cast<size_t>(columns.size()));
    for (const Finding& f : findings.findings) {
        if (f.kind != kind) {
            continue;
        }
        for (qsizetype c = 0; c < columns.size(); ++c) {
            cells[static_cast<size_t>(c)].push_back(field_cell(f, columns[c].field));
        }
    }
    DataTable table;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // The cells are moved out, so each column can be added only once. The last argument is
        // true just for the group column, the only one whose cells hold numbers.
        table.add_column(QString::fromUtf8(columns[c].name),
                         std::move(cells[static_cast<size_t>(c)]),
                         columns[c].field == Field::Gruppe);
    }
    return table;
}

core::DataTable findings_csv_table(const DataFindings& findings) {
    // Angabe must stay last: the group prefix and the notices below are written through
    // row.back().
    static const QList<Column> columns{
        {"Nachname", Field::Nachname},     {"Vorname", Field::Vorname},
        {"Klasse", Field::Klasse},         {"Geschlecht", Field::Geschlecht},
        {"Geburtstag", Field::Geburtstag}, {"Wertungsklasse", Field::Wertungsklasse},
        {"Disziplin", Field::Disziplin},   {"Datei", Field::Datei},
        {"Angabe", Field::Angabe}};
    DataTable table;
    table.add_column(QStringLiteral("Hinweis"));
    for (const Column& column : columns) {
        table.add_column(QString::fromUtf8(column.name));
    }
    table.reserve_rows(static_cast<int>(findings.findings.size()));
    for (const Finding& f : findings.findings) {
        // The kind's title fills the leading "Hinweis" column, so a row's cells follow the order
        // in which the columns were added.
        std::vector<Cell> row{finding_kind_title(f.kind)};
        for (const Column& column : columns) {
            row.push_back(field_cell(f, column.field));
        }
        if (f.gruppe > 0) {
            // The CSV has no group column, so the number goes in front of the Angabe: group 3
            // gives "Doppelung 3: " and then the text.
            row.back() = QStringLiteral("Doppelung %1: %2").arg(f.gruppe).arg(f.angabe);
        }
        table.append_row(std::move(row));
    }
    for (const QString& notice : findings.notices) {
        std::vector<Cell> row{QStringLiteral("Hinweis zur Prüfung")};
        // Nine field columns and the leading one make ten cells. A notice concerns no student, so
        // all between the label and the Angabe stay empty.
        row.resize(static_cast<size_t>(columns.size()) + 1);
        row.back() = notice;
        table.append_row(std::move(row));
    }
    return table;
}

void write_findings_csv(const DataFindings& findings, const QString& path) {
    // Comes before the folder is created and the file is written, because the target must not be
    // one of the files the findings were made from.
    refuse_overwriting_inputs({path}, findings.inputs);
    ensure_parent_folder(path);
    write_csv(findings_csv_table(findings), path);
}

QString findings_count_text(int count) {
    // Only 1 takes the singular; 0 gives "0 Hinweise zur Datenlage".
    return count == 1 ? QStringLiteral("1 Hinweis zur Datenlage")
                      : QStringLiteral("%1 Hinweise zur Datenlage").arg(count);
}

QString finding_kind_line(const DataFindings& findings, FindingKind kind) {
    QString line = QStringLiteral("%1: %2").arg(finding_kind_title(kind)).arg(findings.count(kind));
    // value() gives an empty string for a kind without a summary and adds no entry to the map; the
    // line then ends after the count.
    const QString summary = findings.summaries.value(kind);
    if (!summary.isEmpty()) {
        line += QStringLiteral(" – ") + summary;
    }
    return line;
}

// Builds "who: what". Who is the name with the details in brackets, and the parts of what are
// joined by "; ".
QString finding_text(const Finding& f) {
    QStringList name;
    for (const QString* part : {&f.nachname, &f.vorname}) {
        if (!blank(*part)) {
            name.push_back(*part);
        }
    }
    QStringList about;
    for (const QString* part : {&f.klasse, &f.geschlecht, &f.geburtstag}) {
        if (!blank(*part)) {
            about.push_back(*part);
        }
    }
    QString who = name.join(QStringLiteral(", "));
    if (!about.isEmpty()) {
        // With a name this gives "Nachname, Vorname (5a, w)"; without one the bracket starts the
        // text, with no space before it.
        who += (who.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (")) +
               about.join(QStringLiteral(", ")) + u')';
    }
    QStringList what;
    if (f.gruppe > 0) {
        what.push_back(QStringLiteral("Doppelung %1").arg(f.gruppe));
    }
    // (the missing results name their disciplines themselves)
    if (!f.disziplin.isEmpty() && !who.isEmpty() && f.kind != FindingKind::MissingResults) {
        what.push_back(f.disziplin);
    }
    if (!f.angabe.isEmpty()) {
        what.push_back(f.angabe);
    }
    if (!f.datei.isEmpty() && !who.isEmpty()) {
        QStringList files;
        // Undoes the joining of the file names to quote each one: "a.csv, b.csv" becomes "in
        // „a.csv“, „b.csv“".
        for (const QString& file : f.datei.split(QStringLiteral(", "))) {
            files.push_back(quoted(file));
        }
        what.push_back(QStringLiteral("in ") + files.join(QStringLiteral(", ")));
    }
    what.removeAll(QString());
    if (who.isEmpty()) {
        // Without a student, the file or else the discipline becomes the subject. The steps above
        // add these two only when who is filled, so the subject is not repeated after the colon.
        who = !f.datei.isEmpty() ? quoted(f.datei) : f.disziplin;
    }
    return what.isEmpty() ? who : who + QStringLiteral(": ") + what.join(QStringLiteral("; "));
}

} // namespace fxl::services
