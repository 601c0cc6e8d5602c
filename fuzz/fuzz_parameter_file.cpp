// The parameter-file reader through the communication dialog's opening and its input check,
// then a save and a second opening: the form must come back unchanged.

#include "FuzzFiles.h"

#include "common/FileError.h"
#include "parameters/ParGenCheck.h"
#include "parameters/ParGenForm.h"
#include "texts/TextTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vaduvizu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TextTable texts;
    static const QString input = fuzz::scratchFolder() + QStringLiteral("/ParGen.xml");
    static const QString saved = fuzz::scratchFolder() + QStringLiteral("/Saved.xml");
    fuzz::writeInput(input, data, size);

    ParGenForm form;
    try {
        form = openParGenForm(input);
    } catch (const FileError&) {
        return 0; // not well-formed: the dialog shows the message
    }
    (void)checkParameterForm(form, texts);
    (void)parameterTexts(form);

    try {
        saveParGenForm(form, saved);
    } catch (const FileError&) {
        return 0; // a text the file format cannot hold is refused, not written
    }
    ParGenForm again;
    try {
        again = openParGenForm(saved);
    } catch (const FileError& error) {
        std::fprintf(stderr, "a saved form does not open again: %s\n", error.what());
        std::abort();
    }
    if (!(again == form)) {
        const ParameterTexts a = parameterTexts(form);
        const ParameterTexts b = parameterTexts(again);
        for (int i = 0; i < ParameterElementCount; ++i)
            if (a[i] != b[i])
                std::fprintf(stderr, "%s: [%s] became [%s]\n", ParameterElementNames[i],
                             qPrintable(a[i]), qPrintable(b[i]));
        std::abort();
    }
    return 0;
}
