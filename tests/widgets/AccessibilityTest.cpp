#include "widgets/Accessibility.h"

#include <gtest/gtest.h>

using namespace vaduvizu;

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Each caption of a window takes a letter no caption before it took: an initial first, then any
// other letter; an "&" of the text shows as itself.
TEST(WithMnemonics, GivesEachCaptionALetterOfItsOwn) {
    struct Case {
        QStringList captions;
        QStringList shown;
    };
    const Case cases[] = {
        {{"OK", "Cancel", "Delete Row", "Insert Row", "Copy Row", "Paste Row"},
         {"&OK", "&Cancel", "&Delete Row", "&Insert Row", "Copy &Row", "&Paste Row"}},
        {{"Zeile löschen", "Zeile hinzufügen", "Zeile einfügen"},
         {"&Zeile löschen", "Zeile &hinzufügen", "Zeile &einfügen"}},
        {{"Abc", "abc", "ABC", "cab", "a"}, {"&Abc", "a&bc", "AB&C", "cab", "a"}},
        {{"Save & Exit", "Exit"}, {"&Save && Exit", "&Exit"}},
        {{"", "--", "2. Step"}, {"", "--", "&2. Step"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withMnemonics(c.captions), c.shown);
        QStringList plain;
        for (const QString& shown : c.shown)
            plain << withoutMnemonic(shown);
        EXPECT_EQ(plain, c.captions);
    }
}

} // namespace
