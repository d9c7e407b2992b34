/*
 * Filters the events of its widgets and turns a drop of local files into one call of open_. Files
 * judges enter, move and drop by the same rule, so what is accepted while hovering is what gets
 * opened. Events it does not take go on to the widget.
 */
#include "ui/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace lemvo {

FileDropFilter::FileDropFilter(QWidget* target, OpenSeveral open)
    : QObject(target), open_(std::move(open)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void FileDropFilter::AddTarget(QWidget* widget) {
    // Leaves the widget's acceptDrops setting alone, so that must already be on for drags to
    // arrive here.
    widget->installEventFilter(this);
}

// The local files a drag carries; none when it carries anything else (a web
// address among them).
std::vector<std::string> FileDropFilter::Files(const QMimeData* data) const {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
            // One unsuitable address refuses the whole drag, with the files gathered so far.
            return {};
        }
        files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!Files(drag->mimeData()).empty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = Files(drop->mimeData());
            if (!files.empty()) {
                drop->acceptProposedAction();
                open_(files);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lemvo
