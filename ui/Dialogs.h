#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace lexidrift {

/// The program's title, which captions its message boxes: the executable's file name without
/// its folder, cut at its first ".", its first character upper-cased and the rest lower-cased
/// ("lexidrift" gives "Lexidrift", "ANALYSE.EXE" gives "Analyse").
QString ProgramTitle(const QString& executablePath);

/// The windows' modal dialogs behind one seam, so tests can answer them without a modal loop.
/// The real dialogs are this class itself; a test overrides the functions.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// A plain message box: no icon, one OK button, centred on the screen.
  virtual void ShowMessage(QWidget* owner, const QString& text);

  /// The standard error box: error icon, one OK button, centred on the screen.
  virtual void ShowError(QWidget* owner, const QString& text);

  /// Runs `dialog` modally: its selected files if the user confirms, nothing if they cancel.
  virtual std::optional<QStringList> RunFileDialog(QFileDialog& dialog);
};

}  // namespace lexidrift
