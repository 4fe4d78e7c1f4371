#pragma once

#include <QImage>

// Reduces an image to at most 256 colours, without dithering, for small screenshot files:
// the most frequent colours are kept exactly, so flat backgrounds keep their true colour, and
// median cut shares the remaining palette entries among all other colours.
QImage to_palette_image(const QImage& source);
