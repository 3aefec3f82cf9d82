#pragma once
// The program's icon, drawn rather than shipped as a file: a sound wave rising out of a dark basin.
// The package's icon files are made from the same drawing at build time.

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace dw {

// Paints the icon into the square (0, 0, size, size) of the painter's device.
void paintProgramIcon(QPainter& painter, int size);
QPixmap programPixmap(int size);
QIcon programIcon();

} // namespace dw
