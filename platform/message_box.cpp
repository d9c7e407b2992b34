/*
 * Hands message boxes to the current program environment and builds the wording of two file
 * messages on top of that call.
 */
#include "platform/message_box.h"

#include "platform/program_environment.h"

namespace lemvo {

int DefaultMessageBoxAnswer(UINT type) {
    // The mask drops the icon bits, so MB_YESNO | MB_ICONEXCLAMATION is matched as MB_YESNO and
    // gives IDNO.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type,
               std::string_view detail) {
    return CurrentEnvironment().AskMessageBox(owner, text, caption, type, detail);
}

bool AskToReplaceFile(HWND owner, std::string_view fileName) {
    std::string text = "File \"";
    text.append(fileName);
    text.append("\" already exists.  Replace it?");
    // Any answer but Yes, including the one for a closed box, means the file is not to be
    // replaced.
    return MessageBox(owner, text, "Save As", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void ShowWriteFailure(HWND owner, std::string_view fileName, std::string_view caption,
                      std::string_view reason) {
    std::string text = "Unable to write file \"";
    text.append(fileName);
    text.append("\" to disk");
    MessageBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION, reason);
}

}  // namespace lemvo
