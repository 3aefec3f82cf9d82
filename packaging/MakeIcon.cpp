// Writes the program's icon as a file for the desktop's icon theme, from the same drawing the window
// uses: an SVG when OUT ends in .svg, otherwise a PNG of SIZE pixels.
//   dw_make_icon OUT [SIZE]
#include "shell/ProgramIcon.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dw_make_icon OUT.svg | dw_make_icon OUT.png SIZE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (out.endsWith(QLatin1String(".svg"))) {
        // The drawing's own 64-unit square; the theme scales it.
        constexpr int units = 64;
        QSvgGenerator svg;
        svg.setFileName(out);
        svg.setSize(QSize(units, units));
        svg.setViewBox(QRect(0, 0, units, units));
        svg.setTitle(QStringLiteral("Dredgewell"));
        QPainter painter(&svg);
        dw::paintProgramIcon(painter, units);
        return painter.end() ? 0 : 1;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 0;
    if (size < 1) {
        std::fprintf(stderr, "dw_make_icon: a PNG needs its size in pixels\n");
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        dw::paintProgramIcon(painter, size);
    }
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "dw_make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
