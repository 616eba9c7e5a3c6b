#pragma once

// The plain path of cutting: the lines of a decoded text cut into words, a word at a time. Tests
// hold the run's cutter to it.

#include <string>
#include <string_view>

#include "core/TextCutter.h"
#include "lexidrift/TextRules.h"
#include "tests/reference/PlainText.h"

namespace lexidrift {

/// Cuts the lines of one text into words by an input mode and passes them on, a word at a time.
class WordCutter : public LineSink {
 public:
  WordCutter(InputMode mode, WordSink& words);

  void Line(std::u16string_view line) override;
  /// Ends the text: in the delimited modes the last word, which ends with CR LF, goes out here.
  void End();

 private:
  void CutRuns(std::u16string_view line);
  void CutDelimited(std::u16string_view line);

  InputMode mode_;
  WordSink& words_;
  std::u16string word_;  // a word that does not lie whole in one line's view
};

}  // namespace lexidrift
