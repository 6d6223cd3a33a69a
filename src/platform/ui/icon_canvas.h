#pragma once

#include <QPixmap>

#include <functional>

class QPainter;
class QRectF;

namespace folvarin {

// The device pixel ratio icons are drawn at: the application's, or 1 without one.
qreal iconDevicePixelRatio();

// A transparent square pixmap of `size` logical pixels at `dpr`, antialiased, which `draw` paints on
// a 24-unit grid (the line icons' own coordinates).
QPixmap paintIcon(int size, qreal dpr, const std::function<void(QPainter &)> &draw);

// Glyphs more than one icon set draws, with the painter's pen, on that grid.
void drawCheckCircleGlyph(QPainter &p);
void drawWarningGlyph(QPainter &p);
// A sheet in `page` with its top right corner folded by `fold`.
void drawFoldedPageGlyph(QPainter &p, const QRectF &page, qreal fold);

} // namespace folvarin
