#pragma once

#include <optional>
#include <string>

namespace lemvo {

// What the pattern window holds that no file gives back, judged on its
// content as a session would keep it (the session's text without its time
// stamp).
enum class WorkKind {
    kNone,        // nothing held, or what a session file holds as it stands
    kReopenable,  // patterns as opening their files again gives them back:
                  // read and fitted with the defaults, nothing done to them
    kOwn,         // something the user did that only a session would keep
};

// How the window's content goes.
enum class Leaving {
    kWindowGoes,       // the window closes, or the program ends
    kContentReplaced,  // a session or a pattern the user chose takes its place
};

// The one rule for unsaved work. The window's content is compared with what
// it was after the last save or open: the same as a session saved or opened
// is no work; the same as patterns just opened is work that opening them
// again gives back; anything else, or content with nothing to compare with
// (restored after a crash), is the user's own.
class UnsavedWork {
  public:
    // The content as a save or an open left it; `saved`: a session file holds
    // it.
    void Settle(std::string content, bool saved);
    // Nothing to compare with: every content held is the user's own.
    void Forget();
    WorkKind Of(const std::string& content, bool holdsAnything) const;
    // Whether leaving `kind` of work this way asks first. The user's own work
    // is always asked about. Patterns just opened are asked about when the
    // window goes, since it ends what the user was looking at, but not when
    // something the user chose replaces them: that choice is the answer, and
    // opening the files again gives them back.
    static bool AsksBefore(WorkKind kind, Leaving leaving);

  private:
    std::optional<std::string> baseline_;
    bool saved_ = false;
};

}  // namespace lemvo
