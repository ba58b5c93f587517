/*
 * Registers the in-process drive before DriveCli runs; the command's result becomes the exit
 * status.
 */
#include "InProcessSim.h"
#include "cli/DriveCli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    registerInProcessDrive();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return DriveCli(out, err).run(app.arguments().mid(1));
}
