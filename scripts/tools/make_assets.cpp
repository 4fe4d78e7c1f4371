// Draws the program's raster resources: the application icon (PNG, Windows .ico, macOS .icns)
// and the start page picture, a school sports day in the program's colours. Run through
// scripts/make_assets.sh; the output is committed, so a normal build never runs this.
//
//   fxl-make-assets <project root>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The program's colours.
const QColor kNavy(0x0b, 0x13, 0x24);
const QColor kNavyText(0x0f, 0x17, 0x2a);
const QColor kSlate(0x1e, 0x29, 0x3b);
const QColor kSky(0x0e, 0xa5, 0xe9);
const QColor kSkyDark(0x02, 0x84, 0xc7);
const QColor kSkyLight(0x38, 0xbd, 0xf8);
const QColor kEmerald(0x10, 0xb9, 0x81);
const QColor kEmeraldDark(0x05, 0x96, 0x69);
const QColor kEmeraldDeep(0x04, 0x78, 0x57);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kYellow(0xfd, 0xe0, 0x47);
const QColor kPaper(0xf8, 0xfa, 0xfc);

constexpr int kHeroWidth = 1320; // the drawing grid: near the picture frame at the first size
constexpr int kHeroHeight = 960;

QColor with_alpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // strongest compression
    if (!writer.write(image)) {
        std::fprintf(stderr, "PNG: %s\n", qPrintable(writer.errorString()));
        return {};
    }
    return bytes;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

// ---- Application icon ----------------------------------------------------------------------

// A rounded navy tile with a winners' podium and a star: bold shapes that read at 16 px too.
QImage draw_app_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x17, 0x25, 0x45));
    tile.setColorAt(1, kNavy);
    QPainterPath tile_shape;
    tile_shape.addRoundedRect(QRectF(8, 8, 240, 240), 54, 54);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawPath(tile_shape);
    p.setClipPath(tile_shape);

    // A lane line sweeping behind the podium.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(with_alpha(kSkyLight, 0.55), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(-60, 96, 376, 250), 20 * 16, 140 * 16);

    const auto bar = [&p](double x, double top, const QColor& color) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, top, 56, 210 - top + 20), 12, 12);
        QPainterPath clip;
        clip.addRect(QRectF(0, 0, 256, 210));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path.intersected(clip));
    };
    bar(44, 142, kEmerald);
    bar(100, 104, kSky);
    bar(156, 160, kAmber);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(36, 206, 184, 12), 6, 6);

    // The star over the winner.
    QPainterPath star;
    const QPointF centre(128, 66);
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? 34 : 15;
        const double angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0) {
            star.moveTo(point);
        } else {
            star.lineTo(point);
        }
    }
    star.closeSubpath();
    p.setBrush(kYellow);
    p.setPen(QPen(kAmber, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(star);
    p.end();
    return image;
}

// Windows icon: a directory of PNG images, which every current Windows reads.
QByteArray ico_bytes(const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int size : sizes) {
        images.push_back(png_bytes(draw_app_icon(size)));
    }
    QByteArray out;
    const auto u8 = [&out](int v) { out.append(static_cast<char>(v & 0xff)); };
    const auto u16 = [&u8](int v) {
        u8(v);
        u8(v >> 8);
    };
    const auto u32 = [&u16](qint64 v) {
        u16(static_cast<int>(v & 0xffff));
        u16(static_cast<int>((v >> 16) & 0xffff));
    };
    u16(0);
    u16(1); // icon
    u16(static_cast<int>(sizes.size()));
    qint64 offset = 6 + 16 * static_cast<qint64>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        u8(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        u8(sizes[i] >= 256 ? 0 : sizes[i]);
        u8(0); // no palette
        u8(0);
        u16(1);  // colour planes
        u16(32); // bits per pixel
        u32(images[i].size());
        u32(offset);
        offset += images[i].size();
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    return out;
}

// macOS icon: typed PNG entries, lengths big-endian and counting their own 8-byte header.
QByteArray icns_bytes() {
    struct Entry {
        const char* type;
        int size;
    };
    const std::array<Entry, 6> entries{
        {{"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512}}};
    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        b[0] = static_cast<char>((v >> 24) & 0xff);
        b[1] = static_cast<char>((v >> 16) & 0xff);
        b[2] = static_cast<char>((v >> 8) & 0xff);
        b[3] = static_cast<char>(v & 0xff);
        return b;
    };
    QByteArray body;
    for (const Entry& entry : entries) {
        const QByteArray png = png_bytes(draw_app_icon(entry.size));
        body.append(entry.type, 4);
        body.append(be32(static_cast<quint32>(png.size() + 8)));
        body.append(png);
    }
    return QByteArray("icns", 4) + be32(static_cast<quint32>(body.size() + 8)) + body;
}

// ---- Start page picture --------------------------------------------------------------------
//
// A sports day seen from the stands: sky with the sun, a row of hills with the school, the
// running track with five runners on the far straight, high jump and long jump in the infield.
// Drawn on a 1320 × 960 grid at twice the resolution, so it stays sharp at 125 % and 150 %. The
// overview scales it to cover its frame, keeps its top and cuts what is left over at the bottom
// and evenly at the sides. Whatever the frame's shape, the introduction card then lies over the
// part left of x = 1065 and above y = 400, which holds nothing but open sky; the runners stand
// just below it, above the action cards.

QPainterPath stroke_path(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) {
            path.moveTo(pt);
            first = false;
        } else {
            path.lineTo(pt);
        }
    }
    return path;
}

// A limb from `a` over the joint `b` to `c`, round at both ends and at the joint.
void draw_limb(QPainter& p, QPointF a, QPointF b, QPointF c, double width, const QColor& color) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(stroke_path({a, b, c}));
}

