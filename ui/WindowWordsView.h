#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ResultsTable.h"
#include "lexidrift/TextWords.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QThread;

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
  /// True while the text is read to find its words (on a thread of its own).
  bool Reading() const { return reading_ != nullptr; }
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
  // What a pass over a text is given (copied: it runs on another thread) and what it finds.
  struct Request {
    std::string base;               // the reports' common name
    std::string file;               // a run's text; empty for reports opened from disk
    std::optional<InputMode> mode;  // a run's
    bool caseSensitive = true;      // a run's
    AnsiCodepage ansi;
    CountedWindows counted;
  };
  struct Found {
    std::shared_ptr<const TextWords> words;
    QString problem;
  };
  // The text's words: the run's input file, or the text found beside the reports.
  static Found FindWords(const Request& request);
  void ReadEnded();

  std::shared_ptr<const ReportSet> reports_;
  std::shared_ptr<const TextWords> words_;
  QString name_;
  std::uint64_t trial_ = 0;
  WindowCounts shown_;
  WindowCounts series_;
  std::map<std::string, std::shared_ptr<const TextWords>> found_;  // by report base
  std::string wanted_;                // the report base of the text shown
  std::unique_ptr<QThread> reading_;  // the pass under way
  Found result_;                      // what it found, once it has ended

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
