/*
 * Walks one UnsavedWork object through a sequence of window states and checks what it says would
 * be lost. Settle records the content as a baseline, Forget drops that baseline, and Of compares
 * the present content with it. AsksBefore then turns the resulting kind into a yes or no for each
 * way of leaving. The rows share the object, so their order matters: each builds on the baseline
 * left by earlier ones.
 */
#include "files/unsaved_work.h"

#include <gtest/gtest.h>

#include <string>

namespace lemvo {
namespace {

// What the window holds after each step of a day's work, and whether each
// way of leaving it asks first.
TEST(UnsavedWork, TheContentSinceTheLastSaveOrOpenDecidesWhetherLeavingAsks) {
    struct Row {
        const char* step;
        bool settle;  // a save or an open just left the content
        bool saved;
        bool forget;
        const char* content;
        // When false, the kind is kNone whatever the baseline, even after Forget.
        bool holds;
        WorkKind kind;
        bool asksWhenTheWindowGoes;
        bool asksWhenReplaced;
    };
    const Row rows[] = {
        {"an empty window", false, false, false, "", false, WorkKind::kNone, false, false},
        {"a pattern opened", true, false, false, "p", true, WorkKind::kReopenable, true, false},
        {"a start moved", false, false, false, "p+start", true, WorkKind::kOwn, true, true},
        {"undone again", false, false, false, "p", true, WorkKind::kReopenable, true, false},
        {"moved and saved", true, true, false, "p+start", true, WorkKind::kNone, false, false},
        {"an order left out", false, false, false, "p+start-7", true, WorkKind::kOwn, true, true},
        {"a session opened", true, true, false, "s", true, WorkKind::kNone, false, false},
        {"restored after a crash", false, false, true, "s", true, WorkKind::kOwn, true, true},
        {"everything closed", false, false, false, "", false, WorkKind::kNone, false, false},
    };
    UnsavedWork work;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        if (row.settle) {
            work.Settle(row.content, row.saved);
        }
        // Without this step the restored "s" would still equal the saved "s" and give kNone
        // instead of kOwn.
        if (row.forget) {
            work.Forget();
        }
        const WorkKind kind = work.Of(row.content, row.holds);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(UnsavedWork::AsksBefore(kind, Leaving::kWindowGoes), row.asksWhenTheWindowGoes);
        EXPECT_EQ(UnsavedWork::AsksBefore(kind, Leaving::kContentReplaced), row.asksWhenReplaced);
    }
}

}  // namespace
}  // namespace lemvo
