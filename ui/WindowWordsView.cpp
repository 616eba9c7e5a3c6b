/*
 * Shows one window of a text's words in context, with repeated words and hapaxes coloured and the
 * counts set beside the series' own. ShowWindow takes the reports and either reuses words found
 * earlier or starts a thread that runs FindWords; ReadEnded collects its result on the window's
 * own thread and passes on to ShowTrial or ShowProblem. The step buttons then call ShowTrial again
 * without a new pass. The worker gets a copy of its request and hands back its answer through
 * result_, which is read after the thread has been waited for.
 */
#include "WindowWordsView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFormat>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <unordered_map>

#include "PlotDrawing.h"
#include "ScreenFit.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ReportSet.h"

namespace lexidrift {

namespace {

using plot::Integer;

// Integer takes a double, which holds whole numbers exactly up to 2^53.
QString Count(std::uint64_t value) { return Integer(static_cast<double>(value)); }

// A stretch of the text as shown: every line break (CR, LF, CR LF) one new line.
QString Shown(std::u16string_view units) {
  QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
  // The pair goes first: replacing lone CRs before it would turn one CR LF into two new lines.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// The first trial after `from` where the types reach a local minimum: the first of a run of
// equal values with a greater one before it, and a greater one or the series' end after it.
std::optional<std::uint64_t> NextLocalMinimum(const SeriesSummary& series, std::uint64_t from) {
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
  const std::uint64_t count = series.Count();
  // No trial follows `from`, so there is nothing to search, and the read of the first value below
  // stays within the series.
  if (from + 1 >= count) return {};
  std::uint32_t previous = series.Values(from, 1)[0];
  // Set at each fall and left alone by equal values, so it marks the start of a flat run. With
  // types 5, 4, 4, 6 from trial 0, the fall at trial 1 sets it, the equal value at 2 keeps it, and
  // the rise at 3 returns 1. A rise with no fall before it is passed over.
  std::optional<std::uint64_t> candidate;
  for (std::uint64_t first = from + 1; first < count; first += kChunk) {
    const auto values = series.Values(first, std::min(kChunk, count - first));
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] < previous) {
        candidate = first + i;
      } else if (values[i] > previous && candidate) {
        return candidate;
      }
      // Carried over from one chunk to the next, so a fall or a flat run that crosses a chunk's
      // edge is still seen.
      previous = values[i];
    }
  }
  // The series ended without a rise: a last fall counts as a minimum, as in 5, 4, 4, which gives
  // trial 1; without any fall the result is empty.
  return candidate;
}

}  // namespace

// The header writes the number out without including QTextFormat; this stops the build if the two
// ever differ.
static_assert(WindowWordsView::kWordProperty == QTextFormat::UserProperty + 1);

WindowWordsView::WindowWordsView(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("WindowWords"));
  setWindowTitle(tr("Words of a window"));
  CreateControls();
  resize(760, 520);
  layout()->activate();
}

void WindowWordsView::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, such as a restore after minimizing; the size
  // and place the user chose are then left alone.
  if (!event->spontaneous()) FitToScreen(*this);
  QWidget::showEvent(event);
}

WindowWordsView::~WindowWordsView() {
  // The thread writes to result_, a member of this object, so it must end before the members are
  // destroyed.
  if (reading_) reading_->wait();
}

