// What the editors' dialogs share: a fixed client area centred on the screen, OK and Cancel
// buttons, fixed-pitch memos, and the file dialogs (which a host or a test may replace).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QFont;
class QPushButton;
class QPlainTextEdit;
class QWidget;

namespace qz {

class TQZ_Dialog : public QDialog {
 public:
  // A dialog of that client size (never resized), centred on the screen.
  TQZ_Dialog(QWidget* Parent, int Width, int Height, const QString& Caption);

  QPushButton* OKButton = nullptr;      // the default button: closes with the OK result
  QPushButton* CancelButton = nullptr;  // the cancel key: closes with the cancel result

 protected:
  // A row with the OK and Cancel buttons at its right end.
  QWidget* MakeButtonRow();
};

// A memo in a fixed-pitch font that fills its page.
QPlainTextEdit* MakeFixedMemo(QWidget* Parent);

// The file dialogs. `Filter` is in the framework's "Description|*.ext|…" form; the result is
// the chosen file name, or "" when the user cancelled. The save dialog asks before replacing a
// file; `DefaultSuffix` is added to a name typed without one.
using TFileChooser =
    std::function<std::string(QWidget* Parent, bool Save, const std::string& Filter, const std::string& DefaultSuffix)>;
std::string ChooseFile(QWidget* Parent, bool Save, const std::string& Filter, const std::string& DefaultSuffix = "");
// Replaces the file dialogs (null restores them); for scripted and headless use.
void SetFileChooser(TFileChooser Chooser);

// Runs `Action`; an exception from it is reported in an error message box, as a host reports
// an editor's failure, and the dialog stays as it was.
void RunReporting(QWidget* Parent, const std::function<void()>& Action);

}  // namespace qz
