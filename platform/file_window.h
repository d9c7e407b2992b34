#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/system_text.h"
#include "platform/window.h"

class QPlainTextEdit;

namespace lemvo {

// A top-level editor window on one text file: a menu bar built from a menu
// template of the program's resources and one multi-line edit filling the
// client area. Its setup step loads the file; the close check offers to save
// changed text; saving replaces the file atomically, so a failed save keeps
// the old file.
//
// The edit shows the file's lines; the bytes are kept as they are: the
// encoding (UTF-8 where the whole file is valid UTF-8, else Latin-1), a UTF-8
// byte order mark and the line ends of the file (LF when every line ends with
// a bare LF, CR LF otherwise and for new files) are written back as read, and a
// line end after the last line only when the text has one. Text that was not
// changed is never written.
//
// An empty file opens as an empty text under its name. A file that cannot be
// read (missing, refused, not a regular file) is reported and the window
// becomes untitled; one larger than kMaxFileBytes is reported as too large and
// the window keeps its name but shows and saves nothing, so that no save can
// write over the file. Before a save replaces the file, a file changed on disk
// since the window read or saved it (by another window, say) is replaced only
// after a Yes to "File "<name>" has changed on disk since this window read or
// saved it.  Replace it?".
class TFileWindow : public TWindow {
  public:
    // Files of up to kMaxFileBytes bytes can be loaded; the edit accepts no
    // text beyond that size, so every file it saves can be loaded again.
    static constexpr std::size_t kMaxFileBytes = 32766;

    // An empty fileName opens an untitled, empty window.
    TFileWindow(TWindow* parent, std::string title, std::string fileName);
    ~TFileWindow() override;

    // Builds the menu bar and the edit inside the window, then loads the file.
    void SetupWindow() override;
    // The close check: unchanged text may close; changed text asks whether to
    // save (Yes: close only when the save succeeded; No: discard; Cancel: stay).
    bool CanClose() override;

    // Names the menu template the menu bar is built from (before Create).
    void AssignMenu(std::string menuName);
    // Commands of the menu bar, by menu item id; the default does nothing.
    virtual void HandleCommand(int id);

    // Saves changed text (an untitled window asks for a file name first).
    // True when the file now holds the text: also when nothing had changed.
    bool Save();

    // The file's name; empty while the window is untitled.
    const std::string& FileName() const { return fileName_; }
    bool IsChanged() const { return changed_; }
    // The bytes a save would write.
    std::string TextBytes() const;
    // The edit control; nullptr before Create. For the platform and tests.
    QPlainTextEdit* Editor() const;

  protected:
    // The edit and the menu bar go with the window; a window made again builds
    // its own.
    void CleanupWindow() override;

  private:
    void BuildClientArea();
    void LoadFile();
    void MarkUntitled();
    std::optional<std::string> AskSaveAsName();
    bool WriteText(const std::string& path);
    void UpdateCaption();

    // The title the caption starts with (Title holds the whole caption).
    std::string baseTitle_;
    std::string fileName_;
    std::string menuName_;
    bool changed_ = false;
    bool loading_ = false;
    // The file's bytes as this window last read or saved them; nothing while
    // it has not (untitled, or the file could not be read).
    std::optional<std::string> diskBytes_;
    // The file is too large to edit: the window shows nothing and saves nothing.
    bool tooLarge_ = false;
    SystemTextEncoding encoding_ = SystemTextEncoding::kUtf8;
    bool byteOrderMark_ = false;
    bool lfLineEnds_ = false;
    struct EditImpl;
    std::unique_ptr<EditImpl> edit_;
};

}  // namespace lemvo