void WindowWordsView::CreateControls() {
  Position = new QLabel(this);
  Position->setObjectName(QStringLiteral("Position"));
  // File names go into this label; as plain text, characters such as < and & in them are not taken
  // for markup.
  Position->setTextFormat(Qt::PlainText);
  Position->setWordWrap(true);
  Counts = new QLabel(this);
  Counts->setObjectName(QStringLiteral("Counts"));
  Counts->setTextFormat(Qt::PlainText);
  Legend = new QLabel(this);
  Legend->setObjectName(QStringLiteral("Legend"));
  Legend->setTextFormat(Qt::RichText);
  Legend->setText(
      tr("In the window: <b><font color=\"#a0001c\">repeated words</font></b>, "
         "<u><font color=\"#006b45\">hapaxes</font></u>; the text around it in "
         "<font color=\"#808080\">grey</font>."));
  WordsNote = new QLabel(this);
  WordsNote->setObjectName(QStringLiteral("WordsNote"));
  WordsNote->setTextFormat(Qt::PlainText);
  WordsNote->setWordWrap(true);
  WordsNote->hide();
  WordsText = new QTextEdit(this);
  WordsText->setObjectName(QStringLiteral("WordsText"));
  WordsText->setReadOnly(true);
  WordsText->setTabChangesFocus(true);
  PreviousWindow = new QPushButton(tr("&Previous window"), this);
  PreviousWindow->setObjectName(QStringLiteral("PreviousWindow"));
  NextWindow = new QPushButton(tr("&Next window"), this);
  NextWindow->setObjectName(QStringLiteral("NextWindow"));
  NextMinimum = new QPushButton(tr("Next local &minimum of types"), this);
  NextMinimum->setObjectName(QStringLiteral("NextMinimum"));
  connect(PreviousWindow, &QPushButton::clicked, this, &WindowWordsView::PreviousWindowClick);
  connect(NextWindow, &QPushButton::clicked, this, &WindowWordsView::NextWindowClick);
  connect(NextMinimum, &QPushButton::clicked, this, &WindowWordsView::NextMinimumClick);

  auto* steps = new QHBoxLayout;
  steps->addWidget(PreviousWindow);
  steps->addWidget(NextWindow);
  steps->addWidget(NextMinimum);
  steps->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Position);
  layout->addWidget(Counts);
  layout->addWidget(Legend);
  layout->addWidget(WordsNote);
  layout->addWidget(WordsText, 1);
  layout->addLayout(steps);
}

QString WindowWordsView::Note() const {
  // isHidden() reports the label's own state, so the note can be read even while the whole window
  // is not on screen.
  return WordsNote->isHidden() ? QString() : WordsNote->text();
}

// Runs on the worker thread, so it is static and works from the request alone. A request with a
// mode comes from a run and names its file; one without a mode has its text looked for beside the
// reports. Either `words` is set or `problem` says why not.
WindowWordsView::Found WindowWordsView::FindWords(const Request& request) {
  Found found;
  try {
    if (request.mode) {
      // A run's text: its input file, as long as it still holds the words the run counted.
      auto read = std::make_shared<const TextWords>(
          request.file, TextWordRules{*request.mode, request.caseSensitive, request.ansi});
      if (HoldsWordsOf(*read, request.counted)) {
        found.words = std::move(read);
      } else {
        found.problem = tr("The text \"%1\" has changed since the run: its words are no longer "
                           "the ones its reports counted.")
                            .arg(QString::fromStdString(request.file));
      }
    } else if (auto beside = FindTextOf(request.base, request.counted, request.ansi)) {
      found.words = std::make_shared<const TextWords>(std::move(*beside));
    } else {
      found.problem = tr("The text of the reports \"%1\" is not beside them: no file there, no "
                         "newer than the reports, holds the words they counted.")
                          .arg(QString::fromStdString(request.base));
    }
  } catch (const std::exception& error) {
    // An exception that left the thread's function would end the program, so it is turned into a
    // message here.
    found.problem = QString::fromStdString(error.what());
  }
  return found;
}

