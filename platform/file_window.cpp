#include "platform/file_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/program_environment.h"
#include "platform/program_resources.h"

#include "files/atomic_write.h"
#include "files/regular_file.h"

namespace lemvo {

namespace {

constexpr QChar kParagraphSeparator(0x2029);
constexpr const char* kUntitledCaption = "(Untitled)";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kProposedFileName = "minerals.dat";

constexpr const char* kTooLargeMessage = "File \"%s\" is too large for the editor";
constexpr const char* kChangedOnDiskQuestion =
    "File \"%s\" has changed on disk since this window read or saved it.  Replace it?";

// What reading a file for the editor found.
struct FileBytes {
    enum class State { kRead, kTooLarge, kUnreadable };
    State state = State::kUnreadable;
    std::string bytes;     // the whole file, for kRead
    std::size_t size = 0;  // its size, for kTooLarge
    std::string reason;    // the system's reason, for kUnreadable (may be empty)

    bool missing = false;  // kUnreadable because there is no such file

    // Whether replacing the file would discard something other than the bytes
    // `known`: a file that is gone holds nothing to lose.
    bool Differs(const std::string& known) const {
        return state == State::kRead ? bytes != known : !missing;
    }
};

// Reads a regular file of at most TFileWindow::kMaxFileBytes bytes whole. Only
// a regular file is read (files/regular_file.h): a FIFO would block the program
// until a writer came, a device might never end.
FileBytes ReadFileBytes(const std::string& path) {
    FileBytes result;
    RegularFile file(path);
    switch (file.failure()) {
        case RegularFile::Failure::kNone:
            break;
        case RegularFile::Failure::kMissing:
            result.missing = true;
            result.reason = file.error();
            return result;
        case RegularFile::Failure::kDirectory:
            result.reason = std::strerror(EISDIR);
            return result;
        case RegularFile::Failure::kNotRegular:
            result.reason = "It is not a regular file.";
            return result;
        case RegularFile::Failure::kPermission:
        case RegularFile::Failure::kSystem:
            result.reason = file.error();
            return result;
    }
    if (file.size() > TFileWindow::kMaxFileBytes) {
        result.state = FileBytes::State::kTooLarge;
        result.size = static_cast<std::size_t>(file.size());
        return result;
    }
    // One byte beyond the limit tells a file that grew meanwhile.
    std::string bytes(TFileWindow::kMaxFileBytes + 1, '\0');
    const std::size_t have = file.Fill(bytes.data(), bytes.size());
    if (file.errorNumber() != 0) {
        result.reason = file.error();
        return result;
    }
    if (have > TFileWindow::kMaxFileBytes) {
        result.state = FileBytes::State::kTooLarge;
        result.size = have;
        return result;
    }
    bytes.resize(have);
    result.state = FileBytes::State::kRead;
    result.bytes = std::move(bytes);
    return result;
}

// The caption of the program's message boxes: the application's title.
std::string ApplicationTitle() {
    const TApplication* app = GetApplicationObject();
    return app != nullptr && !app->Name.empty() ? app->Name : std::string(kProgramCaption);
}

std::string Replace(std::string text, std::string_view placeholder, std::string_view value) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// The edit area: a plain-text edit that takes no input beyond the size limit
// of the saved bytes. `savedSize` tells the size the text would have as saved
// bytes; every insertion (typing, Enter, paste, drop, input method) is checked
// before it happens, and one that would exceed the limit is refused (a paste
// is cut to what fits).
class LimitedTextEdit : public QPlainTextEdit {
  public:
    LimitedTextEdit(QWidget* parent, std::function<std::size_t(const QString&)> savedSize)
        : QPlainTextEdit(parent), savedSize_(std::move(savedSize)) {}

