// kalvex-container: a small container of Kalvex objects, for the embedded mode.
//
//   kalvex-container [FILE]    opens FILE, a container file (compound file of objects)
//
// The objects run in the kalvex program beside this one, one process per object.
#include "viewer/container/ContainerWindow.h"

#include <QApplication>
#include <QDir>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kalvex Container");
    std::setlocale(LC_NUMERIC, "C");
    ContainerWindow window(QDir(QCoreApplication::applicationDirPath()).filePath("kalvex"));
    window.show();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        window.OpenFile(arguments[1].toStdString());
    return app.exec();
}
