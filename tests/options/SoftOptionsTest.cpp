/*
 * Drives the software-options dialog through its named child widgets, using a temporary language
 * folder and recording fakes for message boxes, HTTP, URL opening and language changes. The
 * fixture gathers these into an AppContext and builds the dialog lazily on the first open(). It
 * reuses that dialog across hide and show, so tests can check what each new showing resets.
 * Parameterised tables cover paging through language slots, confirming a language switch, and the
 * rule for enabling the update controls. Separate tests reach a local HTTP server and check the
 * flag images shipped with the program.
 */
#include "about/VersionCheck.h"
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "options/TFSoftOptions.h"
#include "support/FakeHttpClient.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WindowSeams.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vaduvizu;
using namespace vaduvizu::test;

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Folder of the language and flag files shipped with the program, named by the
// VADUVIZU_LANGUAGE_FOLDER macro. copyShipped and ShippedFlags read real files from it, while
// other tests write their own files into the temporary folder.
const QString ShippedLanguages = QStringLiteral(VADUVIZU_LANGUAGE_FOLDER);

class SoftOptionsTest : public testing::Test {
protected:
    // Every test starts with the temporary folder as the language folder, so only files the test
    // writes or copies are listed. English is the current language even when no English.lng
    // exists, as the first test shows.
    SoftOptionsTest() {
        state.languageFolder = dir.path();
        state.currentLanguage = QStringLiteral("English");
    }

    // Each file carries a single STR0 entry holding its own name; the paging tests read exactly
    // these names back from the slot labels, e.g. Lang06 in slot 1 of page 2.
    void writeLanguages(const QStringList& names) {
        for (const QString& name : names)
            dir.write(name + ".lng", "STR0 = " + name.toUtf8() + "\n");
    }
    // Magenta fill with one blue pixel in the centre. The dialog makes the bottom-left pixel's
    // colour transparent, so for size 40 the pixel at (0,39) ends at alpha 0 and the blue one at
    // (20,20) stays opaque. ASSERT_TRUE in a void helper returns only from the helper, not from
    // the test.
    void writeFlag(const QString& name, int size) {
        QImage flag(size, size, QImage::Format_RGB888);
        flag.fill(Qt::magenta);
        flag.setPixelColor(size / 2, size / 2, Qt::blue);
        ASSERT_TRUE(flag.save(dir.file(name + ".bmp"), "BMP"));
    }
    // Copies a real shipped file, so tests that check Italian or German texts depend on the
    // shipped .lng contents.
    void copyShipped(const QString& file) {
        ASSERT_TRUE(QFile::copy(ShippedLanguages + u'/' + file, dir.file(file)))
            << file.toStdString();
    }