    // The window object is gone: the edit takes no more input.
    void Detach() {
        savedSize_ = nullptr;
        setReadOnly(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Every line break is a plain one (no soft line separator), so each
            // shows and saves as a line end of the file.
            if (!isReadOnly() && Fits(QString(kParagraphSeparator))) {
                textCursor().insertBlock();
                ensureCursorVisible();
            }
            event->accept();
            return;
        }
        const QString text = event->text();
        if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !Fits(text)) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override {
        if (source == nullptr || !source->hasText() || isReadOnly()) {
            return;
        }
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\n'), kParagraphSeparator);
        // The longest prefix that fits (whole characters only).
        qsizetype low = 0;
        qsizetype high = text.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (Fits(text.left(mid))) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        if (low > 0 && low < text.size() && text.at(low - 1).isHighSurrogate()) {
            --low;
        }
        if (low == 0) {
            return;
        }
        textCursor().insertText(text.left(low));
        ensureCursorVisible();
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!event->commitString().isEmpty() && !Fits(event->commitString())) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

  private:
    // Whether the text with the selection replaced by `insert` stays within the limit.
    bool Fits(const QString& insert) const {
        if (!savedSize_) {
            return false;
        }
        const QTextCursor cursor = textCursor();
        const QString raw = document()->toRawText();
        const qsizetype start = std::clamp<qsizetype>(cursor.selectionStart(), 0, raw.size());
        const qsizetype end = std::clamp<qsizetype>(cursor.selectionEnd(), start, raw.size());
        QString result = raw.left(start);
        result += insert;
        result += raw.mid(end);
        return savedSize_(result) <= TFileWindow::kMaxFileBytes;
    }

    std::function<std::size_t(const QString&)> savedSize_;
};

}  // namespace

struct TFileWindow::EditImpl {
    QPointer<LimitedTextEdit> edit;
    QPointer<QMenuBar> menuBar;
    // The context of every connection that calls back into the window object:
    // deleting it disconnects them.
    std::unique_ptr<QObject> context;
};

TFileWindow::TFileWindow(TWindow* parent, std::string title, std::string fileName)
    : TWindow(parent, title),
      baseTitle_(std::move(title)),
      fileName_(std::move(fileName)),
      edit_(std::make_unique<EditImpl>()) {}

// The connections to the edit and the menu go with the object (their context),
// even while the widgets still wait for their deletion.
TFileWindow::~TFileWindow() {
    if (edit_->edit) {
        edit_->edit->Detach();
    }
}

void TFileWindow::CleanupWindow() {
    if (edit_->edit) {
        edit_->edit->Detach();
    }
    edit_->edit = nullptr;
    edit_->menuBar = nullptr;
    edit_->context.reset();
    TWindow::CleanupWindow();
}

void TFileWindow::AssignMenu(std::string menuName) {
    menuName_ = std::move(menuName);
}

void TFileWindow::HandleCommand(int /*id*/) {}

QPlainTextEdit* TFileWindow::Editor() const {
    return edit_->edit.data();
}

void TFileWindow::SetupWindow() {
    TWindow::SetupWindow();
    BuildClientArea();
    LoadFile();
}

void TFileWindow::BuildClientArea() {
    QWidget* window = Widget();
    if (window == nullptr || edit_->edit) {
        return;
    }

    edit_->context = std::make_unique<QObject>();
    QObject* context = edit_->context.get();
    auto* edit = new LimitedTextEdit(nullptr, [this](const QString& raw) {
        QString text = raw;
        text.replace(kParagraphSeparator, QString::fromLatin1(lfLineEnds_ ? "\n" : "\r\n"));
        return ToSystemText(text, encoding_).size() + (byteOrderMark_ ? 3 : 0);
    });
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The selection stays visible while the window is inactive.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    edit->setPalette(palette);
    edit_->edit = edit;

    QMenuBar* menuBar = nullptr;
    if (!menuName_.empty()) {
        const MenuTemplate* menu = nullptr;
        try {
            menu = ProgramResources().FindMenu(menuName_);
        } catch (const ResourceScriptError&) {
            menu = nullptr;
        }
        if (menu != nullptr) {
            menuBar = new QMenuBar(nullptr);
            const auto addItems = [this, context](
                                      auto& self, QWidget* target,
                                      const std::vector<MenuItemTemplate>& items) -> void {
                for (const MenuItemTemplate& item : items) {
                    const QString text = FromSystemText(item.text);
                    if (item.popup) {
                        auto* popup = new QMenu(text, target);
                        self(self, popup, item.items);
                        if (auto* bar = qobject_cast<QMenuBar*>(target)) {
                            bar->addMenu(popup);
                        } else {
                            static_cast<QMenu*>(target)->addMenu(popup);
                        }
                    } else {
                        auto* action = new QAction(text, target);
                        const int id = item.id;
                        QObject::connect(action, &QAction::triggered, context,
                                         [this, id] { HandleCommand(id); });
                        target->addAction(action);
                    }
                }
            };
            addItems(addItems, menuBar, menu->items);
        }
    }
    edit_->menuBar = menuBar;

    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
        if (menuBar != nullptr) {
            mainWindow->setMenuBar(menuBar);
        }
        mainWindow->setCentralWidget(edit);
    } else {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (menuBar != nullptr) {
            layout->setMenuBar(menuBar);
        }
        layout->addWidget(edit);
    }
    window->setFocusProxy(edit);
    edit->setFocus();

