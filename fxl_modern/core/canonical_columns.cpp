#include "fxl_modern/core/canonical_columns.h"

#include <QRegularExpression>

namespace fxl::core {

const QHash<QString, QString>& _CANON_MAP() {
    static const QHash<QString, QString> map{
        {QStringLiteral("vorname"), QStringLiteral("Vorname")},
        {QStringLiteral("firstname"), QStringLiteral("Vorname")},
        {QStringLiteral("first_name"), QStringLiteral("Vorname")},
        {QStringLiteral("nachname"), QStringLiteral("Nachname")},
        {QStringLiteral("lastname"), QStringLiteral("Nachname")},
        {QStringLiteral("last_name"), QStringLiteral("Nachname")},
        {QStringLiteral("klasse"), QStringLiteral("Klasse")},
        {QStringLiteral("class"), QStringLiteral("Klasse")},
        {QStringLiteral("geschlecht"), QStringLiteral("Geschlecht")},
        {QStringLiteral("gender"), QStringLiteral("Geschlecht")},
        {QStringLiteral("geburtstag"), QStringLiteral("Geburtstag")},
        {QStringLiteral("geburtsdatum"), QStringLiteral("Geburtstag")},
        {QStringLiteral("geburtsdatum_iso"), QStringLiteral("Geburtstag_ISO")},
        {QStringLiteral("birthday"), QStringLiteral("Geburtstag")},
        {QStringLiteral("birthdate"), QStringLiteral("Geburtstag")},
        {QStringLiteral("disziplin"), QStringLiteral("Disziplin")},
        {QStringLiteral("disziplin_id"), QStringLiteral("Disziplin_ID")},
        {QStringLiteral("kategorie"), QStringLiteral("Kategorie")},
        {QStringLiteral("messart"), QStringLiteral("Messart")},
        {QStringLiteral("einheit"), QStringLiteral("Einheit")},
        {QStringLiteral("wertung"), QStringLiteral("Wertung")},
        {QStringLiteral("beste_n"), QStringLiteral("Beste_N")},
        {QStringLiteral("max_versuche"), QStringLiteral("Max_Versuche")},
        {QStringLiteral("richtung"), QStringLiteral("Richtung")},
        {QStringLiteral("endwert"), QStringLiteral("Endwert")},
        {QStringLiteral("endwert_anzeige"), QStringLiteral("Endwert_Anzeige")},
        {QStringLiteral("ergebnis"), QStringLiteral("Ergebnis")},
        {QStringLiteral("ergebnis_wert"), QStringLiteral("Ergebnis_Wert")},
        {QStringLiteral("versuch"), QStringLiteral("Versuch")},
        {QStringLiteral("timestamp"), QStringLiteral("Timestamp")},
        {QStringLiteral("session_id"), QStringLiteral("Session_ID")},
        {QStringLiteral("session_startedat"), QStringLiteral("Session_StartedAt")},
        {QStringLiteral("ist_eigene_disziplin"), QStringLiteral("Ist_Eigene_Disziplin")},
    };
    return map;
}

QString normalize_header_key(const QString& header) {
    // Unicode white space, as trimmed() removes it: a no-break space inside counts as a blank
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString key = header.trimmed().toLower();
    key.replace(spaces, QStringLiteral("_"));
    return key;
}

DataTable normalize_columns(DataTable table) {
    DataTable out = std::move(table);
    QHash<QString, int> received; // canonical name -> how many columns received it
    for (int c = 0; c < out.column_count(); ++c) {
        const QString trimmed = out.column_name(c).trimmed();
        const QString name = _CANON_MAP().value(normalize_header_key(trimmed), trimmed);
        const int count = ++received[name];
        out.rename_column(c, count == 1 ? name : QStringLiteral("%1_%2").arg(name).arg(count));
    }
    return out;
}

} // namespace fxl::core
