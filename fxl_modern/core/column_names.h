#pragma once

#include <QLatin1StringView>

// The names of the columns the program reads and writes, each spelled once. A table's cells
// are found by these names (DataTable::column_index), so a misspelt name would quietly find
// nothing. All are plain ASCII.
namespace fxl::core::col {

// ---- Intake: the canonical names of the columns of results exports and student lists ------

inline constexpr QLatin1StringView kVorname{"Vorname"};
inline constexpr QLatin1StringView kNachname{"Nachname"};
inline constexpr QLatin1StringView kKlasse{"Klasse"};
inline constexpr QLatin1StringView kGeschlecht{"Geschlecht"};
inline constexpr QLatin1StringView kGeburtstag{"Geburtstag"};
inline constexpr QLatin1StringView kGeburtstagIso{"Geburtstag_ISO"};
inline constexpr QLatin1StringView kDisziplin{"Disziplin"};
inline constexpr QLatin1StringView kDisziplinId{"Disziplin_ID"};
inline constexpr QLatin1StringView kKategorie{"Kategorie"};
inline constexpr QLatin1StringView kMessart{"Messart"};
inline constexpr QLatin1StringView kEinheit{"Einheit"};
inline constexpr QLatin1StringView kWertung{"Wertung"};
inline constexpr QLatin1StringView kBesteN{"Beste_N"};
inline constexpr QLatin1StringView kMaxVersuche{"Max_Versuche"};
inline constexpr QLatin1StringView kRichtung{"Richtung"};
inline constexpr QLatin1StringView kEndwert{"Endwert"};
inline constexpr QLatin1StringView kEndwertAnzeige{"Endwert_Anzeige"};
inline constexpr QLatin1StringView kErgebnis{"Ergebnis"};
inline constexpr QLatin1StringView kErgebnisWert{"Ergebnis_Wert"};
inline constexpr QLatin1StringView kVersuch{"Versuch"};
inline constexpr QLatin1StringView kTimestamp{"Timestamp"};
inline constexpr QLatin1StringView kSessionId{"Session_ID"};
inline constexpr QLatin1StringView kSessionStartedAt{"Session_StartedAt"};
inline constexpr QLatin1StringView kIstEigeneDisziplin{"Ist_Eigene_Disziplin"};

// ---- Summary: one row per student, as the ranking writes it -------------------------------

// The group bases are columns of the summary too.
inline constexpr QLatin1StringView kKlassenstufe{"Klassenstufe"};
inline constexpr QLatin1StringView kJahrgang{"Jahrgang"};
inline constexpr QLatin1StringView kAlter{"Alter"};
inline constexpr QLatin1StringView kWertungsgruppe{"Wertungsgruppe"};
inline constexpr QLatin1StringView kWertungsklasse{"Wertungsklasse"};
inline constexpr QLatin1StringView kGewerteteDisziplinen{"Gewertete_Disziplinen"};
// The points of one discipline: this prefix and the discipline's name.
inline constexpr QLatin1StringView kPunktePrefix{"Punkte_"};
inline constexpr QLatin1StringView kGesamtpunkte{"Gesamtpunkte"};
// The points column of a source written elsewhere, read where it has no Gesamtpunkte.
inline constexpr QLatin1StringView kPunkte{"Punkte"};
inline constexpr QLatin1StringView kPlatz{"Platz"};
inline constexpr QLatin1StringView kPlatzVon{"Platz_von"};
// The certificate kind of the student (core/certificate_kind.h).
inline constexpr QLatin1StringView kUrkunde{"Urkunde"};

} // namespace fxl::core::col
