/*
 * Starts the desktop program: dialogs and the in-process drive are installed before TarvoApp
 * starts, and a false start() ends the process with status 0.
 */
#include "InProcessSim.h"
#include "shell/TarvoApp.h"
#include "ui/DialogSeams.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(TarvoApp::kTitle);
    installWidgetDialogs();
    registerInProcessDrive();

    TarvoApp tarvo;
    if (!tarvo.start())
        return 0;
    return QApplication::exec();
}
