#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace lemvo {

// Lets a window take files dropped onto it: installed on `target`, it accepts a
// drag that carries one local file and hands its path to `open` on the drop.
class FileDropFilter : public QObject {
    Q_OBJECT

  public:
    FileDropFilter(QWidget* target, std::function<void(const std::string& path)> open);

    // Takes file drops on `widget` too: a field that takes dropped text would
    // otherwise take the file's name as text.
    void AddTarget(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const std::string&)> open_;
};

}  // namespace lemvo
