// Where the configurator finds the updater and how the updater finds its job.

#include "common/AppState.h"
#include "update/UpdaterProgram.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vaduvizu {
namespace {

// With the application and program folders the same, the updater lies in that folder and gets an
// empty parameter.
TEST(UpdaterStart, InAPortableFolderTheUpdaterFindsTheJobBesideItself) {
    AppState state;
    state.applicationFolder = state.programFolder = "/opt/vaduvizu";
    const UpdaterStart start = updaterStart(state);
    EXPECT_EQ(start.program, QStringLiteral("/opt/vaduvizu/") + UpdaterProgramName);
    EXPECT_EQ(start.parameter, QString()) << "no command line, as ever";
}

TEST(UpdaterStart, WithPerUserDataTheJobFileIsNamedOnTheCommandLine) {
    AppState state;
    state.programFolder = "/usr/lib/vaduvizu";
    // The second data folder holds spaces and both kinds of quotes, so the check shows that the
    // parameter quotes the job path and splitCommand gets it back as a single argument.
    for (const QString& data : {QStringLiteral("/home/ann/.local/share/vaduvizu"),
                                QStringLiteral("/home/Ann Lee/\"quoted\" 'data'")}) {
        state.applicationFolder = data;
        const UpdaterStart start = updaterStart(state);
        EXPECT_EQ(start.program, QStringLiteral("/usr/lib/vaduvizu/") + UpdaterProgramName);
        EXPECT_EQ(QProcess::splitCommand(start.parameter),
                  QStringList{data + "/Ethernet_Update.xml"})
            << start.parameter.toStdString();
    }
}

} // namespace
} // namespace vaduvizu