    // Creates the dialog only once per test. Later calls show the same object again, which is how
    // tests check that a new showing returns to page one, hides the check result and reloads the
    // check boxes from state.
    TFSoftOptions& open() {
        if (!dialog)
            dialog = std::make_unique<TFSoftOptions>(context);
        dialog->show();
        return *dialog;
    }
    // Finds a child widget by object name through namedControl. It dereferences dialog, so open()
    // must have run first.
    template <typename Widget = QWidget> Widget* control(const char* name) {
        return namedControl<Widget>(*dialog, name);
    }
    QLabel* slotLabel(int k) { return control<QLabel>(qPrintable(QStringLiteral("L_L%1").arg(k))); }
    QLabel* slotPicture(int k) {
        return control<QLabel>(qPrintable(QStringLiteral("I_L%1").arg(k)));
    }
    // Counts visible slot labels among the six slots of a page; a hidden label marks an empty
    // slot.
    int shownSlots() {
        int shown = 0;
        for (int k = 1; k <= 6; ++k)
            shown += slotLabel(k)->isHidden() ? 0 : 1;
        return shown;
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    TempDir dir;
    AppState state;
    TextTable texts;
    RecordingMessageBoxes boxes;
    FakeHttpClient http;
    RecordingUrlOpener urls;
    // Counted by the language-change callback below, so a test can tell whether the dialog asked
    // the application to switch texts.
    int languageChanges = 0;
    GridRowBuffer rowBuffer;
    // The callback reacts to a language change by counting it and re-applying the texts to the
    // dialog. It reaches dialog through this, so it must run only after open() has created it.
    AppContext context{state, texts, boxes, http, urls, rowBuffer, [this] {
                           ++languageChanges;
                           dialog->Set_Lang();
                       }};
    std::unique_ptr<TFSoftOptions> dialog;
};

// With no language files written, the dialog still names the current language from state and opens
// on the language tab.
TEST_F(SoftOptionsTest, FirstShowingNamesTheCurrentLanguage) {
    open();
    EXPECT_EQ(control<QLabel>("L_Sel_Lang")->text(), "Selected Language : English");
    EXPECT_EQ(dialog->windowTitle(), "Software Options");
    EXPECT_EQ(control<QLabel>("L_SW_Code")->text(), "VUD3O58");
    EXPECT_EQ(control<QTabWidget>("PC_Options")->currentWidget(), control("TS_Language"));
}

// Every caption, tab and label takes its own entry of the text table.
TEST_F(SoftOptionsTest, EachControlShowsItsOwnTextEntry) {
    // Filling entries 300 to 321 with distinct markers that end in a bar shows which entry each
    // text comes from. Where texts are joined, the bar also shows where one ends.
    writeLanguages({"English"});
    open();
    for (int index = 300; index <= 321; ++index)
        texts.set(index, QStringLiteral("T%1|").arg(index));
    dialog->Set_Lang();

    struct Case {
        const char* control; // a tab page: its tab caption
        int index;
    };
    const Case cases[] = {
        {"L_SW_Desc", 301},
        {"TS_Language", 302},
        {"TS_Con_Options", 303},
        {"Btn_Prev", 307},
        {"Btn_Next", 308},
        {"CB_En_Con", 309},
        {"CB_Update", 310},
        {"Btn_Check_Update", 311},
        {"Btn_OK", 312},
        {"Btn_Cancel", 313},
        {"TS_Soft_Settings", 319},
        {"CB_Soft_Set_Jump_Table", 320},
        {"CB_DoubleClick_Auto_Size", 321},
    };
    auto* pages = control<QTabWidget>("PC_Options");
    for (const Case& c : cases) {
        QWidget* widget = control(c.control);
        ASSERT_NE(widget, nullptr);
        // indexOf gives -1 for widgets that are not pages of PC_Options, so those are read through
        // their text property instead.
        const int tab = pages->indexOf(widget);
        const QString shown = tab >= 0 ? pages->tabText(tab) : widget->property("text").toString();
        EXPECT_EQ(shown, texts[c.index]) << c.control;
    }
    EXPECT_EQ(dialog->windowTitle(), "T300|");
    EXPECT_EQ(control<QLabel>("L_Sel_Lang")->text(), "T304|English");
    // The page label joins entries 305 and 306, each followed by a number. Here it shows page 1 of
    // 1, because only English.lng exists.
    EXPECT_EQ(control<QLabel>("L_Page_Lang")->text(), "T305|1T306|1");
}

// One row of the paging table: how many language files exist, how many Next clicks follow, and
// what the page then shows.
struct PagingCase {
    int files;
    int nextClicks;
    int shown;
    int firstShown; // number of the language in slot 1
    const char* pageLabel;
    bool prevShown;
    bool nextShown;
};

class LanguagePaging : public SoftOptionsTest, public testing::WithParamInterface<PagingCase> {};

// Names are zero-padded to two digits so their case-blind order matches their numbers. For
// example, with 13 files and one Next click, the slots show Lang06 to Lang11.
TEST_P(LanguagePaging, ShowsSixSlotsToAPage) {
    const PagingCase& c = GetParam();
    QStringList names;
    for (int i = 0; i < c.files; ++i)
        names << QStringLiteral("Lang%1").arg(i, 2, 10, QLatin1Char('0'));
    writeLanguages(names);
    open();
    for (int i = 0; i < c.nextClicks; ++i)
        click("Btn_Next");

    EXPECT_EQ(shownSlots(), c.shown);
    EXPECT_EQ(control<QLabel>("L_Page_Lang")->text(), c.pageLabel);
    EXPECT_EQ(!control("Btn_Prev")->isHidden(), c.prevShown);
    EXPECT_EQ(!control("Btn_Next")->isHidden(), c.nextShown);
    // Checked only when something is shown; with no files, slot 1 has no language to compare.
    if (c.shown > 0) {
        EXPECT_EQ(slotLabel(1)->text(),
                  QStringLiteral("Lang%1").arg(c.firstShown, 2, 10, QLatin1Char('0')));
    }
    // Slots past the last language must hide their pictures too, not only their labels.
    for (int k = c.shown + 1; k <= 6; ++k)
        EXPECT_TRUE(slotPicture(k)->isHidden()) << k;
}

// Six languages fill a page, so 7 files give two pages with Lang06 alone on the second, and 13
// files give three. A Next click on the last page changes nothing, as the 7-file row with two
// clicks shows. With no files the label reads Page 1 / 0 and both buttons are hidden.
INSTANTIATE_TEST_SUITE_P(Table, LanguagePaging,
                         testing::Values(PagingCase{7, 0, 6, 0, "Page 1 / 2", false, true},
                                         PagingCase{7, 1, 1, 6, "Page 2 / 2", true, false},
                                         PagingCase{7, 2, 1, 6, "Page 2 / 2", true, false},
                                         PagingCase{6, 0, 6, 0, "Page 1 / 1", false, false},
                                         PagingCase{13, 1, 6, 6, "Page 2 / 3", true, true},
                                         PagingCase{13, 2, 1, 12, "Page 3 / 3", true, false},
                                         PagingCase{0, 0, 0, 0, "Page 1 / 0", false, false}),
                         [](const testing::TestParamInfo<PagingCase>& test) {
                             // Builds test names such as Files7Next1 from the row's counts. Each
                             // row's pair of counts is distinct, since gtest needs unique names.
                             return "Files" + std::to_string(test.param.files) + "Next" +
                                    std::to_string(test.param.nextClicks);
                         });

// Seven files give two pages. Leaving the dialog on page 2 and showing it again must start back on
// page 1, with A in slot 1.
TEST_F(SoftOptionsTest, PreviousGoesBackAndEachShowingStartsOnPageOne) {
    writeLanguages({"A", "B", "C", "D", "E", "F", "G"});
    open();
    click("Btn_Next");
    click("Btn_Prev");
    EXPECT_EQ(control<QLabel>("L_Page_Lang")->text(), "Page 1 / 2");
    click("Btn_Next");
    dialog->hide();
    open();
    EXPECT_EQ(control<QLabel>("L_Page_Lang")->text(), "Page 1 / 2");
    EXPECT_EQ(slotLabel(1)->text(), "A");
}

// Sorting ignores case, so lowercase deutsch comes before English.
TEST_F(SoftOptionsTest, SlotsListLanguagesCaseBlindInOrder) {
    writeLanguages({"English", "deutsch", "Italiano"});
    open();
    EXPECT_EQ(slotLabel(1)->text(), "deutsch");
    EXPECT_EQ(slotLabel(2)->text(), "English");
    EXPECT_EQ(slotLabel(3)->text(), "Italiano");
}

// English has its own 40-pixel flag. Klingon has none, so its picture stays hidden until
// DefaultFlag.bmp exists. The flags are read again on the next showing, which then gives Klingon
// the 30-pixel default flag.
TEST_F(SoftOptionsTest, FlagsFallBackToTheDefaultFlagAndAreDrawnTransparent) {
    writeLanguages({"English", "Klingon"});
    writeFlag("English", 40);
    open();
    EXPECT_FALSE(slotPicture(1)->isHidden());
    EXPECT_TRUE(slotPicture(2)->isHidden()) << "no flag and no default flag";

    writeFlag("DefaultFlag", 30);
    dialog->hide();
    open();
    const QPixmap english = slotPicture(1)->pixmap();
    const QPixmap klingon = slotPicture(2)->pixmap();
    EXPECT_EQ(english.size(), QSize(40, 40));
    EXPECT_EQ(klingon.size(), QSize(30, 30));
    EXPECT_FALSE(slotPicture(2)->isHidden());
    // The colour of the bottom-left pixel is the transparent one.
    const QImage drawn = english.toImage();
    EXPECT_EQ(drawn.pixelColor(0, 39).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(20, 20).alpha(), 255);
}

// One row per way of answering the confirmation and closing the dialog.
struct SwitchCase {
    const char* name;
    bool answerYes;
    const char* closeWith;
    const char* currentLanguageAfter;
    const char* titleAfter; // the windows' texts after the dialog closed
};

class LanguageSwitch : public SoftOptionsTest, public testing::WithParamInterface<SwitchCase> {};

// Picking Italiano asks for confirmation in the language in use. On Yes, the dialog's texts and
// the text table switch at once, but state.currentLanguage changes only when OK closes the dialog.
// Cancel keeps English as the current language, yet, as the table shows, leaves the Italian texts
// in place.
TEST_P(LanguageSwitch, TextsFollowAtOnceTheCurrentLanguageOnlyOnOK) {
    const SwitchCase& c = GetParam();
    copyShipped("English.lng");
    copyShipped("Italiano.lng");
    boxes.nextAnswers.push_back(c.answerYes);
    open();
    ASSERT_EQ(slotLabel(2)->text(), "Italiano");
    // English sorts first, so Italiano is in slot 2; the test clicks its label rather than its
    // picture.
    QTest::mouseClick(slotLabel(2), Qt::LeftButton);

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "confirm");
    EXPECT_EQ(boxes.shown[0].text, "Do you want to change the Language from English to Italiano?");
    EXPECT_EQ(languageChanges, c.answerYes ? 1 : 0);
    EXPECT_EQ(state.currentLanguage, "English") << "unchanged until OK";
    EXPECT_EQ(control<QLabel>("L_Sel_Lang")->text(),
              c.answerYes ? "Lingua selezionata : Italiano" : "Selected Language : English");

