/*
 * Makes the idle lamb the application's default window icon through one shared object that is
 * never destroyed.
 */
#include "App/DockIconChoice.h"

#include "App/CloudLambPainter.h"

#include <QApplication>

namespace fernlow::app {

DockIconChoice& DockIconChoice::shared() {
    static DockIconChoice* choice = new DockIconChoice();
    return *choice;
}

void DockIconChoice::refresh() { QApplication::setWindowIcon(CloudLambPainter::icon(CloudLamb::idle)); }

} // namespace fernlow::app
