/*
 * Checks how read_certificate_kind turns a text or a table cell into an optional kind. The rows of
 * reading_data feed reading(), which sends each text through the function twice, plain and wrapped
 * in a Cell. The remaining slots cover cells that hold no text and the way back from a kind's name
 * and slug to the kind.
 */
#include "fxl_modern/core/certificate_kind.h"

#include <QTest>

using fxl::core::Cell;
using fxl::core::CertificateKind;
using fxl::core::read_certificate_kind;

// Lets addColumn and QFETCH carry the optional as a meta type; the macro has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<fxl::core::CertificateKind>)

class TestCertificateKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One reading for a cell of the Urkunde column and for a kind the teacher asks for.
    void reading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<CertificateKind>>("kind");
        // Typed like the column, because the type of each streamed value must match it; a bare
        // std::nullopt has a type of its own.
        const std::optional<CertificateKind> none;
        QTest::newRow("as the ranking writes it")
            << "Siegerurkunde" << std::optional(CertificateKind::Sieger);
        QTest::newRow("short, any case, blanks around")
            << "  EHREN " << std::optional(CertificateKind::Ehren);
        QTest::newRow("teil is enough")
            << "Teilurkunde" << std::optional(CertificateKind::Teilnahme);
        QTest::newRow("ehren before sieger")
            << "Ehren- und Siegerurkunde" << std::optional(CertificateKind::Ehren);
        QTest::newRow("sieger before teil")
            << "Sieger (Teilnahme)" << std::optional(CertificateKind::Sieger);
        // Without the r the text does not contain "sieger", and a near match is not guessed.
        QTest::newRow("misspelt: no kind") << "Siegeurkunde" << none;
        QTest::newRow("all kinds name none") << "Alle Urkunden" << none;
        QTest::newRow("empty") << "" << none;
    }
    void reading() {
        QFETCH(QString, text);
        QFETCH(std::optional<CertificateKind>, kind);
        QCOMPARE(read_certificate_kind(text), kind);
        QCOMPARE(read_certificate_kind(Cell(text)), text.isEmpty() ? std::nullopt : kind);
    }

    void cells_without_text() {
        QCOMPARE(read_certificate_kind(Cell()), std::nullopt);
        QCOMPARE(read_certificate_kind(Cell(13.0)), std::nullopt);
    }

    // What the ranking writes reads back as the same kind, and the kinds keep their order.
    void names_read_back() {
        // With three entries and both ends fixed below, the middle is left to Sieger as long as no
        // kind repeats. QCOMPARE wants the same type on both sides, hence size_t.
        QCOMPARE(fxl::core::kCertificateKinds.size(), size_t(3));
        QCOMPARE(fxl::core::kCertificateKinds.front(), CertificateKind::Ehren);
        QCOMPARE(fxl::core::kCertificateKinds.back(), CertificateKind::Teilnahme);
        for (const CertificateKind kind : fxl::core::kCertificateKinds) {
            // A name or slug that cannot be read gives an empty optional, which never equals a
            // kind, so changed wording fails here.
            QCOMPARE(read_certificate_kind(fxl::core::certificate_kind_name(kind)), kind);
            QCOMPARE(read_certificate_kind(fxl::core::certificate_kind_slug(kind)), kind);
        }
    }
};

QTEST_GUILESS_MAIN(TestCertificateKind)
#include "tst_certificate_kind.moc"