    QObject::connect(edit->document(), &QTextDocument::contentsChange, context,
                     [this](int /*position*/, int removed, int added) {
                         if (!loading_ && (removed != 0 || added != 0)) {
                             changed_ = true;
                         }
                     });
}

void TFileWindow::LoadFile() {
    QPlainTextEdit* edit = Editor();
    const FileBytes file = fileName_.empty() ? FileBytes{} : ReadFileBytes(fileName_);
    const bool loaded = file.state == FileBytes::State::kRead;

    loading_ = true;
    if (loaded) {
        encoding_ = DetectSystemTextEncoding(file.bytes);
        std::string_view body = file.bytes;
        byteOrderMark_ =
            encoding_ == SystemTextEncoding::kUtf8 && body.substr(0, 3) == kByteOrderMark;
        if (byteOrderMark_) {
            body.remove_prefix(3);
        }
        // LF line ends are kept when no line of the file ends with CR LF.
        const bool hasLf = body.find('\n') != std::string_view::npos;
        lfLineEnds_ = hasLf && body.find("\r\n") == std::string_view::npos;
        QString text = encoding_ == SystemTextEncoding::kUtf8
                           ? FromSystemText(body)
                           : QString::fromLatin1(body.data(), static_cast<qsizetype>(body.size()));
        if (edit != nullptr) {
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::Start);
        }
    } else {
        encoding_ = SystemTextEncoding::kUtf8;
        byteOrderMark_ = false;
        lfLineEnds_ = false;
        if (edit != nullptr) {
            edit->clear();
        }
    }
    loading_ = false;
    changed_ = false;
    diskBytes_ = loaded ? std::optional<std::string>(file.bytes) : std::nullopt;
    tooLarge_ = file.state == FileBytes::State::kTooLarge;

    switch (file.state) {
        case FileBytes::State::kRead:
            UpdateCaption();
            break;
        case FileBytes::State::kTooLarge: {
            // The window keeps the file's name but takes no text: an empty text
            // saved under that name would replace the whole list.
            if (edit != nullptr) {
                edit->setReadOnly(true);
            }
            UpdateCaption();
            MessageBox(HWindow, Replace(kTooLargeMessage, "%s", fileName_), ApplicationTitle(),
                       MB_OK | MB_ICONEXCLAMATION,
                       "It holds " + std::to_string(file.size) +
                           " bytes; the editor holds at most " + std::to_string(kMaxFileBytes) +
                           ". The file is left as it is.");
            break;
        }
        case FileBytes::State::kUnreadable: {
            const std::string name = fileName_;
            MarkUntitled();
            // An untitled window has no file to read: only a named file that
            // could not be read is reported.
            if (!name.empty()) {
                MessageBox(HWindow, Replace("Unable to read file \"%s\" from disk", "%s", name),
                           ApplicationTitle(), MB_OK | MB_ICONEXCLAMATION, file.reason);
            }
            break;
        }
    }
}

