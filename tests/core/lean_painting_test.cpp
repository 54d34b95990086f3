#include "movie/lean_painting.h"

#include <gtest/gtest.h>

namespace {

QPainterPath Blob(Qt::FillRule rule) {
    QPainterPath path;
    path.setFillRule(rule);
    path.moveTo(4, 4);
    path.cubicTo(40, 0, 60, 50, 30, 56);
    path.lineTo(2, 30);
    path.closeSubpath();
    path.addEllipse(QRectF(16, 16, 20, 20)); // a hole under the odd-even rule only
    return path;
}

} // namespace

TEST(LeanPainting, PaintPictureGivesThePaintedPixelsAndOutlivesItsPainting) {
    QImage copy;
    {
        const QImage picture =
            LeanPainting::PaintPicture(QSize(20, 10), QImage::Format_ARGB32_Premultiplied, Qt::transparent,
                                       [](QPainter& p) { p.fillRect(QRect(0, 0, 10, 10), Qt::red); });
        ASSERT_EQ(picture.size(), QSize(20, 10));
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture.pixel(2, 2), qRgb(255, 0, 0));
        EXPECT_EQ(picture.pixel(15, 2), 0u);
        copy = picture;
    }
    // The copy holds the pixels after the first picture is gone, and writing to it leaves nothing shared.
    EXPECT_EQ(copy.pixel(2, 2), qRgb(255, 0, 0));
    QImage written = copy;
    written.setPixel(2, 2, qRgb(0, 0, 255));
    EXPECT_EQ(copy.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(written.pixel(2, 2), qRgb(0, 0, 255));
}

TEST(LeanPainting, PaintPictureKeepsTheDevicePixelRatioAndOddRowWidths) {
    // Two pixels a point; 7 pixels of 24 bits make rows that need padding.
    const QImage picture = LeanPainting::PaintPicture(
        QSize(7, 4), QImage::Format_RGB888, Qt::white,
        [](QPainter& p) { p.fillRect(QRectF(0, 0, 1, 1), Qt::black); }, 2.0);
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(picture.bytesPerLine(), 24);
    EXPECT_EQ(picture.pixel(1, 1), qRgb(0, 0, 0)); // one point is two by two pixels
    EXPECT_EQ(picture.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(6, 3), qRgb(255, 255, 255));
}

TEST(LeanPainting, PaintPictureOfAnEmptySizeIsNullAndPaintsNothing) {
    bool painted = false;
    const auto paint = [&](QPainter&) { painted = true; };
    EXPECT_TRUE(LeanPainting::PaintPicture(QSize(0, 5), QImage::Format_RGB32, Qt::black, paint).isNull());
    EXPECT_TRUE(LeanPainting::PaintPicture(QSize(-1, -1), QImage::Format_RGB32, Qt::black, paint).isNull());
    EXPECT_FALSE(painted);
}

TEST(LeanPainting, ExactPathsAndFillPathMatchTheOriginalUnderBothRules) {
    for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
        const QPainterPath path = Blob(rule);
        EXPECT_EQ(LeanPainting::ExactPath(path), path);
        EXPECT_EQ(LeanPainting::ExactPath(path).fillRule(), rule);

        auto paint = [&](bool lean) {
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(QTransform().rotate(10).scale(0.9, 1.1));
            if (lean)
                LeanPainting::FillPath(p, path, QColor(10, 120, 200));
            else
                p.fillPath(path, QColor(10, 120, 200));
            return image;
        };
        const QImage lean = paint(true);
        EXPECT_EQ(lean, paint(false));
        // The odd-even rule leaves the hole; winding fills it.
        EXPECT_EQ(qAlpha(lean.pixel(25, 28)) == 0, rule == Qt::OddEvenFill);
    }
    EXPECT_EQ(LeanPainting::ExactPath(QPainterPath()), QPainterPath());
}