void WindowWordsView::ShowWindow(const TextResult& text, const AnsiCodepage& ansi,
                                 std::uint64_t trial) {
  if (!text.reports) return;
  if (reading_) reading_->wait();  // one pass at a time: the one under way ends first
  // Called before wanted_ and the other members change, so that the finished pass is stored under
  // its own report base and not under the new one.
  ReadEnded();
  reports_ = text.reports;
  name_ = text.path;
  wanted_ = text.reportBase;
  // Kept for ReadEnded, which shows this trial once the words are found; ShowTrial brings it down
  // to the last window if it is too high.
  trial_ = std::min<std::uint64_t>(trial, reports_->Trials());
  show();
  raise();
  activateWindow();
  // Words found under another code page are not reused, as the text would be decoded differently;
  // the new pass then replaces them in found_.
  if (const auto kept = found_.find(text.reportBase);
      kept != found_.end() && kept->second->Rules().ansiCodepage.Name() == ansi.Name()) {
    words_ = kept->second;
    return ShowTrial(trial);
  }
  // The text is read once, on a thread of its own, to note where its words are.
  words_.reset();
  ShowProblem(tr("Reading the text to find its words..."));
  Request request;
  request.base = text.reportBase;
  request.ansi = ansi;
  request.counted = SampleWindows(*text.reports);  // here: the reports are read on this thread
  if (!text.file.empty() && text.modeIndex) {
    request.file = text.file;
    request.mode = kInputModes[static_cast<std::size_t>(*text.modeIndex)].mode;
    request.caseSensitive = text.caseSensitive.value_or(true);
  }
  reading_.reset(QThread::create([this, request] { result_ = FindWords(request); }));
  // The signal is sent from the worker thread and this object lives on the window's thread, so
  // ReadEnded is queued and runs there, where widgets may be touched.
  connect(reading_.get(), &QThread::finished, this, &WindowWordsView::ReadEnded);
  reading_->start();
}

void WindowWordsView::ReadEnded() {
  // ShowWindow may already have collected the pass before its queued signal arrives; there is then
  // nothing left to do.
  if (!reading_) return;
  reading_->wait();
  reading_.reset();
  Found found = std::move(result_);
  result_ = {};
  if (found.words) found_[wanted_] = found.words;
  if (found.words) {
    words_ = std::move(found.words);
    ShowTrial(trial_);
  } else {
    ShowProblem(found.problem);
  }
}

void WindowWordsView::ShowProblem(const QString& problem) {
  Position->setText(name_);
  Counts->clear();
  WordsText->clear();
  WordsNote->setText(problem);
  WordsNote->show();
  // ShowTrial sets the buttons again at its end, once a window is shown.
  for (QPushButton* button : {PreviousWindow, NextWindow, NextMinimum}) button->setEnabled(false);
}