void TFileWindow::MarkUntitled() {
    fileName_.clear();
    UpdateCaption();
}

void TFileWindow::UpdateCaption() {
    const std::string name = fileName_.empty() ? std::string(kUntitledCaption) : fileName_;
    SetCaption(baseTitle_.empty() ? name : baseTitle_ + " - " + name);
    if (QPlainTextEdit* edit = Editor()) {
        edit->setAccessibleName(FromSystemText(name));
    }
}

std::string TFileWindow::TextBytes() const {
    const QPlainTextEdit* edit = Editor();
    if (edit == nullptr) {
        return {};
    }
    QString text = edit->document()->toRawText();
    text.replace(kParagraphSeparator, QString::fromLatin1(lfLineEnds_ ? "\n" : "\r\n"));
    std::string bytes = ToSystemText(text, encoding_);
    if (byteOrderMark_) {
        bytes.insert(0, kByteOrderMark);
    }
    return bytes;
}

bool TFileWindow::CanClose() {
    if (!changed_) {
        return true;
    }
    const std::string question = fileName_.empty()
                                     ? std::string("Untitled file has changed.  Save?")
                                     : Replace("File \"%s\" has changed.  Save?", "%s", fileName_);
    const int answer =
        MessageBox(HWindow, question, "File Changed", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
        return Save();
    }
    return answer == IDNO;
}

bool TFileWindow::Save() {
    if (!changed_) {
        return true;
    }
    if (tooLarge_) {
        return false;  // nothing can have been typed; never write over the file
    }
    if (fileName_.empty()) {
        const std::optional<std::string> chosen = AskSaveAsName();
        if (!chosen || chosen->empty()) {
            return false;  // cancelled: nothing saved
        }
        if (!WriteText(*chosen)) {
            return false;
        }
        fileName_ = *chosen;
        UpdateCaption();
        return true;
    }
    // Another window or program may have saved the file since this window read
    // or saved it: replacing it then discards that work, so only on a Yes.
    if (diskBytes_ && ReadFileBytes(fileName_).Differs(*diskBytes_) &&
        MessageBox(HWindow, Replace(kChangedOnDiskQuestion, "%s", fileName_), "File Changed",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return false;
    }
    return WriteText(fileName_);
}

bool TFileWindow::WriteText(const std::string& path) {
    const std::string bytes = TextBytes();
    // A text the load would refuse is not written either: the file stays loadable.
    if (bytes.size() > kMaxFileBytes) {
        ShowWriteFailure(HWindow, path, ApplicationTitle(),
                         "The text is larger than the " + std::to_string(kMaxFileBytes) +
                             " bytes the editor can open again.");
        return false;
    }
    const WriteResult written = WriteFileAtomically(path, bytes);
    if (!written.ok) {
        ShowWriteFailure(HWindow, path, ApplicationTitle(), written.error);
        return false;
    }
    changed_ = false;
    diskBytes_ = bytes;
    return true;
}

std::optional<std::string> TFileWindow::AskSaveAsName() {
    const std::string proposed =
        ToSystemText(QDir::current().absoluteFilePath(QString::fromLatin1(kProposedFileName)));
    std::string suggestion = proposed;
    for (;;) {
        const std::optional<std::string> chosen =
            CurrentEnvironment().AskSaveAsName(Widget(), suggestion);
        if (!chosen || chosen->empty()) {
            return std::nullopt;
        }
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(*chosen), error)) {
            return chosen;
        }
        // An existing file is replaced only when the user says so; otherwise
        // the file dialog comes again with that name.
        if (AskToReplaceFile(HWindow, *chosen)) {
            return chosen;
        }
        suggestion = *chosen;
    }
}

}  // namespace lemvo