struct Athlete {
    QColor skin;
    QColor hair;
    QColor shirt;
    QColor shorts;
    int bib;
};

// A runner in mid-stride, seen from the side and running to the right, feet at `ground`.
// `phase` (0 or 1) chooses which leg is in front.
void draw_runner(QPainter& p, QPointF ground, double scale, const Athlete& a, bool phase) {
    p.save();
    p.translate(ground);
    p.scale(scale, scale);

    // Shadow on the track.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 30, 60, 60));
    p.drawEllipse(QRectF(-30, -5, 64, 10));

    const QPointF hip(0, -62);
    const QPointF shoulder(9, -104);
    const QPointF neck(11, -110);
    const QColor back_skin = a.skin.darker(125);
    const QColor shoe(0x1e, 0x29, 0x3b);

    // The stride: knee and foot of the leading and trailing leg.
    const QPointF lead_knee = phase ? QPointF(22, -42) : QPointF(18, -40);
    const QPointF lead_foot = phase ? QPointF(30, -12) : QPointF(26, -8);
    const QPointF trail_knee = phase ? QPointF(-10, -34) : QPointF(-8, -36);
    const QPointF trail_foot = phase ? QPointF(-34, -30) : QPointF(-30, -26);

    // Trailing leg and the arm behind the body, one shade darker.
    draw_limb(p, hip, trail_knee, trail_foot, 12, back_skin);
    p.setPen(Qt::NoPen);
    p.setBrush(shoe);
    p.drawRoundedRect(QRectF(trail_foot.x() - 9, trail_foot.y() - 4, 16, 8), 4, 4);
    draw_limb(p, shoulder, QPointF(-8, -86), QPointF(-18, -96), 9, back_skin);

    // Shorts.
    QPainterPath shorts;
    shorts.moveTo(-9, -76);
    shorts.lineTo(11, -76);
    shorts.lineTo(16, -52);
    shorts.lineTo(-12, -52);
    shorts.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(a.shorts);
    p.drawPath(shorts);

    // Leading leg in front of the shorts.
    draw_limb(p, hip + QPointF(4, 0), lead_knee, lead_foot, 13, a.skin);
    p.setPen(Qt::NoPen);
    p.setBrush(shoe);
    p.drawRoundedRect(QRectF(lead_foot.x() - 6, lead_foot.y() - 2, 18, 8), 4, 4);
    p.setBrush(QColor(Qt::white));
    p.drawRect(QRectF(lead_foot.x() - 4, lead_foot.y() + 4, 14, 2));

    // Shirt: a leaning torso, with the race number on it.
    QPainterPath shirt;
    shirt.moveTo(-8, -74);
    shirt.cubicTo(-10, -92, -2, -110, 10, -112);
    shirt.cubicTo(22, -110, 26, -98, 22, -74);
    shirt.closeSubpath();
    p.setBrush(a.shirt);
    p.drawPath(shirt);
    p.setBrush(with_alpha(QColor(Qt::black), 0.10));
    QPainterPath shade;
    shade.moveTo(-8, -74);
    shade.cubicTo(-10, -92, -2, -110, 6, -111);
    shade.cubicTo(0, -98, 0, -86, 2, -74);
    shade.closeSubpath();
    p.drawPath(shade);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(3, -98, 15, 13), 2, 2);
    QFont number;
    number.setFamily(QStringLiteral("DejaVu Sans"));
    number.setPixelSize(9);
    number.setBold(true);
    p.setFont(number);
    p.setPen(kNavyText);
    p.drawText(QRectF(3, -98, 15, 13), Qt::AlignCenter, QString::number(a.bib));

    // Neck, head and hair.
    p.setPen(Qt::NoPen);
    p.setBrush(a.skin);
    p.drawRoundedRect(QRectF(neck.x() - 3, neck.y() - 8, 7, 10), 3, 3);
    p.drawEllipse(QPointF(15, -126), 11.5, 12.5);
    p.setBrush(a.hair);
    QPainterPath hair;
    hair.moveTo(4, -126);
    hair.cubicTo(2, -142, 26, -144, 27, -128);
    hair.cubicTo(20, -134, 12, -133, 8, -124);
    hair.closeSubpath();
    p.drawPath(hair);
    p.setBrush(a.skin.darker(115));
    p.drawEllipse(QPointF(13, -125), 2.5, 3.5); // ear

    // The arm in front, swinging forward and bent at the elbow.
    draw_limb(p, shoulder + QPointF(4, 0), QPointF(26, -88), QPointF(36, -104), 9.5, a.skin);
    p.setPen(Qt::NoPen);
    p.setBrush(a.shirt);
    p.drawEllipse(shoulder + QPointF(4, 2), 7, 7); // sleeve
    p.restore();
}

