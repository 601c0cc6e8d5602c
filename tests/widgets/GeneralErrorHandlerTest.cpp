/*
 * Tests guarded, which runs an operation and turns anything it throws into one error box shown
 * through the message box recorder. A FileError or standard exception shows its own text, and a
 * value that is not an exception class shows "Unexpected error"; both give false. An operation
 * that returns normally gives true and shows nothing.
 */
#include "widgets/GeneralErrorHandler.h"
#include "common/FileError.h"
#include "support/RecordingMessageBoxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vaduvizu::test {
namespace {

// Each case throws a different kind of value from inside guarded; the operation must stop at the
// throw, guarded must return false, and exactly one error box must show the message, or
// "Unexpected error" for a thrown int.
TEST(GeneralErrorHandlerTest, AFailureEndsTheOperationAndIsShownInAnErrorBox) {
    struct Case {
        const char* what;
        std::function<void()> failure;
        QString shown;
    };
    const Case cases[] = {
        {"file error", [] { throw FileError("\"/p/ParGen.xml\" is not a valid XML file"); },
         "\"/p/ParGen.xml\" is not a valid XML file"},
        {"other exception", [] { throw std::runtime_error("out of range"); }, "out of range"},
        {"not an exception class", [] { throw 42; }, "Unexpected error"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so the single-box check counts only that case's boxes.
        RecordingMessageBoxes boxes;
        bool reachedEnd = false;
        const bool completed = guarded(nullptr, boxes, [&] {
            c.failure();
            reachedEnd = true;
        });
        EXPECT_FALSE(completed) << c.what;
        EXPECT_FALSE(reachedEnd) << c.what;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
        EXPECT_EQ(boxes.shown[0].kind, "error");
        EXPECT_EQ(boxes.shown[0].text, c.shown);
    }
}

TEST(GeneralErrorHandlerTest, AnOperationThatSucceedsShowsNothing) {
    RecordingMessageBoxes boxes;
    bool ran = false;
    EXPECT_TRUE(guarded(nullptr, boxes, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace vaduvizu::test
