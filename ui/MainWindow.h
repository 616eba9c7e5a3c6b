#pragma once

#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Anchors.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

namespace lexidrift {

class BackgroundRun;
class Dialogs;
class FileListEdit;
class LagSizeEdit;
class TfrmResults;

/// The main window ("hlavní": main): the file list, the input mode, the lag size and case
/// sensitivity, and the buttons that add files, start the processing run and show the info window.
class THlavniForm : public QWidget {
 public:
  static constexpr QSize kClientSize{533, 388};
  /// No control covers another down to this size.
  static constexpr QSize kMinimumClientSize{514, 200};
  /// Asked when the window is closed during a run.
  static constexpr char kCloseQuestion[] = "A run is in progress. Stop it and close Lexidrift?";

  explicit THlavniForm(QWidget* parent = nullptr);
  ~THlavniForm() override;

  /// Replaces the modal dialogs (tests answer them through this); nullptr restores the real ones.
  void SetDialogs(Dialogs* dialogs);

  /// How long a run goes before its progress display shows (a second unless tests change it).
  void SetProgressDelay(std::chrono::milliseconds delay);

  /// Appends the files picked in the open dialog to the file list, one a line.
  void Otevři2Click();
  /// Runs the processing run on the file list with the settings of the controls, on a worker
  /// thread while the window repaints but takes no input; returns when the run has ended.
  void ProcessClick();
  /// Shows the info window in front and activates it.
  void InfoClick();
  /// Shows the results window in front and activates it.
  void ResultsClick();
  /// The results window, made on first use.
  TfrmResults& ResultsWindow();

  /// Selects line `line` (from 0) of the file list and scrolls it into view.
  void SelectListLine(int line);
  /// Shows `fileList` in the file list; `endsWithBreak` keeps a final line break.
  void ShowFileList(const std::vector<std::string>& fileList, bool endsWithBreak);

  /// Brings the window back if it is minimised, so that a box of the run shows over it and the
  /// window can be restored after.
  void Unminimise();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  std::unique_ptr<QFileDialog> CreateOpenDialog();

  Anchors anchors_{kClientSize};
  Dialogs* dialogs_;
  TfrmResults* frmResults_ = nullptr;
  std::chrono::milliseconds progressDelay_{1000};
  BackgroundRun* run_ = nullptr;  // the run going on, if one is
  bool closeAfterRun_ = false;    // the user chose to stop the run and close

  FileListEdit* JmenoZpracovavany;  // "names being processed": the file list, a path a line
  QPushButton* Otevři2;             // "open": adds files picked in the open dialog
  QComboBox* InputDruh;             // "input kind": the input mode
  QCheckBox* ChCaseSensitive;
  QCheckBox* ChGrowth;
  QPushButton* Process;
  QPushButton* Results;
  QPushButton* Info;
  LagSizeEdit* VelikostLagu;  // "lag size"
  QLabel* VelikostLaguLab;    // "lag size" label
};

/// The program's main window ("main form").
extern THlavniForm* HlavniForm;

}  // namespace lexidrift
