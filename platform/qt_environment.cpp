/*
 * Answers the program's prompts with Qt widgets: a file question builds a dialog on the stack,
 * runs it modally and turns the outcome into a path, or into an empty optional when the user
 * dismisses it. Proposed paths go in through FromSystemText and chosen ones come back through
 * ToSystemText, so callers deal in std::string only. The two typed save dialogs share one helper
 * driven by a table of file types. The single environment object keeps no state between calls.
 */
#include "platform/qt_environment.h"

#include <span>

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "platform/program_resources.h"
#include "platform/screen_message_box.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// Pairs a name filter as the dialog lists it with the extension, without its dot, that
// setDefaultSuffix takes. The filter text doubles as the key by which the chosen type is found
// again.
struct PictureFilter {
    const char* filter;
    const char* suffix;
};
// The first entry is the type the dialog starts with, so a report named without an extension
// becomes a PDF unless the user picks HTML.
constexpr PictureFilter kReportFilters[] = {
    {"PDF document (*.pdf)", "pdf"},
    {"HTML page (*.html)", "html"},
};
constexpr PictureFilter kPictureFilters[] = {
    {"SVG picture (*.svg)", "svg"},
    {"PNG image (*.png)", "png"},
    {"PDF document (*.pdf)", "pdf"},
};

// A save dialog offering the given file types.
std::optional<std::string> AskTypedFileName(QWidget* parent, const std::string& proposed,
                                            const char* caption,
                                            std::span<const PictureFilter> types) {
    QFileDialog dialog(parent, QString::fromUtf8(caption), QDir::currentPath());
    // DontConfirmOverwrite stays unset here, so Qt's dialog asks about an existing file itself,
    // unlike in AskSaveAsName.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureFilter& f : types) {
        filters << QString::fromLatin1(f.filter);
    }
    dialog.setNameFilters(filters);
    // The dialog starts on the first filter without a filterSelected signal, so its suffix is set
    // by hand. This needs at least one entry in `types`.
    dialog.setDefaultSuffix(QString::fromLatin1(types[0].suffix));
    dialog.selectFile(FromSystemText(proposed));
    // A name typed without an extension takes the one of the chosen file type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, types](const QString& f) {
                         // Picking "PNG image (*.png)" matches the second picture entry and sets
                         // "png", so a typed "plot" comes back as "plot.png".
                         for (const PictureFilter& candidate : types) {
                             if (f == QString::fromLatin1(candidate.filter)) {
                                 dialog.setDefaultSuffix(QString::fromLatin1(candidate.suffix));
                             }
                         }
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return ToSystemText(dialog.selectedFiles().constFirst());
}

class QtProgramEnvironment final : public ProgramEnvironment {
  public:
    int AskMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type,
                      std::string_view detail) override {
        return ShowMessageBoxOnScreen(owner, text, caption, type, detail);
    }

    std::optional<std::string> AskSaveAsName(QWidget* parent,
                                             const std::string& proposed) override {
        QFileDialog dialog(parent, QStringLiteral("Save As"), QDir::currentPath());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The question about an existing file is asked by the window, as every
        // other message of the window.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.selectFile(FromSystemText(proposed));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            return ToSystemText(dialog.selectedFiles().constFirst());
        }
        return std::nullopt;
    }

    std::optional<std::string> AskPictureFileName(QWidget* parent,
                                                  const std::string& proposed) override {
        return AskTypedFileName(parent, proposed, "Save picture as", kPictureFilters);
    }

    std::optional<std::string> AskReportFileName(QWidget* parent,
                                                 const std::string& proposed) override {
        return AskTypedFileName(parent, proposed, "Export report", kReportFilters);
    }

    std::optional<std::string> AskOpenFileName(QWidget* parent, const std::string& caption,
                                               const std::string& filter) override {
        QFileDialog dialog(parent, FromSystemText(caption), QDir::currentPath());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The second filter lets the user reach a file whose extension does not match the caller's
        // filter.
        dialog.setNameFilters({FromSystemText(filter), QStringLiteral("All files (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return ToSystemText(dialog.selectedFiles().constFirst());
    }

    void ModalRunStarted(TDialog&) override {}

    const ResourceScript& Resources() override { return EmbeddedResources(); }
};

}  // namespace

ProgramEnvironment& QtEnvironment() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between prompts.
    static QtProgramEnvironment environment;
    return environment;
}

}  // namespace lemvo