QPointF quad_point(QPointF a, QPointF c, QPointF b, double t) {
    const double u = 1 - t;
    return u * u * a + 2 * u * t * c + t * t * b;
}

// A string of pennants from `a` over `c` to `b`.
void draw_bunting(QPainter& p, QPointF a, QPointF c, QPointF b, int flags) {
    const std::array<QColor, 4> colours{kSky, kEmerald, kAmber, kYellow};
    p.setPen(QPen(with_alpha(kPaper, 0.9), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath line;
    line.moveTo(a);
    line.quadTo(c, b);
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < flags; ++i) {
        const QPointF left = quad_point(a, c, b, (i + 0.18) / flags);
        const QPointF right = quad_point(a, c, b, (i + 0.82) / flags);
        const QPointF tip = (left + right) / 2 + QPointF(0, 26);
        p.setBrush(colours[static_cast<std::size_t>(i) % colours.size()]);
        p.drawPolygon(QPolygonF{left, right, tip});
        p.setBrush(with_alpha(QColor(Qt::black), 0.10));
        p.drawPolygon(QPolygonF{(left + right) / 2, right, tip});
    }
}

// A round tree with a light and a dark side.
void draw_tree(QPainter& p, QPointF base, double r, const QColor& crown) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x45, 0x2a));
    p.drawRoundedRect(QRectF(base.x() - r * 0.11, base.y() - r * 1.2, r * 0.22, r * 1.2), 2, 2);
    p.setBrush(crown);
    p.drawEllipse(QPointF(base.x(), base.y() - r * 1.6), r, r * 1.08);
    p.setBrush(crown.darker(118));
    QPainterPath dark;
    dark.addEllipse(QPointF(base.x(), base.y() - r * 1.6), r, r * 1.08);
    QPainterPath cut;
    cut.addEllipse(QPointF(base.x() - r * 0.35, base.y() - r * 1.85), r, r * 1.08);
    p.drawPath(dark.subtracted(cut));
    p.setBrush(with_alpha(QColor(Qt::white), 0.16));
    p.drawEllipse(QPointF(base.x() - r * 0.35, base.y() - r * 2.0), r * 0.34, r * 0.28);
}

