// Grabs the main windows to PNG files, in Chinese or English, against the in-process
// simulated drive: screenshots <out-folder> <zh|en>. Run offscreen; used for the README.
#include "InProcessSim.h"
#include "SimDrive.h"
#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "paramdb/ParaDb.h"
#include "shell/AppGlobals.h"
#include "shell/CCommDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvoSeriesView.h"
#include "shell/CommandIds.h"
#include "shell/EnvSettings.h"
#include "shell/Messages.h"
#include "shell/TarvoApp.h"
#include "ui/FunctionWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshots <out-folder> <zh|en>\n");
        return 2;
    }
    const QString out = argv[1];
    const bool english = QString(argv[2]) == "en";
    QDir().mkpath(out);
    // Messages go to stderr and are answered with Ok, so no box can hold up an unattended run.
    setMessageHandler([](const Message& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return MsgResult::Ok;
    });
    TarvoApp::applyInterfaceFont();
    QTranslator translator;
    // The texts in the sources are Chinese, so only English needs a translator. It is installed
    // before the main window exists, so the window's texts are translated as they are set.
    if (english && translator.load(QApplication::applicationDirPath() + "/../bin/EnglishRS.qm"))
        QApplication::installTranslator(&translator);

    registerInProcessDrive();
    // Set before the settings are written, so they land in a temporary folder.
    setProgramFolder(QDir::tempPath() + "/vantro-shots");
    EnvSettings::write("SerialPorts", "COM1", "sim");
    EnvSettings::write(EnvSettings::kDriveNo, "1");
    ParaDb::instance().Connect(QApplication::applicationDirPath() + "/../bin/TarvoDB.mdb",
                               EnvSettings::read(EnvSettings::kDatabasePassword));

    CMainFrame frame;
    frame.resize(1100, 650);
    frame.show();
    const QString suffix = english ? "-en.png" : "-zh.png";
    auto save = [&](QWidget* w, const QString& name) { w->grab().save(out + '/' + name + suffix); };
    // Leaves the event loop time to show the window first. The lambdas capture main's locals by
    // reference, which stay alive because exec() runs inside main.
    QTimer::singleShot(800, [&] {
        auto* comm = qobject_cast<CCommDlg*>(frame.view()->openWindow(Cmd::Connect));
        // Taken before connecting, to show the window in its initial state.
        save(comm, "connection");
        comm->onConnect();
        comm->onConnected();
        // Lets the windows repaint after connecting. This lambda outlives the one around it, so it
        // must not use comm, a local of that one.
        QTimer::singleShot(200, [&] {
            // Saved before the information window opens.
            save(&frame, "mainwindow");
            save(frame.view()->openWindow(Cmd::About), "information");
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
