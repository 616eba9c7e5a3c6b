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

/// `text` with a zero-width space between the characters of every run of 20 or more without a
/// space, so that a long path wraps anywhere in a box instead of running past its edge.
QString WrappableText(const QString& text);

/// The windows' modal dialogs behind one seam, so tests can answer them without a modal loop.
/// The real dialogs are this class itself; a test overrides the functions. Boxes belong to
/// `owner`, are centred on the screen, captioned with the program's title, and wrap long paths.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// A plain message box: no icon, one OK button.
  virtual void ShowMessage(QWidget* owner, const QString& text);

  /// The standard error box: error icon, one OK button.
  virtual void ShowError(QWidget* owner, const QString& text);

  /// A question: no icon, Yes and No, No the default. True for Yes.
  virtual bool Ask(QWidget* owner, const QString& text);

  /// Runs `dialog` modally: its selected files if the user confirms, nothing if they cancel.
  virtual std::optional<QStringList> RunFileDialog(QFileDialog& dialog);
};

}  // namespace lexidrift
