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

constexpr int kHeroWidth = 1320; // near the picture frame at the window's first size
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

// One runner in mid-stride, feet at `ground`; `phase` flips the stride.
void draw_runner(QPainter& p, QPointF ground, double scale, const QColor& skin, const QColor& shirt,
                 bool phase) {
    p.save();
    p.translate(ground);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawEllipse(QRectF(-34, -6, 68, 12));

    const double s = phase ? 1.0 : -1.0;
    const auto limb = [&p](const QColor& color, double width, std::initializer_list<QPointF> pts) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& pt : pts) {
            if (first) {
                path.moveTo(pt);
                first = false;
            } else {
                path.lineTo(pt);
            }
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    };
    const QPointF hip(0, -58);
    const QPointF shoulder(8, -100);
    // Back leg and arm first, in a darker tone.
    const QColor back_skin = skin.darker(118);
    limb(back_skin, 13, {hip, QPointF(-16 * s - 4, -30), QPointF(-30 * s - 6, -8)});
    limb(back_skin, 10, {shoulder, QPointF(-14 * s, -80), QPointF(-4 * s - 6, -66)});
    // Shorts and shirt.
    limb(kNavyText, 20, {hip, QPointF(2, -70)});
    limb(shirt, 22, {QPointF(2, -70), shoulder});
    // Front leg and arm.
    limb(skin, 13, {hip, QPointF(18 * s + 4, -34), QPointF(12 * s + 10, -2)});
    limb(skin, 10, {shoulder, QPointF(22 * s + 6, -86), QPointF(30 * s + 10, -100)});
    // Head.
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    p.drawEllipse(QPointF(14, -118), 12, 12);
    p.restore();
}

// Point on the quadratic curve from a over c to b.
QPointF quad_point(QPointF a, QPointF c, QPointF b, double t) {
    const double u = 1 - t;
    return u * u * a + 2 * u * t * c + t * t * b;
}

void draw_bunting(QPainter& p, QPointF a, QPointF c, QPointF b, int flags) {
    const std::array<QColor, 5> colours{kSky, kEmerald, kAmber, kPaper, kYellow};
    p.setPen(QPen(with_alpha(kPaper, 0.85), 2.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath line;
    line.moveTo(a);
    line.quadTo(c, b);
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < flags; ++i) {
        const double t0 = (i + 0.15) / flags;
        const double t1 = (i + 0.85) / flags;
        const QPointF left = quad_point(a, c, b, t0);
        const QPointF right = quad_point(a, c, b, t1);
        const QPointF tip = (left + right) / 2 + QPointF(0, 34);
        p.setBrush(colours[static_cast<std::size_t>(i) % colours.size()]);
        p.drawPolygon(QPolygonF{left, right, tip});
    }
}

void draw_tree(QPainter& p, QPointF base, double r, const QColor& crown) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x78, 0x4a, 0x2a));
    p.drawRect(QRectF(base.x() - r * 0.12, base.y() - r * 1.1, r * 0.24, r * 1.1));
    p.setBrush(crown);
    p.drawEllipse(QPointF(base.x(), base.y() - r * 1.55), r, r * 1.05);
    p.setBrush(with_alpha(QColor(Qt::white), 0.10));
    p.drawEllipse(QPointF(base.x() - r * 0.3, base.y() - r * 1.8), r * 0.45, r * 0.4);
}

void draw_cloud(QPainter& p, QPointF at, double scale) {
    p.setPen(Qt::NoPen);
    p.setBrush(with_alpha(QColor(Qt::white), 0.88));
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(at.x(), at.y()), 60 * scale, 30 * scale);
    cloud.addEllipse(QPointF(at.x() + 46 * scale, at.y() - 18 * scale), 44 * scale, 34 * scale);
    cloud.addEllipse(QPointF(at.x() - 44 * scale, at.y() - 6 * scale), 36 * scale, 24 * scale);
    cloud.addEllipse(QPointF(at.x() + 90 * scale, at.y() + 2 * scale), 40 * scale, 24 * scale);
    p.drawPath(cloud.simplified());
}

