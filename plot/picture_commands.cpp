#include "plot/picture_commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <array>
#include <clocale>
#include <iostream>
#include <memory>
#include <ostream>

#include "plot/peaks_picture.h"
#include "plot/plot_picture.h"
#include "plot/report_pdf.h"
#include "plot/report_peaks.h"

namespace lemvo {

namespace {

constexpr std::array kPictureCommands{
    PictureCommand{"plot", RunPlotCommand},
    PictureCommand{"peaks", RunPeaksDrawingCommand},
    PictureCommand{"fit", RunFitReportCommand},
};

// Fonts and painting need a GUI application; the tool shows no window, so it
// runs one on the offscreen platform for the length of the command.
class OffscreenApplication {
  public:
    OffscreenApplication() {
        if (QCoreApplication::instance() == nullptr) {
            application_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
            // The application takes the desktop's locale; the system's reasons
            // for a failed write stay in the words lemvo-cli gives for its own.
            std::setlocale(LC_MESSAGES, "C");
        }
    }

  private:
    std::array<char*, 4> argv_{const_cast<char*>("lemvo-plot"), const_cast<char*>("-platform"),
                               const_cast<char*>("offscreen"), nullptr};
    int argc_ = 3;
    std::unique_ptr<QGuiApplication> application_;
};

// The toolkit's notes on the offscreen platform (a missing runtime directory,
// font substitutions) concern no command line; the user sees only the tool's
// own one-line messages, and the toolkit's errors.
void DropToolkitNotes(QtMsgType type, const QMessageLogContext& /*context*/,
                      const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::cerr << message.toStdString() << '\n';
    }
}

}  // namespace

std::span<const PictureCommand> PictureCommands() {
    return kPictureCommands;
}

int RunPictureCommand(const CommandDefinition& command, std::span<const std::string> /*words*/,
                      const Arguments& args, std::ostream& out, std::ostream& err) {
    for (const PictureCommand& picture : PictureCommands()) {
        if (picture.name == command.name) {
            qInstallMessageHandler(DropToolkitNotes);
            const OffscreenApplication application;
            return picture.run(args, out, err);
        }
    }
    return ReportError(err, std::string(command.name) + " draws no picture in lemvo-plot",
                       kExitFailure);
}

}  // namespace lemvo