void draw_cloud(QPainter& p, QPointF at, double scale, double alpha) {
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(at.x(), at.y()), 58 * scale, 26 * scale);
    cloud.addEllipse(QPointF(at.x() + 40 * scale, at.y() - 18 * scale), 40 * scale, 30 * scale);
    cloud.addEllipse(QPointF(at.x() - 38 * scale, at.y() - 6 * scale), 32 * scale, 20 * scale);
    cloud.addEllipse(QPointF(at.x() + 84 * scale, at.y() + 2 * scale), 38 * scale, 20 * scale);
    const QPainterPath shape = cloud.simplified();
    p.setPen(Qt::NoPen);
    p.setBrush(with_alpha(QColor(Qt::white), alpha));
    p.drawPath(shape);
    // A flat, slightly shaded underside.
    QPainterPath underside;
    underside.addRect(QRectF(at.x() - 80 * scale, at.y() + 8 * scale, 220 * scale, 30 * scale));
    p.setBrush(with_alpha(QColor(0xcb, 0xd5, 0xe1), alpha * 0.55));
    p.drawPath(shape.intersected(underside));
}

QImage draw_hero() {
    constexpr int kScale = 2;
    QImage image(kHeroWidth * kScale, kHeroHeight * kScale, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kScale, kScale);
    const double w = kHeroWidth;
    const double h = kHeroHeight;
    const double horizon = 456;

    // Sky: one calm gradient, lighter towards the horizon.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(0x7d, 0xc4, 0xf0));
    sky.setColorAt(0.55, QColor(0xb9, 0xe2, 0xfb));
    sky.setColorAt(1, QColor(0xe6, 0xf5, 0xfe));
    p.fillRect(QRectF(0, 0, w, horizon + 2), sky);

    // The sun in the upper right, with a soft glow.
    const QPointF sun(1180, 150);
    QRadialGradient glow(sun, 150);
    glow.setColorAt(0, with_alpha(kYellow, 0.55));
    glow.setColorAt(0.35, with_alpha(kYellow, 0.22));
    glow.setColorAt(1, with_alpha(kYellow, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, 150, 150);
    p.setBrush(kYellow);
    p.drawEllipse(sun, 58, 58);
    p.setBrush(with_alpha(QColor(Qt::white), 0.35));
    p.drawEllipse(sun - QPointF(16, 16), 20, 20);

    // Two clouds beside the sun.
    draw_cloud(p, QPointF(1150, 262), 0.62, 0.92);
    draw_cloud(p, QPointF(1268, 84), 0.45, 0.8);

    // Far hills in two layers, low on the left.
    QPainterPath far_hills;
    far_hills.moveTo(0, horizon);
    far_hills.cubicTo(160, 412, 360, 406, 560, 420);
    far_hills.cubicTo(760, 434, 960, 404, 1320, 372);
    far_hills.lineTo(w, horizon + 2);
    far_hills.closeSubpath();
    p.setBrush(QColor(0x9a, 0xdf, 0xbf));
    p.drawPath(far_hills);
    QPainterPath near_hills;
    near_hills.moveTo(0, horizon + 2);
    near_hills.cubicTo(220, 424, 460, 436, 700, 432);
    near_hills.cubicTo(940, 428, 1100, 414, 1320, 420);
    near_hills.lineTo(w, horizon + 2);
    near_hills.closeSubpath();
    p.setBrush(QColor(0x6e, 0xd3, 0xa8));
    p.drawPath(near_hills);

    // The school in the distance on the left: long and low, under a flat roof.
    const QRectF school(170, 412, 300, 44);
    p.setBrush(QColor(0xf1, 0xf5, 0xf9));
    p.drawRect(school);
    p.setBrush(QColor(0xe2, 0xe8, 0xf0));
    p.drawRect(QRectF(school.right() - 90, school.top(), 90, school.height()));
    p.setBrush(QColor(0x33, 0x41, 0x55));
    p.drawRect(QRectF(school.left() - 6, school.top() - 6, school.width() + 12, 8));
    p.setBrush(QColor(0x7d, 0xd3, 0xfc));
    for (int col = 0; col < 7; ++col) {
        p.drawRoundedRect(QRectF(school.left() + 14 + col * 40, school.top() + 10, 22, 14), 2, 2);
    }
    p.setBrush(kNavyText);
    p.drawRoundedRect(QRectF(school.center().x() - 9, school.bottom() - 20, 18, 20), 2, 2);

    // Trees along the horizon, smaller in the distance.
    const std::array<QColor, 3> crowns{kEmeraldDark, kEmerald, kEmeraldDeep};
    const std::array<double, 12> tree_x{40, 95, 520, 585, 650, 760, 850, 905, 70, 130, 615, 1000};
    for (std::size_t i = 0; i < tree_x.size(); ++i) {
        const double r = 10 + static_cast<double>((i * 7) % 5);
        draw_tree(p, QPointF(tree_x[i], horizon + 4 + static_cast<double>(i % 3)), r,
                  crowns[i % crowns.size()]);
    }

    // The stand on the right with its crowd, pennants from its mast to the edge.
    const QRectF stand(1080, 368, 240, 88);
    p.setBrush(QColor(0xe2, 0xe8, 0xf0));
    p.drawRect(QRectF(stand.left() + 2, 262, 4, stand.top() - 262));
    draw_bunting(p, QPointF(stand.left() + 4, 268), QPointF(1200, 326), QPointF(1340, 276), 8);
    p.setBrush(QColor(0x1e, 0x29, 0x3b));
    p.drawRect(QRectF(stand.left(), stand.top() - 40, stand.width(), 10));
    for (int post = 0; post < 3; ++post) {
        p.drawRect(QRectF(stand.left() + 10 + post * 110, stand.top() - 32, 6, 40));
    }
    const std::array<QColor, 6> crowd{kSky,   kAmber,  kEmerald,
                                      kPaper, kYellow, QColor(0xf4, 0x72, 0xb6)};
    for (int tier = 0; tier < 4; ++tier) {
        const double top = stand.top() + tier * 22;
        p.setBrush(tier % 2 == 0 ? kSlate : kNavyText);
        p.drawRect(QRectF(stand.left(), top, stand.width(), 22));
        for (int seat = 0; seat < 11; ++seat) {
            const double x = stand.left() + 14 + seat * 21.5 + (tier % 2) * 10;
            const QColor shirt =
                crowd[static_cast<std::size_t>(seat * 7 + tier * 3) % crowd.size()];
            p.setBrush(shirt);
            p.drawRoundedRect(QRectF(x - 7, top + 6, 14, 14), 5, 5);
            p.setBrush(QColor(0xf1, 0xc2, 0x7d).darker(100 + (seat * 13 + tier * 5) % 40));
            p.drawEllipse(QPointF(x, top + 2), 5.5, 5.5);
        }
    }

    // The field: grass with mown stripes that run towards the horizon.
    QLinearGradient grass(0, horizon, 0, h);
    grass.setColorAt(0, QColor(0x3d, 0xd6, 0x9d));
    grass.setColorAt(1, kEmeraldDark);
    p.fillRect(QRectF(0, horizon, w, h - horizon), grass);
    p.setBrush(with_alpha(QColor(Qt::white), 0.06));
    const QPointF vanish(660, 240);
    for (int i = -8; i < 10; i += 2) {
        const double x0 = 660 + i * 170;
        const double x1 = 660 + (i + 1) * 170;
        const auto at = [&](double x, double y) {
            const double t = (y - vanish.y()) / (h - vanish.y());
            return QPointF(vanish.x() + (x - vanish.x()) * t, y);
        };
        p.drawPolygon(QPolygonF{at(x0, horizon), at(x1, horizon), QPointF(x1, h), QPointF(x0, h)});
    }

    // The running track: a red-brown oval with white lane lines.
    const QPointF track_centre(660, 800);
    const double outer_rx = 900;
    const double outer_ry = 250;
    const double inner_rx = 800;
    const double inner_ry = 164;
    QPainterPath track;
    track.addEllipse(track_centre, outer_rx, outer_ry);
    QPainterPath infield;
    infield.addEllipse(track_centre, inner_rx, inner_ry);
    QLinearGradient clay(0, track_centre.y() - outer_ry, 0, track_centre.y() + outer_ry);
    clay.setColorAt(0, QColor(0xd9, 0x6c, 0x4a));
    clay.setColorAt(1, QColor(0xb9, 0x4a, 0x32));
    p.setBrush(clay);
    p.drawPath(track.subtracted(infield));
    p.setBrush(Qt::NoBrush);
    for (int lane = 0; lane <= 5; ++lane) {
        const double t = lane / 5.0;
        const bool edge = lane == 0 || lane == 5;
        p.setPen(QPen(with_alpha(QColor(Qt::white), edge ? 0.95 : 0.75), edge ? 3 : 1.8));
        p.drawEllipse(track_centre, inner_rx + (outer_rx - inner_rx) * t,
                      inner_ry + (outer_ry - inner_ry) * t);
    }

    // Height of the far edge of the ring between the inner (0) and outer (1) line at x.
    const auto far_edge = [&](double x, double t) {
        const double rx = inner_rx + (outer_rx - inner_rx) * t;
        const double ry = inner_ry + (outer_ry - inner_ry) * t;
        const double u = (x - track_centre.x()) / rx;
        return track_centre.y() - ry * std::sqrt(std::max(0.0, 1 - u * u));
    };

    // The finish line across the far straight, with a post on either side.
    const double finish_x = 1090;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        const double y0 = far_edge(finish_x, 1 - i / 10.0);
        const double y1 = far_edge(finish_x, 1 - (i + 1) / 10.0);
        p.setBrush(i % 2 == 0 ? QColor(Qt::white) : kNavyText);
        p.drawRect(QRectF(finish_x, y0, 7, y1 - y0 + 0.5));
        p.setBrush(i % 2 == 0 ? kNavyText : QColor(Qt::white));
        p.drawRect(QRectF(finish_x + 7, y0, 7, y1 - y0 + 0.5));
    }
    for (const double t : {1.0, 0.0}) {
        const QPointF foot(finish_x + 7, far_edge(finish_x, t) + (t > 0.5 ? -3 : 6));
        const double height = t > 0.5 ? 96 : 112;
        p.setBrush(QColor(0xe2, 0xe8, 0xf0));
        p.drawRoundedRect(QRectF(foot.x() - 2.5, foot.y() - height, 5, height), 2.5, 2.5);
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{foot - QPointF(-2.5, height), foot - QPointF(-34, height - 10),
                                foot - QPointF(-2.5, height - 20)});
    }

    // High jump in the infield: stands, bar and mat.
    const QRectF mat(500, 712, 170, 36);
    p.setBrush(QColor(0x1d, 0x4e, 0xd8));
    p.drawRoundedRect(mat, 8, 8);
    p.setBrush(QColor(0x25, 0x63, 0xeb));
    p.drawRoundedRect(QRectF(mat.x(), mat.y() - 10, mat.width(), 22), 8, 8);
    p.setBrush(QColor(0xe2, 0xe8, 0xf0));
    p.drawRect(QRectF(mat.x() + 8, mat.y() - 78, 5, 84));
    p.drawRect(QRectF(mat.right() - 13, mat.y() - 78, 5, 84));
    const double bar_width = (mat.width() - 21) / 6.0;
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 == 0 ? kAmber : QColor(Qt::white));
        p.drawRect(QRectF(mat.x() + 10.5 + i * bar_width, mat.y() - 66, bar_width, 5));
    }

    // Long jump: the sand pit with its board.
    p.setBrush(QColor(0xfd, 0xe6, 0x8a));
    p.drawRoundedRect(QRectF(790, 716, 210, 34), 15, 15);
    p.setBrush(with_alpha(QColor(0xb4, 0x83, 0x2c), 0.35));
    p.drawEllipse(QRectF(860, 724, 34, 12));
    p.setBrush(QColor(Qt::white));
    p.drawRect(QRectF(760, 726, 12, 14));

    // A thrown ball on its dotted way across the infield.
    const QPointF throw_from(150, 744);
    const QPointF throw_over(290, 520);
    const QPointF throw_to(460, 744);
    QPen dashes(with_alpha(QColor(Qt::white), 0.85), 3.5, Qt::CustomDashLine, Qt::RoundCap);
    dashes.setDashPattern({0.5, 3.5});
    p.setPen(dashes);
    p.setBrush(Qt::NoBrush);
    const double shown = 0.62;
    QPainterPath arc_shown;
    arc_shown.moveTo(throw_from);
    for (int i = 1; i <= 60; ++i) {
        arc_shown.lineTo(quad_point(throw_from, throw_over, throw_to, shown * i / 60.0));
    }
    p.drawPath(arc_shown);
    p.setPen(QPen(QColor(Qt::white), 2.5));
    p.setBrush(kAmber);
    p.drawEllipse(quad_point(throw_from, throw_over, throw_to, shown), 11, 11);

    // Runners on the far straight, each in its lane, heading for the finish.
    struct Runner {
        double x;
        int lane; // 0 is the inside lane
        Athlete look;
        bool phase;
    };
    const QColor dark_hair(0x2b, 0x1d, 0x14);
    const QColor brown_hair(0x6b, 0x3e, 0x1e);
    const QColor blond_hair(0xd9, 0xa4, 0x41);
    const std::array<Runner, 5> runners{{
        {1010, 1, {QColor(0xe8, 0xb9, 0x8a), brown_hair, kYellow, kNavyText, 7}, true},
        {935, 3, {QColor(0x9a, 0x62, 0x3c), dark_hair, kSkyDark, kNavyText, 3}, false},
        {860, 0, {QColor(0xf5, 0xd0, 0xa9), blond_hair, kEmerald, kSlate, 12}, true},
        {790,
         2,
         {QColor(0x6f, 0x43, 0x26), dark_hair, QColor(0xf4, 0x72, 0xb6), kNavyText, 5},
         false},
        {705, 4, {QColor(0xd8, 0xa0, 0x6c), brown_hair, kAmber, kSlate, 9}, true},
    }};
    // Far lanes first, so nearer runners stand in front.
    for (int lane = 4; lane >= 0; --lane) {
        for (const Runner& runner : runners) {
            if (runner.lane != lane) {
                continue;
            }
            const double feet = far_edge(runner.x, (runner.lane + 0.5) / 5.0);
            draw_runner(p, QPointF(runner.x, feet), 1.05 - 0.03 * runner.lane, runner.look,
                        runner.phase);
        }
    }

    // Cones along the inside of the track.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const double angle = qDegreesToRadians(200.0 + i * 28.0);
        const QPointF at(track_centre.x() + (inner_rx - 22) * qCos(angle),
                         track_centre.y() + (inner_ry - 12) * qSin(angle));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{at + QPointF(-8, 0), at + QPointF(8, 0), at + QPointF(0, -20)});
        p.setBrush(QColor(Qt::white));
        p.drawPolygon(QPolygonF{at + QPointF(-4.5, -9), at + QPointF(4.5, -9),
                                at + QPointF(2.5, -13), at + QPointF(-2.5, -13)});
    }
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxl-make-assets <project root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    ok &= write_file(root.filePath(QStringLiteral("assets/app_icon.png")),
                     png_bytes(draw_app_icon(256)));
    ok &= write_file(root.filePath(QStringLiteral("fxl_icon.ico")),
                     ico_bytes({16, 24, 32, 48, 64, 128, 256}));
    ok &= write_file(root.filePath(QStringLiteral("app_icon.icns")), icns_bytes());
    ok &= write_file(root.filePath(QStringLiteral("assets/hero_dashboard_full.png")),
                     png_bytes(draw_hero()));
    return ok ? 0 : 1;
}
