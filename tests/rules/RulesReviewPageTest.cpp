/*
 * Tests the Review tab of the rules editor dialog. Each test copies a fixture project's two files
 * into a temporary project folder, opens the dialog on it and finds its widgets by object name.
 * The tests check the runs drawn on the data area picture, the air-time lines, the summary and the
 * findings list. A click on a run or on a finding brings up the table page and row it belongs to,
 * and text typed into a grid changes the figures.
 */
#include "rules/RulesReviewPage.h"
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "rules/RulesFile.h"
#include "rules/TFLoRa_Set_Access.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WindowSeams.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vaduvizu;
using namespace vaduvizu::test;

namespace {

// One folder per case, each holding the ParGen.xml and LoRaWAN_SetAccess.xml that `openOn` copies.
const QString Fixtures = QStringLiteral(VADUVIZU_TEST_DATA "/review/");

// The rules editor on a copy of a review fixture, showing its review page.
class RulesReviewPageTest : public testing::Test, protected WindowSeams {
protected:
    // The active project is the temporary folder that `openOn` fills, so the dialog opens on those
    // files.
    RulesReviewPageTest() {
        state.activeProjectName = QStringLiteral("Plant");
        state.activeProjectFolder = project.path();
    }

    // Must be called before any control lookup, since `control` dereferences `dialog`. The files
    // are written before the dialog is built, because building it is when it reads the project.
    void openOn(const QString& fixture) {
        for (const char* file : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            project.write(file, TempDir::read(Fixtures + fixture + "/" + file));
        dialog = std::make_unique<TFLoRa_Set_Access>(context);
        dialog->show();
        pages()->setCurrentWidget(page());
    }
    // Finds a child of the dialog by object name, as the widget type given.
    template <typename Widget = QWidget> Widget* control(const char* name) {
        return namedControl<Widget>(*dialog, name);
    }
    QTabWidget* pages() { return control<QTabWidget>("PC_LoRa"); }
    RulesReviewPage* page() { return control<RulesReviewPage>("TS_LoRa_Review"); }
    DataAreaPicture* picture() { return control<DataAreaPicture>("I_Data_Area"); }
    QListWidget* findings() { return control<QListWidget>("SL_Findings"); }
    GridView* grid(const char* name) { return control<GridView>(name); }
    QString summary() { return control<QLabel>("L_Review_Summary")->text(); }
    // Types a text into a cell, as the user does.
    void type(const char* name, int row, int column, const QString& text) {
        GridTableModel* model = grid(name)->gridModel();
        // The text goes through the grid's model with `Qt::EditRole`, the way an edit in the view
        // arrives, so the dialog reacts as it would to typing.
        model->setData(model->gridIndex(row, column), text, Qt::EditRole);
    }

    TempDir project;
    AppContext context = appContext([this] { dialog->Set_Lang(); });
    // Declared last, so it is destroyed first, before `context` and the temporary project folder.
    std::unique_ptr<TFLoRa_Set_Access> dialog;
};

TEST_F(RulesReviewPageTest, ComesThirdAndShowsTheRunsAirTimeAndFindings) {
    openOn("duty-cycle");
    EXPECT_EQ(pages()->count(), 3);
    EXPECT_EQ(pages()->widget(2), page());
    EXPECT_EQ(pages()->tabText(2), "Review");
    // Opening a fixture shows no message box.
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Uplink row 1 (bytes 0-9) and downlink rows 1 and 2 (bytes 100-101, 200-203).
    EXPECT_FALSE(picture()->runRect(RuleList::Uplink, 1).isEmpty());
    EXPECT_FALSE(picture()->runRect(RuleList::Downlink, 2).isEmpty());
    // Downlink row 3 has no run, so its rectangle is empty.
    EXPECT_TRUE(picture()->runRect(RuleList::Downlink, 3).isEmpty());
    EXPECT_EQ(picture()->lastByte(), 1536);
    // Runs lie left to right by start byte: row 1 at byte 100 comes before row 2 at byte 200.
    EXPECT_LT(picture()->runRect(RuleList::Downlink, 1).left(),
              picture()->runRect(RuleList::Downlink, 2).left());

    const QStringList lines = control<AirTimeBars>("I_Air_Time")->lines();
    EXPECT_EQ(lines, QStringList{"Row 1: 1482.8 ms on air every 60 s, 2.471 % of the air"});
    EXPECT_TRUE(summary().contains("2.471 %")) << summary().toStdString();
    // The finding's code is kept in each item's tool tip.
    ASSERT_EQ(findings()->count(), 2);
    EXPECT_EQ(findings()->item(0)->toolTip(), "duty-cycle");
    EXPECT_EQ(findings()->item(1)->toolTip(), "fair-use");

    // The row commands belong to the tables' pages.
    EXPECT_FALSE(control<QPushButton>("Btn_DelRow")->isEnabled());
    pages()->setCurrentIndex(0);
    EXPECT_TRUE(control<QPushButton>("Btn_DelRow")->isEnabled());
}

TEST_F(RulesReviewPageTest, AClickOnARunSelectsItsRow) {
    openOn("downlink-overlap");
    const QRect run = picture()->runRect(RuleList::Downlink, 2); // bytes 300-301
    ASSERT_FALSE(run.isEmpty());
    // The click lands in the middle of the run's rectangle.
    QTest::mouseClick(picture(), Qt::LeftButton, {}, run.center());
    EXPECT_EQ(pages()->currentWidget(), control("TS_LoRa_Downlink"));
    EXPECT_EQ(grid("ACG_LoRa_Downlink")->currentGridRow(), 2);

    // Outside every run nothing happens.
    pages()->setCurrentWidget(page());
    // This point is 8 px from the picture's right edge and outside every run.
    QTest::mouseClick(picture(), Qt::LeftButton, {},
                      QPoint(picture()->width() - 8, run.center().y()));
    EXPECT_EQ(pages()->currentWidget(), page());
}

TEST_F(RulesReviewPageTest, AClickOnAFindingSelectsItsRow) {
    openOn("downlink-overlap");
    ASSERT_EQ(findings()->count(), 1);
    QListWidgetItem* overlap = findings()->item(0);
    EXPECT_EQ(overlap->text(), "Downlink rows 1, 3: these rules write common bytes of the "
                               "internal data area");
    // A click on the finding's item selects its first row, row 1, not row 3.
    QTest::mouseClick(findings()->viewport(), Qt::LeftButton, {},
                      findings()->visualItemRect(overlap).center());
    EXPECT_EQ(pages()->currentWidget(), control("TS_LoRa_Downlink"));
    EXPECT_EQ(grid("ACG_LoRa_Downlink")->currentGridRow(), 1);
}

TEST_F(RulesReviewPageTest, ATypedChangeUpdatesTheFigures) {
    openOn("clean");
    // A clean project still shows one item in the list, telling that there are no findings.
    EXPECT_EQ(findings()->count(), 1);
    EXPECT_EQ(findings()->item(0)->text(), "No findings");

    // The timer rule grows to 49 bytes every 30 s, typed while its page shows.
    pages()->setCurrentIndex(0);
    type("ACG_LoRa_Uplink", 1, UplinkColumn::NumByte, "49");
    type("ACG_LoRa_Uplink", 1, UplinkColumn::Time, "30");
    pages()->setCurrentWidget(page());
    // The figures follow both typed cells: frame payload 51 for the 49 bytes.
    EXPECT_EQ(page()->review().figures.uplinks.at(0).framePayload, 51);
    // 118.0 ms every 30 s: 0.393 % of the air, but 339.9 s a day, over the fair-use budget.
    EXPECT_TRUE(summary().contains("0.393 %")) << summary().toStdString();
    ASSERT_EQ(findings()->count(), 1);
    EXPECT_EQ(findings()->item(0)->toolTip(), "fair-use");

    // Typed while the review shows, the page follows at once: a downlink run over another.
    type("ACG_LoRa_Downlink", 2, DownlinkColumn::StartByte, "101");
    ASSERT_EQ(findings()->count(), 2);
    EXPECT_EQ(findings()->item(1)->toolTip(), "downlink-overlap");
    EXPECT_FALSE(picture()->runRect(RuleList::Downlink, 2).isEmpty());
}

TEST_F(RulesReviewPageTest, TheCurrentRowsRunIsHighlighted) {
    openOn("clean");
    pages()->setCurrentIndex(0);
    // Makes uplink row 2 the current row while its page shows.
    grid("ACG_LoRa_Uplink")->setCurrentGridCell(2, 1);
    pages()->setCurrentWidget(page());
    const QImage image = picture()->grab().toImage();
    const QRect run = picture()->runRect(RuleList::Uplink, 2);
    // The outline lies just above the run.
    EXPECT_EQ(image.pixelColor(run.center().x(), run.top() - 2), QColor(0xFF, 0x98, 0x00));
}

} // namespace
