/*
 * Checks the Windows-1252 conversion in both directions, decode_windows1252 from bytes to text and
 * windows1252_byte from a character back to its byte, each giving no value for what the code page
 * lacks.
 */
#include "fxl_modern/core/windows1252.h"

#include <QtTest>

using fxl::core::decode_windows1252;
using fxl::core::windows1252_byte;

class TestWindows1252 : public QObject {
    Q_OBJECT

private slots:
    void every_defined_byte_round_trips() {
        // The byte values that Windows-1252 leaves unassigned; they must give no value, not a
        // control character.
        const QList<int> undefined{0x81, 0x8D, 0x8F, 0x90, 0x9D};
        for (int b = 0; b < 256; ++b) {
            const auto text = decode_windows1252(QByteArray(1, char(b)));
            if (undefined.contains(b)) {
                QVERIFY2(!text, qPrintable(QString::number(b, 16)));
                continue;
            }
            QVERIFY(text && text->size() == 1);
            QCOMPARE(windows1252_byte(text->at(0).unicode()), std::optional<unsigned char>(b));
        }
    }

    void typical_texts() {
        QCOMPARE(decode_windows1252("M\xfcller \x80 \x84Zitat\x93 \x96 \x85"),
                 std::optional<QString>(QString::fromUtf8("Müller € „Zitat“ – …")));
        // One undefined byte refuses the whole text, although "ok" before it could be decoded.
        QVERIFY(!decode_windows1252("ok\x81"));
        // Empty input is no failure: the result holds an empty text.
        QCOMPARE(decode_windows1252(QByteArray()), std::optional<QString>(QString()));
    }

    void characters_outside_the_code_page() {
        // C1 controls share numbers with the typographic bytes but are not in the code page.
        for (char32_t cp : {char32_t(0x80), char32_t(0x9F), char32_t(0x0141), char32_t(0x1F600)}) {
            QVERIFY(!windows1252_byte(cp));
        }
        QCOMPARE(windows1252_byte(U'Š'), std::optional<unsigned char>(0x8A));
    }
};

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
