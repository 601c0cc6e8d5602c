/*
 * Checks that each dialog, built in each shipped language, opens at a fixed client size and that
 * its layout's minimum size fits inside it. The Dialogs table pairs a dialog name, its expected
 * size and a factory taking the shared AppContext. For each language the test loads that
 * language's texts from the shipped folder into one TextTable and builds one context around it. It
 * then creates, shows, measures and closes every dialog in table order. Recording message boxes
 * and fake HTTP and URL objects fill the rest of the context.
 */
#include "about/TFAbout.h"
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "image/TFRegistration.h"
#include "options/TFSoftOptions.h"
#include "platform/ProgramLauncher.h"
#include "projects/TFNew_Project.h"
#include "projects/TFOpenConf.h"
#include "support/FakeEchoClient.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"
#include "update/TFBoot.h"
#include "widgets/AppContext.h"

#include <QDialog>
#include <QLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace vaduvizu;
using namespace vaduvizu::test;

// Readable sizes in failure messages.
static void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace {

// Folder of the shipped language files, fixed at build time by the VADUVIZU_LANGUAGE_FOLDER macro;
// each parameter's texts are loaded from here.
const QString ShippedLanguages = QStringLiteral(VADUVIZU_LANGUAGE_FOLDER);

// One row of the Dialogs table: the name printed on failure, the exact size the dialog must have
// after show(), and the factory that builds it from the context.
struct DialogSize {
    const char* dialog;
    QSize size;
    std::function<std::unique_ptr<QDialog>(AppContext&)> create;
};

// Factory for dialogs whose constructor takes only the AppContext.
template <class Dialog> std::unique_ptr<QDialog> create(AppContext& context) {
    return std::make_unique<Dialog>(context);
}

// The update dialog also needs the device seams; the sizes never ping or start anything.
std::unique_ptr<QDialog> createBoot(AppContext& context) {
    // Statics, so the seams handed to TFBoot outlive this call however long the dialog keeps them;
    // every call reuses the same three objects, and the echo client and launcher share the one
    // clock.
    static FakeClock clock;
    static FakeEchoClient echo{&clock};
    static DetachedProgramLauncher programs{clock};
    return std::make_unique<TFBoot>(context, UpdateSeams{echo, clock, programs}, nullptr);
}

// Expected client sizes, the same for every language; each dialog to be checked needs a row here
// with its size and factory.
const DialogSize Dialogs[] = {
    {"TFNew_Project", QSize(331, 162), create<TFNew_Project>},
    {"TFOpenConf", QSize(377, 351), create<TFOpenConf>},
    {"TFSoftOptions", QSize(509, 373), create<TFSoftOptions>},
    {"TFAbout", QSize(425, 148), create<TFAbout>},
    {"TFBoot", QSize(449, 230), createBoot},
    {"TFRegistration", QSize(520, 330), create<TFRegistration>},
};

// The parameter is the language name, used both as currentLanguage and as the test name suffix.
class DialogSizes : public testing::TestWithParam<const char*> {};

// Long translations wrap inside the dialog instead of widening it: every dialog opens at its
// own client size, and its controls fit in it.
TEST_P(DialogSizes, EveryDialogOpensAtItsClientSizeInTheLanguage) {
    // A temporary projects folder, so no dialog reads a real one.
    TempDir projects;
    AppState state;
    state.languageFolder = ShippedLanguages;
    state.projectsFolder = projects.path();
    state.currentLanguage = QLatin1String(GetParam());
    TextTable texts;
    Load_Texts(texts, state);
    RecordingMessageBoxes boxes;
    FakeHttpClient http;
    RecordingUrlOpener urls;
    GridRowBuffer rowBuffer;
    AppContext context{state, texts, boxes, http, urls, rowBuffer, {}};

    // All dialogs share the one context and texts; each dialog is destroyed at the end of its
    // iteration, before the next is built.
    for (const DialogSize& expected : Dialogs) {
        const std::unique_ptr<QDialog> dialog = expected.create(context);
        // Measured after show(), so any sizing done on showing is included.
        dialog->show();
        EXPECT_EQ(dialog->size(), expected.size) << expected.dialog;
        // Dialogs without a layout get only the size check; for the rest, the layout's minimum
        // including margins must fit in both directions, e.g. TFNew_Project fails if its layout
        // needs 340 pixels of width against 331.
        if (const QLayout* layout = dialog->layout()) {
            const QSize needed = layout->totalMinimumSize();
            EXPECT_LE(needed.width(), expected.size.width()) << expected.dialog;
            EXPECT_LE(needed.height(), expected.size.height()) << expected.dialog;
        }
        dialog->close();
    }
}

// Runs the test once per shipped language; the generator turns each parameter into the test's
// suffix, e.g. Shipped/DialogSizes.EveryDialogOpensAtItsClientSizeInTheLanguage/Deutsch.
INSTANTIATE_TEST_SUITE_P(Shipped, DialogSizes, testing::Values("English", "Italiano", "Deutsch"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

} // namespace
