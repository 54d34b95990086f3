#pragma once

#include <QPixmap>
#include <QSize>

class QToolButton;
class QWidget;

// The program's own small pictures, drawn in code.
namespace Artwork {
QPixmap Tick(int size = 40);    // green tick
QPixmap Cross(int size = 40);   // red cross
QPixmap NoEntry(int size = 40); // red no-entry sign
QPixmap Child(bool girl, const QSize& size);

// A picture button of the program: 41 x 41 (unless given), flat, hand cursor, a short hint.
QToolButton* MakePictureButton(QWidget* parent, const char* name, const QPixmap& picture, const QString& hint,
                               const QSize& size = QSize(41, 41));
} // namespace Artwork