void WindowWordsView::ShowTrial(std::uint64_t trial) {
  const ReportSet& reports = *reports_;
  if (reports.Trials() == 0) return ShowProblem(tr("The text has fewer words than L: no window."));
  // Trials count from 0, so the last is Trials() - 1. NextWindowClick relies on this limit when it
  // asks for one trial more.
  trial_ = std::min(trial, reports.Trials() - 1);
  const std::uint64_t lag = reports.lagSize;
  // Near the start fewer words come before the window. Trial 10 gives 10 and reads from word 0;
  // trial 100 gives 60 and reads from word 40, so with L = 50 the window is words 60 to 109 of the
  // stretch.
  const std::uint64_t before = std::min(trial_, kContextWords);
  WordStretch stretch;
  try {
    stretch = words_->Read(trial_ - before, before + lag + kContextWords);
    // The report's line, read back (it may have changed on disk since it was read).
    series_ = {reports.typeSeries.Values(trial_, 1)[0], reports.hapaxSeries.Values(trial_, 1)[0]};
  } catch (const std::exception& error) {
    return ShowProblem(QString::fromStdString(error.what()));
  }
  WordsNote->hide();
  shown_ = CountWindow(stretch, before, lag);

  Position->setText(tr("%1: window %2 of %3, words %4-%5 of %6")
                        .arg(name_, Count(trial_ + 1), Count(reports.Trials()), Count(trial_ + 1),
                             Count(trial_ + lag), Count(words_->Words())));
  QString counts =
      tr("types %1, hapaxes %2 (L = %3)").arg(shown_.types).arg(shown_.hapaxes).arg(lag);
  if (shown_.types != series_.types || shown_.hapaxes != series_.hapaxes) {
    counts += tr("; the reports say types %1, hapaxes %2").arg(series_.types).arg(series_.hapaxes);
  }
  Counts->setText(counts);

  // How often each word occurs in the window, as the run compares words.
  std::unordered_map<std::u16string_view, std::uint32_t> times;
  // The stretch can hold fewer words than were asked for, so the end is held to what was read.
  const std::size_t windowEnd = std::min(stretch.words.size(), before + lag);
  for (std::size_t i = before; i < windowEnd; ++i) ++times[stretch.words[i].counted];

  QTextCharFormat context;
  context.setForeground(QColor(128, 128, 128));
  QTextCharFormat inWindow;
  inWindow.setForeground(QColor(0, 0, 0));
  QTextCharFormat repeated = inWindow;
  repeated.setForeground(QColor(0xa0, 0x00, 0x1c));
  repeated.setFontWeight(QFont::Bold);
  QTextCharFormat hapax = inWindow;
  hapax.setForeground(QColor(0x00, 0x6b, 0x45));
  hapax.setFontUnderline(true);

  WordsText->clear();
  QTextCursor cursor(WordsText->document());
  int windowStart = 0;
  std::size_t at = 0;  // units of the stretch's text shown so far
  for (std::size_t i = 0; i < stretch.words.size(); ++i) {
    const WordStretch::Word& word = stretch.words[i];
    const bool within = i >= before && i < windowEnd;
    // The text handled with word i is the gap before it. The gap before the window's first word
    // and the one after its last are therefore grey, and those between window words are black.
    const bool betweenWindowWords = i > before && i < windowEnd;
    cursor.insertText(Shown(std::u16string_view(stretch.text).substr(at, word.begin - at)),
                      betweenWindowWords ? inWindow : context);
    // Taken from the cursor after the gap is inserted, because line breaks made shorter by Shown
    // make document positions differ from offsets in the stretch.
    if (i == before) windowStart = cursor.position();
    // The lookup uses the word's counted form while the text shown is the original, so spellings
    // the run treats as one word are all marked as repeated.
    QTextCharFormat format = !within ? context : times[word.counted] > 1 ? repeated : hapax;
    if (within) format.setProperty(kWordProperty, static_cast<int>(i - before));
    cursor.insertText(
        Shown(std::u16string_view(stretch.text).substr(word.begin, word.end - word.begin)), format);
    at = word.end;
  }
  QTextCursor start(WordsText->document());
  // Inserting left the view's place to chance for a long text; the caret is put at the window's
  // first word and scrolled into view.
  start.setPosition(windowStart);
  WordsText->setTextCursor(start);
  WordsText->ensureCursorVisible();

  PreviousWindow->setEnabled(trial_ > 0);
  NextWindow->setEnabled(trial_ + 1 < reports.Trials());
  NextMinimum->setEnabled(trial_ + 1 < reports.Trials());
}

void WindowWordsView::PreviousWindowClick() {
  // trial_ is unsigned: at 0, subtracting 1 would wrap to a huge number and ShowTrial would jump
  // to the last window.
  if (words_ && trial_ > 0) ShowTrial(trial_ - 1);
}

void WindowWordsView::NextWindowClick() {
  if (words_) ShowTrial(trial_ + 1);
}

void WindowWordsView::NextMinimumClick() {
  if (!words_) return;
  std::optional<std::uint64_t> minimum;
  try {
    minimum = NextLocalMinimum(reports_->typeSeries, trial_);
  } catch (const std::exception& error) {
    return ShowProblem(QString::fromStdString(error.what()));
  }
  if (minimum) {
    ShowTrial(*minimum);
  } else {
    // The current window stays on view with this note added; the next ShowTrial hides it.
    WordsNote->setText(tr("No local minimum of types after this window."));
    WordsNote->show();
  }
}

}  // namespace lexidrift