    click(c.closeWith);
    EXPECT_EQ(state.currentLanguage, c.currentLanguageAfter);
    EXPECT_EQ(texts[300], c.titleAfter);
    EXPECT_EQ(dialog->windowTitle(), c.titleAfter);
}

// The title after closing follows the answer, not the button: only Yes gives the Italian title,
// whichever button closes the dialog.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageSwitch,
    testing::Values(SwitchCase{"YesThenOK", true, "Btn_OK", "Italiano", "Opzioni software"},
                    SwitchCase{"YesThenCancel", true, "Btn_Cancel", "English", "Opzioni software"},
                    SwitchCase{"NoThenOK", false, "Btn_OK", "English", "Software Options"},
                    SwitchCase{"NoThenCancel", false, "Btn_Cancel", "English", "Software Options"}),
    [](const testing::TestParamInfo<SwitchCase>& param) { return std::string(param.param.name); });

// A1 to A6 fill page one, so Deutsch sits alone on page two. Picking it by its flag keeps page two
// and redraws the page label and the Previous button in German.
TEST_F(SoftOptionsTest, PickingByPictureOnTheSecondPageAsksInTheNewLanguage) {
    writeLanguages({"A1", "A2", "A3", "A4", "A5", "A6"});
    copyShipped("Deutsch.lng");
    copyShipped("Deutsch.bmp");
    open();
    click("Btn_Next");
    ASSERT_EQ(slotLabel(1)->text(), "Deutsch");
    QTest::mouseClick(slotPicture(1), Qt::LeftButton);
    EXPECT_EQ(control<QLabel>("L_Page_Lang")->text(), "Seite 2 / 2");
    EXPECT_EQ(control<QPushButton>("Btn_Prev")->text(), QString::fromUtf8("Zurück"));

    // A second switch asks in the language now in use.
    QTest::mouseClick(slotLabel(1), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 2u);
    // The second question names Deutsch twice, because the language in use and the one picked are
    // the same.
    EXPECT_EQ(boxes.shown[1].text,
              QString::fromUtf8("Möchten Sie die Sprache von Deutsch auf Deutsch umstellen?"));
}

