/*
 * Brings the headers of CSV tables to one set of column names and tells from these names what kind
 * of file a table came from. normalize_columns turns each header into a key with
 * normalize_header_key, looks it up in _CANON_MAP and numbers repeated names. classify_csv_columns
 * compares exact names, so it needs the names after that step, not the raw headers.
 */
#include "fxl_modern/core/canonical_columns.h"

#include "fxl_modern/core/column_names.h"

#include <QRegularExpression>

namespace fxl::core {

const QHash<QString, QString>& _CANON_MAP() {
    // Built once, on the first call. A key must be written as normalize_header_key returns it, in
    // lower case with underscores for blanks; a key such as "First Name" would never be found.
    static const QHash<QString, QString> map{
        {QStringLiteral("vorname"), col::kVorname},
        {QStringLiteral("firstname"), col::kVorname},
        {QStringLiteral("first_name"), col::kVorname},
        {QStringLiteral("nachname"), col::kNachname},
        {QStringLiteral("lastname"), col::kNachname},
        {QStringLiteral("last_name"), col::kNachname},
        {QStringLiteral("klasse"), col::kKlasse},
        {QStringLiteral("class"), col::kKlasse},
        {QStringLiteral("geschlecht"), col::kGeschlecht},
        {QStringLiteral("gender"), col::kGeschlecht},
        {QStringLiteral("geburtstag"), col::kGeburtstag},
        {QStringLiteral("geburtsdatum"), col::kGeburtstag},
        {QStringLiteral("geburtsdatum_iso"), col::kGeburtstagIso},
        {QStringLiteral("birthday"), col::kGeburtstag},
        {QStringLiteral("birthdate"), col::kGeburtstag},
        {QStringLiteral("disziplin"), col::kDisziplin},
        {QStringLiteral("disziplin_id"), col::kDisziplinId},
        {QStringLiteral("kategorie"), col::kKategorie},
        {QStringLiteral("messart"), col::kMessart},
        {QStringLiteral("einheit"), col::kEinheit},
        {QStringLiteral("wertung"), col::kWertung},
        {QStringLiteral("beste_n"), col::kBesteN},
        {QStringLiteral("max_versuche"), col::kMaxVersuche},
        {QStringLiteral("richtung"), col::kRichtung},
        {QStringLiteral("endwert"), col::kEndwert},
        {QStringLiteral("endwert_anzeige"), col::kEndwertAnzeige},
        {QStringLiteral("ergebnis"), col::kErgebnis},
        {QStringLiteral("ergebnis_wert"), col::kErgebnisWert},
        {QStringLiteral("versuch"), col::kVersuch},
        {QStringLiteral("timestamp"), col::kTimestamp},
        {QStringLiteral("session_id"), col::kSessionId},
        {QStringLiteral("session_startedat"), col::kSessionStartedAt},
        {QStringLiteral("ist_eigene_disziplin"), col::kIstEigeneDisziplin},
    };
    return map;
}

QString normalize_header_key(const QString& header) {
    // Unicode white space, as trimmed() removes it: a no-break space inside counts as a blank
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Trimming comes first, or outer blanks would turn into underscores. " First  Name " becomes
    // "first  name" and then "first_name"; a hyphen stays, so "First-Name" matches no key.
    QString key = header.trimmed().toLower();
    key.replace(spaces, QStringLiteral("_"));
    return key;
}

DataTable normalize_columns(DataTable table) {
    DataTable out = std::move(table);
    QHash<QString, int> received; // canonical name -> how many columns received it
    for (int c = 0; c < out.column_count(); ++c) {
        const QString trimmed = out.column_name(c).trimmed();
        // A header the map does not know keeps its own spelling and case, only trimmed.
        const QString name = _CANON_MAP().value(normalize_header_key(trimmed), trimmed);
        // Counted by the new name, not the header: Vorname, First Name, firstname become Vorname,
        // Vorname_2, Vorname_3. The leftmost column keeps the plain name.
        const int count = ++received[name];
        // Renamed in place, so positions stay the same; command_qr relies on this when it pairs
        // raw and normalised headers by index.
        out.rename_column(c, count == 1 ? name : QStringLiteral("%1_%2").arg(name).arg(count));
    }
    return out;
}

CsvKind classify_csv_columns(const QStringList& canonical_columns) {
    const auto has = [&canonical_columns](QLatin1StringView name) {
        return canonical_columns.contains(name);
    };
    // Tested before the student list, because a results export may carry the student's columns
    // too. Ergebnis counts only together with Disziplin.
    if ((has(col::kDisziplin) && has(col::kErgebnis)) || has(col::kEndwert) ||
        has(col::kErgebnisWert) || has(col::kVersuch)) {
        return CsvKind::Results;
    }
    if (has(col::kKlasse) && has(col::kVorname) && has(col::kNachname) && has(col::kGeschlecht)) {
        return CsvKind::StudentList;
    }
    return CsvKind::Unknown;
}

} // namespace fxl::core
