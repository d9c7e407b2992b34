#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace lemvo {

// Lets a window take files dropped onto it: installed on `target`, it accepts a
// drag that carries local files and hands their paths to `open` on the drop.
class FileDropFilter : public QObject {
    Q_OBJECT

  public:
    using OpenSeveral = std::function<void(const std::vector<std::string>& paths)>;

    // Takes a drag of any number of local files, in the order the drag lists
    // them.
    FileDropFilter(QWidget* target, OpenSeveral open);

    // Takes file drops on `widget` too: a field that takes dropped text would
    // otherwise take the file's name as text.
    void AddTarget(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<std::string> Files(const QMimeData* data) const;

    OpenSeveral open_;
};

}  // namespace lemvo
