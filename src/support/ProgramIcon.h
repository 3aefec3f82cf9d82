#pragma once
// The program's icon, drawn rather than shipped as a file: a sound wave rising out of a dark basin.

#include <QIcon>
#include <QPixmap>

namespace dw {

QPixmap programPixmap(int size);
QIcon programIcon();

} // namespace dw