// The sorted order puts Italiano in slot 3, listed from the scan made on showing, and then its
// file is removed. Picking it still counts one change and marks Italiano as the language in use.
// The texts, however, come from English.lng, and the current language stays Deutsch.
TEST_F(SoftOptionsTest, LanguageFileGoneBeforePickingFallsBackWithoutChangingTheCurrentOne) {
    copyShipped("Deutsch.lng");
    copyShipped("English.lng");
    copyShipped("Italiano.lng");
    state.currentLanguage = QStringLiteral("Deutsch");
    open();
    ASSERT_EQ(slotLabel(3)->text(), "Italiano");
    ASSERT_TRUE(QFile::remove(dir.file("Italiano.lng")));
    QTest::mouseClick(slotLabel(3), Qt::LeftButton);

    EXPECT_EQ(languageChanges, 1);
    EXPECT_EQ(texts[300], "Software Options") << "English.lng applies";
    EXPECT_EQ(state.currentLanguage, "Deutsch");
    EXPECT_EQ(dialog->languageInUse(), "Italiano");
}

// A row of starting ticks for internet and update, with the expected enabled state of the update
// box and of the check button.
struct CheckBoxCase {
    bool internet;
    bool update;
    bool updateEnabled;
    bool checkEnabled;
};

class CheckBoxRule : public SoftOptionsTest, public testing::WithParamInterface<CheckBoxCase> {};

