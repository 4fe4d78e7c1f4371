/*
 * Turns an image into an 8-bit indexed one by counting its distinct colours, choosing a palette
 * and then mapping each pixel to a palette index. With more than 256 distinct colours, the most
 * frequent go into the palette unchanged and the rest pass through median_cut, which splits them
 * into boxes and gives the mean of each. Boxes are index ranges into one shared colour array, so
 * sorting and splitting need no copies of the colours. The final pass keeps a colour-to-index
 * hash, so the search by distance runs once per distinct colour, not once per pixel.
 */
#include "palette_image.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

constexpr int kPaletteSize = 256;
constexpr int kExactColours = 96; // the most frequent colours, kept as they are

struct Colour {
    QRgb rgb;
    qint64 count;
};

int channel(QRgb rgb, int c) {
    return c == 0 ? qRed(rgb) : (c == 1 ? qGreen(rgb) : qBlue(rgb));
}

// A box of colours for median cut: a range of the shared colour array.
struct Box {
    // Half-open range: `end` is one past the last colour. The boxes of a list cover the array
    // without gaps or overlaps.
    std::size_t begin;
    std::size_t end;
    // This and the two fields below hold defaults until measure() has run on the box.
    int widest_channel = 0;
    int widest_range = 0;
    qint64 population = 0;
};

void measure(Box& box, const std::vector<Colour>& colours) {
    std::array<int, 3> low{255, 255, 255};
    std::array<int, 3> high{0, 0, 0};
    box.population = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel(colours[i].rgb, c));
            high[c] = std::max(high[c], channel(colours[i].rgb, c));
        }
        box.population += colours[i].count;
    }
    // Starting below zero lets even a single colour, with range 0, set the channel; ties go to
    // red, then green.
    box.widest_range = -1;
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.widest_range) {
            box.widest_range = high[c] - low[c];
            box.widest_channel = c;
        }
    }
}

// Weights each colour by its pixel count and rounds to nearest: 10 seen three times and 20 seen
// once give 12.5, stored as 13. The box must not be empty, as the weight is the divisor.
QRgb mean_colour(const Box& box, const std::vector<Colour>& colours) {
    std::array<double, 3> sum{0, 0, 0};
    double weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            sum[c] += double(channel(colours[i].rgb, c)) * double(colours[i].count);
        }
        weight += double(colours[i].count);
    }
    return qRgb(int(sum[0] / weight + 0.5), int(sum[1] / weight + 0.5), int(sum[2] / weight + 0.5));
}

// Splits the colours into at most `boxes` boxes and returns their mean colours.
QList<QRgb> median_cut(std::vector<Colour>& colours, int boxes) {
    std::vector<Box> list{Box{0, colours.size()}};
    measure(list.front(), colours);
    while (int(list.size()) < boxes) {
        // The box that most deserves a split: wide and well populated.
        auto pick = std::max_element(list.begin(), list.end(), [](const Box& a, const Box& b) {
            // A range of 10 over 1000 pixels (10000) is split before a range of 200 over 40 pixels
            // (8000).
            return double(a.widest_range) * double(a.population) <
                   double(b.widest_range) * double(b.population);
        });
        // The best box having no range means that no box has any, so fewer boxes than asked for
        // may come back.
        if (pick->widest_range <= 0 || pick->end - pick->begin < 2) {
            break;
        }
        Box box = *pick;
        const int c = box.widest_channel;
        // Only this box's range is reordered, so the ranges of all other boxes stay valid.
        std::sort(colours.begin() + std::ptrdiff_t(box.begin),
                  colours.begin() + std::ptrdiff_t(box.end), [c](const Colour& a, const Colour& b) {
                      return channel(a.rgb, c) < channel(b.rgb, c);
                  });
        // Split at the weighted median, leaving at least one colour on each side.
        qint64 seen = 0;
        std::size_t split = box.begin + 1;
        // Counts 5, 1, 1, 1 split after the first colour, since 5 * 2 >= 8. Counts 1, 1, 1, 5
        // never reach half before the loop ends, which leaves the last colour alone on the right.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            seen += colours[i].count;
            split = i + 1;
            if (seen * 2 >= box.population) {
                break;
            }
        }
        Box left{box.begin, split};
        Box right{split, box.end};
        measure(left, colours);
        measure(right, colours);
        *pick = left;
        // Appending may move the list and invalidate `pick`, so the left half has to be stored
        // first.
        list.push_back(right);
    }
    QList<QRgb> means;
    for (const Box& box : list) {
        means.push_back(mean_colour(box, colours));
    }
    return means;
}

// Distance as the eye weighs it, roughly: green counts most, blue least.
int distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // At most 9 * 255 * 255 = 585225, well within int.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

QImage to_palette_image(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is forced to opaque so that keys equal the values qRgb() builds for the
            // means.
            ++counts[line[x] | 0xff000000u];
        }
    }
    std::vector<Colour> colours;
    colours.reserve(std::size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        colours.push_back({it.key(), it.value()});
    }
    std::sort(colours.begin(), colours.end(),
              [](const Colour& a, const Colour& b) { return a.count > b.count; });

    QList<QRgb> palette;
    if (colours.size() <= std::size_t(kPaletteSize)) {
        for (const Colour& colour : colours) {
            palette.push_back(colour.rgb);
        }
    } else {
        // More than 256 colours exist here, so the first 96 are present and at least 161 remain
        // for the other 160 entries.
        for (int i = 0; i < kExactColours; ++i) {
            palette.push_back(colours[std::size_t(i)].rgb);
        }
        std::vector<Colour> rest(colours.begin() + kExactColours, colours.end());
        palette += median_cut(rest, kPaletteSize - kExactColours);
    }

    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    QHash<QRgb, uchar> nearest;
    for (int i = 0; i < palette.size(); ++i) {
        // A mean may equal an earlier entry; the later index then wins, with the same colour
        // shown.
        nearest.insert(palette[i], uchar(i)); // exact colours map to themselves
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] | 0xff000000u;
            auto found = nearest.constFind(rgb);
            if (found == nearest.cend()) {
                int best = 0;
                int best_distance = std::numeric_limits<int>::max();
                for (int i = 0; i < palette.size(); ++i) {
                    const int d = distance(rgb, palette[i]);
                    // Strictly less, so the lowest index wins a tie.
                    if (d < best_distance) {
                        best_distance = d;
                        best = i;
                    }
                }
                // insert() returns an iterator to the new entry, replacing the end iterator before
                // it is read below.
                found = nearest.insert(rgb, uchar(best));
            }
            target[x] = *found;
        }
    }
    return out;
}
