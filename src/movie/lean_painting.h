#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

// Painting pictures and paths that are kept, without what Qt keeps alongside them.
//
// Painting a QImage attaches a paint engine to it, with the engine's scratch buffers, and the image keeps
// that engine until it is destroyed. A picture that is painted once and then kept (a sprite, a still
// frame, a window's background) would carry the engine for good: about 30 KiB for a small picture and
// the buffers of the largest path it was painted with.
namespace LeanPainting {

// A new picture of the given size (in pixels) and format, filled with fill and then painted by paint,
// without the paint engine. An empty size gives a null picture.
QImage PaintPicture(const QSize& size, QImage::Format format, const QColor& fill,
                    const std::function<void(QPainter&)>& paint, qreal devicePixelRatio = 1);

// Fills path as QPainter::fillPath does, through a short-lived copy: painting a path leaves a converted
// copy of its points cached in the path's shared data for the path's whole life, which doubles the
// memory of paths that are kept and painted only now and then.
void FillPath(QPainter& painter, const QPainterPath& path, const QBrush& brush);

// The same path, its points kept at their exact number: building a path grows its store in steps that
// leave up to half of it unused. For paths that are kept.
inline QPainterPath ExactPath(const QPainterPath& path) {
    QPainterPath exact;
    exact.reserve(path.elementCount());
    exact.addPath(path);
    exact.setFillRule(path.fillRule());
    return exact;
}

} // namespace LeanPainting
