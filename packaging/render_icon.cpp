// Renders the program's scalable icon at the square sizes of the desktop's icon
// theme, so the package's bitmap icons all come from the one drawing:
//   lemvo_render_icon ICON.svg OUTDIR SIZE... -> OUTDIR/SIZExSIZE/apps/lemvo.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <array>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: lemvo_render_icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    // Painting needs a GUI application; no window is shown.
    std::array<char*, 4> qtArgv{argv[0], const_cast<char*>("-platform"),
                                const_cast<char*>("offscreen"), nullptr};
    int qtArgc = 3;
    const QGuiApplication application(qtArgc, qtArgv.data());

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "lemvo_render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "lemvo_render_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/lemvo.png"), "PNG")) {
            std::fprintf(stderr, "lemvo_render_icon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
