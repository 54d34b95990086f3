#pragma once

#include <QImage>
#include <QWidget>

// A picture behind a window's other controls, drawn from its top-left corner; what it does not cover is
// black. The picture is kept in 24-bit form: a full-screen background then takes three quarters of the
// memory of a pixmap, which Qt would keep at 32 bits a pixel (8 MiB at 1920 x 1080).
class TBackgroundPicture : public QWidget {
public:
    explicit TBackgroundPicture(QWidget* parent = nullptr);

    // The picture, converted to 24 bits a pixel when it has another format (its transparency is lost).
    void SetPicture(QImage picture);
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};
