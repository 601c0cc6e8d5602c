#include "app/AppFolders.h"
#include "app/Startup.h"
#include "app/TFVaduvizuFirmWare.h"
#include "platform/Clock.h"
#include "platform/EchoClient.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramLauncher.h"
#include "platform/TerminationSignals.h"
#include "platform/UrlOpener.h"
#include "widgets/GeneralErrorHandler.h"

#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char** argv) {
    using namespace vaduvizu;
    GuardedApplication app(argc, argv);
    QtMessageBoxes boxes;
    app.setMessageBoxes(&boxes);
    CurlHttpClient http;
    QtUrlOpener urls;
    LinuxEchoClient echo;
    SteadyClock clock;
    DetachedProgramLauncher programs(clock);
    try {
        // Caught from the start, so a logout during start-up is not lost: the signal waits
        // for the event loop, then closes the main window like its close box and the settings
        // are written. Ending the application also ends any modal dialog's loop. Settings that
        // cannot be written are reported on standard error and end it with a failure code.
        TerminationSignals terminationSignals;
        // Installed where the user cannot write, the user's data go to ~/.local/share/vaduvizu.
        QCoreApplication::setApplicationName(QStringLiteral("vaduvizu"));
        const FolderLayout folders =
            chooseFolders(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        Startup startup(folders, boxes, http, urls, {echo, clock, programs});
        TFVaduvizuFirmWare& mainWindow = startup.mainWindow();
        QObject::connect(&terminationSignals, &TerminationSignals::received, &mainWindow,
                         [&mainWindow] {
                             const bool saved = mainWindow.closeForTermination();
                             QCoreApplication::exit(saved ? 0 : 1);
                         });

        mainWindow.show();
        return app.exec();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        QTextStream(stderr) << "vaduvizu: " << text << "\n";
        boxes.error(nullptr, text);
        return 1;
    }
}
