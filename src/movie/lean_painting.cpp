#include "movie/lean_painting.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace LeanPainting {

QImage PaintPicture(const QSize& size, QImage::Format format, const QColor& fill,
                    const std::function<void(QPainter&)>& paint, qreal devicePixelRatio) {
    if (size.isEmpty())
        return QImage();
    // The pixels live in a buffer of their own: painted through one image, which takes its engine with
    // it when it goes, and handed out in another that frees the buffer.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    std::unique_ptr<uchar, decltype(&std::free)> bits(
        static_cast<uchar*>(std::malloc(static_cast<std::size_t>(bytesPerLine * size.height()))), &std::free);
    if (!bits)
        throw std::bad_alloc();
    {
        QImage scratch(bits.get(), size.width(), size.height(), bytesPerLine, format);
        scratch.setDevicePixelRatio(devicePixelRatio);
        scratch.fill(fill);
        QPainter painter(&scratch);
        paint(painter);
    }
    uchar* data = bits.release();
    QImage painted(
        data, size.width(), size.height(), bytesPerLine, format, [](void* p) { std::free(p); }, data);
    painted.setDevicePixelRatio(devicePixelRatio);
    return painted;
}

void FillPath(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    painter.fillPath(ExactPath(path), brush);
}

} // namespace LeanPainting