// The update box is enabled only when internet is ticked, and the check button only when both are
// ticked. Each tick is shown as stored, even when its box is disabled.
TEST_P(CheckBoxRule, UpdateNeedsInternetAndCheckNeedsBoth) {
    const CheckBoxCase& c = GetParam();
    state.enableInternet = c.internet;
    state.enableUpdate = c.update;
    open();
    EXPECT_EQ(control<QCheckBox>("CB_En_Con")->isChecked(), c.internet);
    EXPECT_EQ(control<QCheckBox>("CB_Update")->isChecked(), c.update);
    EXPECT_EQ(control("CB_Update")->isEnabled(), c.updateEnabled);
    EXPECT_EQ(control("Btn_Check_Update")->isEnabled(), c.checkEnabled);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckBoxRule,
                         testing::Values(CheckBoxCase{false, false, false, false},
                                         CheckBoxCase{false, true, false, false},
                                         CheckBoxCase{true, false, true, false},
                                         CheckBoxCase{true, true, true, true}),
                         [](const testing::TestParamInfo<CheckBoxCase>& test) {
                             // Builds test names such as InternetNoUpdate.
                             return std::string(test.param.internet ? "Internet" : "NoInternet") +
                                    (test.param.update ? "Update" : "NoUpdate");
                         });

// Unticking internet disables the update box and the check button at once but keeps the update
// tick, and OK stores both ticks as they are.
TEST_F(SoftOptionsTest, UntickingInternetKeepsTheUpdateTickThatOKStores) {
    state.enableInternet = true;
    state.enableUpdate = true;
    open();
    control<QCheckBox>("CB_En_Con")->click();
    EXPECT_FALSE(control("CB_Update")->isEnabled());
    EXPECT_FALSE(control("Btn_Check_Update")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("CB_Update")->isChecked());
    click("Btn_OK");
    EXPECT_FALSE(state.enableInternet);
    EXPECT_TRUE(state.enableUpdate);
}

// AppState starts with all four options off. Cancel must store none of the clicked ticks, and the
// next showing of the same dialog reloads them unticked. OK then stores all four and leaves the
// current language alone.
TEST_F(SoftOptionsTest, OKStoresTheOptionsAndCancelLeavesThem) {
    open();
    for (const char* name :
         {"CB_En_Con", "CB_Update", "CB_Soft_Set_Jump_Table", "CB_DoubleClick_Auto_Size"})
        control<QCheckBox>(name)->click();
    click("Btn_Cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(state.enableInternet || state.enableUpdate || state.enableJumpFieldTables ||
                 state.doubleClickAutoSize);

    open();
    EXPECT_FALSE(control<QCheckBox>("CB_En_Con")->isChecked()) << "a cancelled choice is gone";
    for (const char* name :
         {"CB_En_Con", "CB_Update", "CB_Soft_Set_Jump_Table", "CB_DoubleClick_Auto_Size"})
        control<QCheckBox>(name)->click();
    click("Btn_OK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(state.enableInternet && state.enableUpdate && state.enableJumpFieldTables &&
                state.doubleClickAutoSize);
    EXPECT_EQ(state.currentLanguage, "English");
}

