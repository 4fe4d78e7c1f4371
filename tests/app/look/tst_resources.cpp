/*
 * Checks that the program's pictures are found and that their contents fit their use. Each path
 * comes from resource_path; Qt's decoders then load the PNG, ICO and SVG files, while the ICNS
 * container is walked entry by entry and only the pictures inside it are decoded. The SVG arrows
 * are rendered and their ink measured to tell up from down. The tests share no state, so they can
 * run in any order.
 */
#include "fxl_modern/app/look/resources.h"

#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <QtTest>

using fxl::app::resource_path;

namespace {

// Vertical centre of the ink in one pixel column of a rendered image; -1 when it is empty.
double ink_centre(const QImage& image, int x) {
    // Average of the row numbers, weighted by alpha. Two opaque pixels in rows 2 and 3 give (510 +
    // 765) / 510 = 2.5. Rows count downwards, so a smaller result means higher ink.
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int alpha = qAlpha(image.pixel(x, y));
        sum += alpha * y;
        weight += alpha;
    }
    return weight > 0 ? sum / weight : -1;
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void every_resource_resolves_data();
    void every_resource_resolves();
    void png_pictures();
    void windows_icon();
    void mac_icon();
    void svg_icons_data();
    void svg_icons();
    void program_icon_lookup();
};

void TestResources::every_resource_resolves_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"fxl_icon.ico", "app_icon.icns", "assets/app_icon.png", "assets/hero_dashboard_full.png",
          "assets/ui_checkbox_x.svg", "assets/ui_spin_up.svg", "assets/ui_spin_down.svg"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestResources::every_resource_resolves() {
    QFETCH(QString, name);
    const QString path = resource_path(name);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    // An absolute path keeps the lookup independent of the working directory.
    QVERIFY(QFileInfo(path).isAbsolute());
    QVERIFY(path.endsWith(name));
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestResources::png_pictures() {
    const QImage icon(resource_path(QStringLiteral("assets/app_icon.png")));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.width(), icon.height());
    QVERIFY(icon.width() >= 256);
    QVERIFY(icon.hasAlphaChannel());
    // Rounded corners: the very corner is see-through, the middle is not.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255);

    // The start picture is scaled to its frame: twice the frame's size at the first window size,
    // so that it stays sharp at 150 % and on large screens, and not much more, so that scaling
    // it stays cheap.
    const QImage hero(resource_path(QStringLiteral("assets/hero_dashboard_full.png")));
    QVERIFY(!hero.isNull());
    QVERIFY2(hero.width() >= 2200 && hero.width() <= 3200,
             qPrintable(QString::number(hero.width())));
    QVERIFY2(hero.height() >= 1400 && hero.height() <= 2400,
             qPrintable(QString::number(hero.height())));
}

void TestResources::windows_icon() {
    QImageReader reader(resource_path(QStringLiteral("fxl_icon.ico")), "ico");
    QVERIFY(reader.canRead());
    QList<int> sizes;
    // An ICO file holds several pictures, so the reader is moved to each index before reading. The
    // collected widths are searched below, so neither their order nor extra sizes matter.
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        sizes.push_back(image.width());
    }
    // The sizes Windows asks for in lists, the taskbar and the start menu.
    for (int wanted : {16, 32, 48, 256}) {
        QVERIFY2(sizes.contains(wanted), qPrintable(QString::number(wanted)));
    }
}

void TestResources::mac_icon() {
    const QByteArray bytes = fxl::test::read_file(resource_path(QStringLiteral("app_icon.icns")));
    // Guards the header read: four bytes of magic, then the total length at offset 4, stored
    // big-endian and counting the header itself.
    QVERIFY(bytes.size() > 8);
    QCOMPARE(bytes.left(4), QByteArray("icns"));
    QCOMPARE(qFromBigEndian<quint32>(bytes.constData() + 4), quint32(bytes.size()));
    // Entry type to the edge length in pixels its picture must have. A type not listed here fails
    // the test.
    const QMap<QByteArray, int> png_sizes{{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                          {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
                                          {"ic10", 1024}};
    QList<int> sizes;
    qsizetype at = 8;
    while (at < bytes.size()) {
        // The entry's own eight-byte header must fit before its type and length are read.
        QVERIFY(at + 8 <= bytes.size());
        const QByteArray type = bytes.mid(at, 4);
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        // The length includes the entry's header. Requiring more than 8 leaves a payload to decode
        // and guarantees that the loop advances; the upper bound keeps the payload within the
        // file. A length of 108 means 100 bytes of PNG and the next entry at + 108.
        QVERIFY(length > 8 && at + length <= quint32(bytes.size()));
        QVERIFY2(png_sizes.contains(type), type.constData());
        const QImage image = QImage::fromData(bytes.mid(at + 8, length - 8), "PNG");
        QVERIFY2(!image.isNull(), type.constData());
        QCOMPARE(image.size(), QSize(png_sizes[type], png_sizes[type]));
        sizes.push_back(image.width());
        at += length;
    }
    QCOMPARE(at, bytes.size());
    // Only these three sizes are required; the other listed ones may be absent.
    QVERIFY(sizes.contains(128) && sizes.contains(256) && sizes.contains(512));
}

void TestResources::svg_icons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Ink higher in the middle than at the sides: +1 points up, -1 down, 0 not checked.
    QTest::addColumn<int>("direction");
    QTest::newRow("check mark") << "assets/ui_checkbox_x.svg" << QSize(14, 14) << 0;
    QTest::newRow("spin up") << "assets/ui_spin_up.svg" << QSize(10, 6) << 1;
    QTest::newRow("spin down") << "assets/ui_spin_down.svg" << QSize(10, 6) << -1;
}

void TestResources::svg_icons() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, direction);
    QSvgRenderer renderer(resource_path(name));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF().size().toSize(), size);

    // Four times the nominal size gives the ink measurement enough rows: a 10 × 6 arrow becomes 40
    // × 24, measured in columns 20 and 6.
    QImage image(size * 4, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the measurement counts every bit of alpha, so the
    // image must start out transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (direction != 0) {
        const double middle = ink_centre(image, image.width() / 2);
        const double side = ink_centre(image, image.width() / 6);
        // An empty column yields -1, which would pass as "higher" than any real ink in the
        // comparison below.
        QVERIFY(middle >= 0 && side >= 0);
        // An upward arrow has its tip in the middle, so its middle column has the smaller row
        // value; a downward one has the larger.
        QVERIFY2(direction > 0 ? middle < side : middle > side,
                 qPrintable(QStringLiteral("%1 / %2").arg(middle).arg(side)));
    } else {
        QVERIFY(ink_centre(image, image.width() / 2) >= 0);
    }
}

void TestResources::program_icon_lookup() {
    // The Windows icon comes first; Qt reads it on every platform.
    const auto icon = fxl::app::app_icon_path();
    // Must hold before the optional is dereferenced in the next check.
    QVERIFY(icon.has_value());
    QCOMPARE(*icon, resource_path(QStringLiteral("fxl_icon.ico")));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