QImage draw_hero() {
    QImage image(kHeroWidth, kHeroHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = kHeroWidth;
    const double h = kHeroHeight;
    const double horizon = 470;

    // Sky, sun and clouds.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, kSkyLight);
    sky.setColorAt(0.65, QColor(0xba, 0xe6, 0xfd));
    sky.setColorAt(1, QColor(0xe0, 0xf2, 0xfe));
    p.fillRect(QRectF(0, 0, w, horizon + 2), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(with_alpha(kYellow, 0.18));
    p.drawEllipse(QPointF(1135, 150), 150, 150);
    p.setBrush(with_alpha(kYellow, 0.30));
    p.drawEllipse(QPointF(1135, 150), 104, 104);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(1135, 150), 66, 66);
    draw_cloud(p, QPointF(760, 130), 1.0);
    draw_cloud(p, QPointF(980, 300), 0.7);
    draw_cloud(p, QPointF(260, 220), 0.9);

    // Flags strung across the ground.
    draw_bunting(p, QPointF(-20, 28), QPointF(640, 150), QPointF(1340, 40), 26);

    // Hills and trees on the horizon.
    QPainterPath hills;
    hills.moveTo(0, horizon);
    hills.cubicTo(180, 380, 420, 420, 620, 400);
    hills.cubicTo(820, 380, 1000, 430, 1320, 392);
    hills.lineTo(w, horizon + 2);
    hills.closeSubpath();
    p.setBrush(QColor(0x6e, 0xd3, 0xa8));
    p.drawPath(hills);
    const std::array<QColor, 3> crowns{kEmeraldDark, kEmeraldDeep, kEmerald};
    for (int i = 0; i < 14; ++i) {
        const double x = 40 + i * 96 + ((i * 37) % 30);
        const double r = 20 + (i * 13) % 14;
        draw_tree(p, QPointF(x, horizon + 4), r, crowns[static_cast<std::size_t>(i) % 3]);
    }

    // The school with its flag.
    p.setBrush(kPaper);
    p.drawRect(QRectF(120, 340, 380, 132));
    p.setBrush(kSlate);
    p.drawRect(QRectF(110, 326, 400, 18));
    p.setBrush(QColor(0x7d, 0xd3, 0xfc));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 7; ++col) {
            p.drawRoundedRect(QRectF(140 + col * 50, 360 + row * 50, 30, 30), 4, 4);
        }
    }
    p.setBrush(kNavyText);
    p.drawRoundedRect(QRectF(294, 420, 32, 52), 4, 4);
    p.setBrush(QColor(0x94, 0xa3, 0xb8));
    p.drawRect(QRectF(476, 226, 5, 100));
    p.setBrush(kSky);
    QPainterPath flag;
    flag.moveTo(481, 228);
    flag.cubicTo(520, 218, 530, 246, 568, 236);
    flag.lineTo(568, 270);
    flag.cubicTo(530, 280, 520, 252, 481, 262);
    flag.closeSubpath();
    p.drawPath(flag);

    // The grandstand with its crowd.
    p.setBrush(kNavy);
    p.drawRect(QRectF(930, 300, 400, 14));
    for (int post = 0; post < 4; ++post) {
        p.drawRect(QRectF(950 + post * 120, 310, 8, 80));
    }
    const std::array<QColor, 6> crowd{kSky,   kAmber,  kEmerald,
                                      kPaper, kYellow, QColor(0xf4, 0x72, 0xb6)};
    for (int tier = 0; tier < 4; ++tier) {
        const double top = 380 + tier * 24;
        p.setBrush(tier % 2 == 0 ? kSlate : kNavyText);
        p.drawRect(QRectF(930, top, 400, 24));
        for (int seat = 0; seat < 19; ++seat) {
            const double x = 944 + seat * 21 + (tier % 2) * 10;
            p.setBrush(crowd[static_cast<std::size_t>(seat * 7 + tier * 3) % crowd.size()]);
            p.drawEllipse(QPointF(x, top - 1), 7, 7);
            p.drawRoundedRect(QRectF(x - 7, top + 4, 14, 12), 4, 4);
        }
    }

    // The field: grass with mown stripes that run towards the horizon.
    QLinearGradient grass(0, horizon, 0, h);
    grass.setColorAt(0, QColor(0x34, 0xd3, 0x99));
    grass.setColorAt(1, kEmeraldDark);
    p.fillRect(QRectF(0, horizon, w, h - horizon), grass);
    p.setBrush(with_alpha(QColor(Qt::white), 0.07));
    const QPointF vanish(660, 250);
    for (int i = -8; i < 10; i += 2) {
        const double x0 = 660 + i * 190;
        const double x1 = 660 + (i + 1) * 190;
        const auto at = [&](double x, double y) {
            const double t = (y - vanish.y()) / (h - vanish.y());
            return QPointF(vanish.x() + (x - vanish.x()) * t, y);
        };
        p.drawPolygon(QPolygonF{at(x0, horizon), at(x1, horizon), QPointF(x1, h), QPointF(x0, h)});
    }

    // The running track: a blue oval with white lane lines.
    const QPointF track_centre(660, 770);
    const double outer_rx = 920;
    const double outer_ry = 236;
    const double inner_rx = 830;
    const double inner_ry = 152;
    QPainterPath track;
    track.addEllipse(track_centre, outer_rx, outer_ry);
    QPainterPath infield;
    infield.addEllipse(track_centre, inner_rx, inner_ry);
    p.setBrush(kSky);
    p.drawPath(track.subtracted(infield));
    p.setBrush(Qt::NoBrush);
    for (int lane = 0; lane <= 5; ++lane) {
        const double t = lane / 5.0;
        p.setPen(QPen(with_alpha(QColor(Qt::white), lane == 0 || lane == 5 ? 0.95 : 0.7),
                      lane == 0 || lane == 5 ? 3 : 2));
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

    // Finish line across the far straight, with posts and a banner.
    const double finish_x = 1130;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        const double y0 = far_edge(finish_x, 1 - i / 10.0);
        const double y1 = far_edge(finish_x, 1 - (i + 1) / 10.0);
        p.setBrush(i % 2 == 0 ? QColor(Qt::white) : kNavyText);
        p.drawRect(QRectF(finish_x, y0, 8, y1 - y0 + 0.5));
        p.setBrush(i % 2 == 0 ? kNavyText : QColor(Qt::white));
        p.drawRect(QRectF(finish_x + 8, y0, 8, y1 - y0 + 0.5));
    }
    // Two posts, one behind the other, each with a pennant.
    for (const double t : {1.0, 0.0}) {
        const QPointF foot(finish_x + 8, far_edge(finish_x, t) + (t > 0.5 ? -4 : 6));
        const double height = t > 0.5 ? 110 : 126;
        p.setBrush(QColor(0xe2, 0xe8, 0xf0));
        p.drawRoundedRect(QRectF(foot.x() - 3, foot.y() - height, 6, height), 3, 3);
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{foot - QPointF(-3, height), foot - QPointF(-40, height - 12),
                                foot - QPointF(-3, height - 24)});
    }

    // High jump: two stands, the bar and the mat.
    const QRectF mat(520, 680, 180, 40);
    p.setBrush(kSlate);
    p.drawRoundedRect(mat, 8, 8);
    p.setBrush(QColor(0x33, 0x41, 0x55));
    p.drawRoundedRect(QRectF(mat.x(), mat.y() - 10, mat.width(), 22), 8, 8);
    p.setBrush(QColor(0xe2, 0xe8, 0xf0));
    p.drawRect(QRectF(mat.x() + 10, mat.y() - 80, 6, 86));
    p.drawRect(QRectF(mat.right() - 16, mat.y() - 80, 6, 86));
    const double bar_width = (mat.width() - 26) / 6.0;
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 == 0 ? kAmber : QColor(Qt::white));
        p.drawRect(QRectF(mat.x() + 13 + i * bar_width, mat.y() - 66, bar_width, 6));
    }

    // Long jump: the sand pit and its board.
    p.setBrush(QColor(0xfd, 0xe6, 0x8a));
    p.drawRoundedRect(QRectF(800, 684, 220, 38), 16, 16);
    p.setBrush(QColor(Qt::white));
    p.drawRect(QRectF(768, 696, 12, 16));

    // A thrown ball on its way, seen as a dotted arc over the infield.
    const QPointF throw_from(110, 716);
    const QPointF throw_over(280, 440);
    const QPointF throw_to(480, 716);
    QPen dashes(with_alpha(QColor(Qt::white), 0.9), 4, Qt::CustomDashLine, Qt::RoundCap);
    dashes.setDashPattern({0.5, 3.5});
    p.setPen(dashes);
    p.setBrush(Qt::NoBrush);
    const double shown = 0.64;
    QPainterPath arc_shown;
    arc_shown.moveTo(throw_from);
    for (int i = 1; i <= 60; ++i) {
        arc_shown.lineTo(quad_point(throw_from, throw_over, throw_to, shown * i / 60.0));
    }
    p.drawPath(arc_shown);
    p.setPen(QPen(QColor(Qt::white), 3));
    p.setBrush(kAmber);
    p.drawEllipse(quad_point(throw_from, throw_over, throw_to, shown), 13, 13);

    // Runners on the far straight, each in its lane, heading for the finish.
    struct Runner {
        double x;
        int lane; // 0 is the inside lane
        QColor skin;
        QColor shirt;
        bool phase;
    };
    const std::array<Runner, 5> runners{{
        {1050, 1, QColor(0xe0, 0xac, 0x69), kYellow, true},
        {960, 3, QColor(0xc6, 0x86, 0x42), kSkyDark, false},
        {880, 0, QColor(0xff, 0xdb, 0xac), kEmerald, true},
        {800, 2, QColor(0x8d, 0x55, 0x24), kPaper, false},
        {700, 4, QColor(0xf1, 0xc2, 0x7d), kAmber, true},
    }};
    // Far lanes first, so nearer runners stand in front.
    for (int lane = 4; lane >= 0; --lane) {
        for (const Runner& runner : runners) {
            if (runner.lane != lane) {
                continue;
            }
            const double feet = far_edge(runner.x, (runner.lane + 0.5) / 5.0);
            draw_runner(p, QPointF(runner.x, feet), 1.15 - 0.03 * runner.lane, runner.skin,
                        runner.shirt, runner.phase);
        }
    }

    // Cones along the inside of the track.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const double angle = qDegreesToRadians(200.0 + i * 28.0);
        const QPointF at(track_centre.x() + (inner_rx - 20) * qCos(angle),
                         track_centre.y() + (inner_ry - 10) * qSin(angle));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{at + QPointF(-9, 0), at + QPointF(9, 0), at + QPointF(0, -22)});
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