// The fake client answers VER. 1.003, so the result label holds a link to the download page, and
// activating that link goes through the URL opener. With the answer cleared, the label reads plain
// No Update Available and no message box appears. A new showing hides the label again.
TEST_F(SoftOptionsTest, ManualCheckShowsTheDownloadLinkOrNoUpdate) {
    state.enableInternet = true;
    state.enableUpdate = true;
    open();
    auto* result = control<QLabel>("LL_Check_Update");
    EXPECT_TRUE(result->isHidden());

    http.answerWith("VER. 1.003");
    click("Btn_Check_Update");
    EXPECT_EQ(http.requested, QStringList{versionRequestUrl()});
    EXPECT_FALSE(result->isHidden());
    EXPECT_TRUE(result->text().contains(downloadPageUrl()));
    EXPECT_TRUE(result->text().contains("New Version Available. Click Here for more Details"));
    // Emitting the label's own signal acts like a click on the link, without needing the link's
    // position on screen.
    emit result->linkActivated(downloadPageUrl());
    EXPECT_EQ(urls.opened, QStringList{downloadPageUrl()});

    http.answer = {}; // no connection
    click("Btn_Check_Update");
    EXPECT_EQ(result->text(), "No Update Available");
    EXPECT_EQ(result->textFormat(), Qt::PlainText);
    EXPECT_TRUE(boxes.shown.empty()) << "a failed check shows no message";

    dialog->hide();
    open();
    EXPECT_TRUE(result->isHidden());
}

// Sends the requests meant for the maker's server to a local one instead.
class RedirectingHttpClient : public HttpClient {
public:
    explicit RedirectingHttpClient(const LocalHttpServer& server) : m_server(server) {}
    HttpAnswer get(const QString& url) override {
        const QString makerServer = "http://" + makerHost();
        EXPECT_TRUE(url.startsWith(makerServer)) << url.toStdString();
        return m_client.get(m_server.url(url.mid(makerServer.size())));
    }

private:
    const LocalHttpServer& m_server;
    // Limits of one and two seconds keep a stalled local server from hanging the test.
    CurlHttpClient m_client{std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
};

// A real HTTP round trip: the local server answers VER. 1.003. The test checks Check_Version's
// result, the link shown after a click, and the raw request line the dialog sent, including the
// software code in the query.
TEST(SoftOptionsVersion, ManualCheckAsksTheServerOverHttp) {
    LocalHttpServer server(LocalHttpServer::answer("VER. 1.003"));
    RedirectingHttpClient http(server);
    AppState state;
    state.enableInternet = true;
    state.enableUpdate = true;
    TextTable texts;
    RecordingMessageBoxes boxes;
    RecordingUrlOpener urls;
    GridRowBuffer rowBuffer;
    AppContext context{state, texts, boxes, http, urls, rowBuffer, {}};
    TFSoftOptions dialog(context);
    dialog.show();

    EXPECT_TRUE(dialog.Check_Version());
    QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_Check_Update"), Qt::LeftButton);
    EXPECT_TRUE(dialog.findChild<QLabel*>("LL_Check_Update")->text().contains(downloadPageUrl()));
    EXPECT_TRUE(server.lastRequest().startsWith(
        "GET /home/download/GetversionSW.asp?nomesw=VUD3O58 HTTP/1.0\r\n"));
}

// The text VER. 1.003 reads as 1003, while VER. 10.02 is refused with -1.
TEST(SoftOptionsVersion, ConvVersionReadsTheVersionText) {
    EXPECT_EQ(TFSoftOptions::Conv_Version(QStringLiteral("VER. 1.003")), 1003);
    EXPECT_EQ(TFSoftOptions::Conv_Version(QStringLiteral("VER. 10.02")), -1);
}

// Every shipped flag must be at most 48 pixels wide and high.
TEST(ShippedFlags, FitTheirSlots) {
    for (const char* name : {"English", "Italiano", "Deutsch", "DefaultFlag"}) {
        const QImage flag(ShippedLanguages + u'/' + QLatin1String(name) + ".bmp");
        ASSERT_FALSE(flag.isNull()) << name;
        EXPECT_LE(flag.width(), 48) << name;
        EXPECT_LE(flag.height(), 48) << name;
    }
}

} // namespace
