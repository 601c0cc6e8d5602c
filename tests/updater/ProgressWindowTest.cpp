#include "support/TempDir.h"
#include "updater/UpdateWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace vaduvizu::test {
namespace {

using updater::UpdateWindow;

TEST(UpdateWindow, RefusedJobShowsWhyAndCanBeClosed) {
    UpdateWindow window(nullptr, QStringLiteral("element Boot_Port is missing"));
    window.show();
    window.start();
    EXPECT_TRUE(window.findChild<QLabel*>("L_Result")->text().contains("Boot_Port is missing"));
    EXPECT_TRUE(window.findChild<QPushButton*>("Btn_Close")->isEnabled());
    EXPECT_EQ(window.exitCode(), UpdaterBadJob);
}

TEST(UpdateWindow, ReportsTheOutcomeAndEnablesCloseAtTheEnd) {
    // Nothing listens on ports 1 and 2 of this loopback address: the device is not reachable.
    TempDir dir;
    UpdateJobPlan plan;
    plan.deviceAddress = *Ipv4Address::fromText(u"127.0.0.254");
    plan.applicationPort = 3;
    JobOperation op;
    op.number = 1;
    op.fileName = dir.write("bank1.bin", QByteArray(2048, 'a'));
    op.size = 2048;
    op.region = protocol::regionAt(protocol::ConfigurationBank, 0x7000);
    op.deviceAddress = plan.deviceAddress;
    op.bootPort = 1;
    op.bootPortSecondary = 2;
    plan.operations.push_back(op);

    UpdateWindow window(&plan, QString());
    window.show();
    auto* close = window.findChild<QPushButton*>("Btn_Close");
    window.start();
    EXPECT_FALSE(close->isEnabled());
    // Closing is refused while the update runs.
    window.reject();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return close->isEnabled(); }, 60000));
    EXPECT_EQ(window.exitCode(), UpdaterUnreachable);
    EXPECT_TRUE(window.findChild<QLabel*>("L_Result")->text().contains("device not reachable"));
    EXPECT_TRUE(window.findChild<QLabel*>("Result_1")->text().contains("contact boot loader"));
    EXPECT_EQ(window.findChild<QProgressBar*>("Progress_1")->maximum(), 2048);
}

} // namespace
} // namespace vaduvizu::test
