#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ResultsTable.h"
#include "lexidrift/TextWords.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace lexidrift {

/// The words of one window of a text, in their context: the text around the window read back
/// from the input file (TextWords), decoded and cut as the run cut it, so that the words shown
/// are the words counted. In the window, repeated words and hapaxes are marked in two styles; the
/// window's place, its types and hapaxes counted from the words shown, and the series' line for
/// it are above. Steps go to the previous and the next window and to the next local minimum of
/// types. A run's text is its input file; reports opened from disk look for theirs beside them
/// (FindTextOf) and say so when it is not there. A window of its own, kept by the results window.
class WindowWordsView : public QWidget {
 public:
  /// Words shown before and after the window.
  static constexpr std::uint64_t kContextWords = 60;
  /// The property of the text's formats that holds a window word's number in the window (from
  /// 0), on each piece of the word.
  static constexpr int kWordProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1

  explicit WindowWordsView(QWidget* parent = nullptr);
  ~WindowWordsView() override;

  /// Shows window `trial` of `text`, whose reports must be loaded; `ansi` decodes a text without
  /// a byte-order mark (a run's own code page, or the window's for reports opened from disk).
  void ShowWindow(const TextResult& text, const AnsiCodepage& ansi, std::uint64_t trial);

  std::uint64_t Trial() const { return trial_; }
  /// The types and hapaxes among the words shown in the window.
  WindowCounts ShownCounts() const { return shown_; }
  /// The series' types and hapaxes of the window.
  WindowCounts SeriesCounts() const { return series_; }
  /// Why no words are shown, or what a step found; empty when there is nothing to say.
  QString Note() const;

  void PreviousWindowClick();
  void NextWindowClick();
  void NextMinimumClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void ShowTrial(std::uint64_t trial);
  void ShowProblem(const QString& problem);
  // The text's words: the run's input file, or the text found beside the reports; kept for the
  // next window of the same text.
  std::shared_ptr<const TextWords> WordsOf(const TextResult& text, const AnsiCodepage& ansi,
                                           QString& problem);

  std::shared_ptr<const ReportSet> reports_;
  std::shared_ptr<const TextWords> words_;
  QString name_;
  std::uint64_t trial_ = 0;
  WindowCounts shown_;
  WindowCounts series_;
  std::map<std::string, std::shared_ptr<const TextWords>> found_;  // by report base

  QLabel* Position;
  QLabel* Counts;
  QLabel* Legend;
  QLabel* WordsNote;
  QTextEdit* WordsText;
  QPushButton* PreviousWindow;
  QPushButton* NextWindow;
  QPushButton* NextMinimum;
};

}  // namespace lexidrift
