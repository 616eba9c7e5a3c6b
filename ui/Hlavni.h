#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "ui/Anchors.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lexidrift {

class Dialogs;
class LagSizeEdit;

/// The main window: the file list, the input mode, the lag size and case sensitivity, and the
/// buttons that add files, start the processing run and show the info window.
class THlavniForm : public QWidget {
 public:
  static constexpr QSize kClientSize{533, 388};
  /// No control covers another down to this size.
  static constexpr QSize kMinimumClientSize{514, 200};

  explicit THlavniForm(QWidget* parent = nullptr);
  ~THlavniForm() override;

  /// Replaces the modal dialogs (tests answer them through this); nullptr restores the real ones.
  void SetDialogs(Dialogs* dialogs);

  /// Appends the files picked in the open dialog to the file list, one a line.
  void Otevři2Click();
  /// Runs the processing run on the file list with the settings of the controls.
  void ProcessClick();
  /// Shows the info window in front and activates it.
  void InfoClick();

  /// Shows `fileList` in the file list; `endsWithBreak` keeps a final line break.
  void ShowFileList(const std::vector<std::string>& fileList, bool endsWithBreak);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void CreateOpenDialog();

  Anchors anchors_{kClientSize};
  Dialogs* dialogs_;

  QPlainTextEdit* JmenoZpracovavany;
  QPushButton* Otevři2;
  QComboBox* InputDruh;
  QCheckBox* ChCaseSensitive;
  QPushButton* Process;
  QPushButton* Info;
  LagSizeEdit* VelikostLagu;
  QLabel* VelikostLaguLab;
  QFileDialog* OpenTextFileDialog;
};

/// The program's main window.
extern THlavniForm* HlavniForm;

/// Makes Qt keep the user's settings, such as the open dialog's last folder and history, in
/// `folder` instead of the user's config folder.
void KeepToolkitSettingsIn(const QString& folder);

/// Creates the main window (HlavniForm) and its info window (frmInfo), hidden.
void CreateWindows();

/// The program: start-up, the event loop until the main window is closed, the end.
int RunProgram(int& argc, char** argv);

}  // namespace lexidrift
