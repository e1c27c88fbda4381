/*
 * Starts the application with a library window given an empty string.
 */
#include "LibraryWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KestrinLab::LibraryWindow window {QString()};
    window.show();
    return app.exec();
}
