#include "BackgroundMeasures.h"

#include "ReplacedBytes.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lexidrift {

namespace {

// What the figures of the measures pass say about the text the run counted.
QString Changed(const TextSummary& counted, const TextSummary& now) {
  if (now.words != counted.words) {
    return QStringLiteral(
               "No measures: the text has changed since the run (%1 tokens now, %2 then).")
        .arg(now.words)
        .arg(counted.words);
  }
  if (now.trials != counted.trials || now.typeSum != counted.typeSum ||
      now.hapaxSum != counted.hapaxSum) {
    return QStringLiteral(
        "No measures: the text has changed since the run (its windows count differently now).");
  }
  return {};
}

}  // namespace

struct BackgroundMeasures::State {
  QObject* context;
  AnalysisSettings settings;
  std::vector<MeasuredText> texts;
  std::vector<std::uint64_t> sizes;  // each file's size when the pass began
  std::uint64_t bytes = 0;           // theirs in all
  std::function<void(const MeasuresOutcome&)> done;
  std::function<void(const BackgroundMeasures*)> ended;
  const BackgroundMeasures* pass = nullptr;

  std::atomic<std::size_t> next = 0;                      // the next text a worker takes
  std::atomic<bool> cancelled = false;                    // set on the context's thread only
  std::size_t handedOver = 0;                             // on the context's thread only
  std::atomic<std::uint64_t> measuredBytes = 0;           // the sizes of the texts finished
  std::unique_ptr<std::atomic<std::uint64_t>[]> reading;  // read of each worker's text
  std::atomic<unsigned> running = 0;

  // Runs `function` on the context's thread, unless the context is gone by then.
  template <typename Function>
  void Post(Function function) {
    QMetaObject::invokeMethod(context, std::move(function), Qt::QueuedConnection);
  }
};

namespace {

// A worker's side of a text: its bytes read, and Cancel.
class WorkerProgress : public RunMessages {
 public:
  WorkerProgress(std::atomic<std::uint64_t>& read, const std::atomic<bool>& cancelled)
      : read_(read), cancelled_(cancelled) {}
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  void BytesRead(std::uint64_t bytes) override { read_.store(bytes, std::memory_order_relaxed); }
  bool CancelRequested() override { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t>& read_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace

BackgroundMeasures::BackgroundMeasures(QObject* context, const AnalysisSettings& settings,
                                       std::vector<MeasuredText> texts, unsigned threads,
                                       std::function<void(const MeasuresOutcome&)> done,
                                       std::function<void(const BackgroundMeasures*)> ended)
    : state_(std::make_shared<State>()) {
  State& state = *state_;
  state.context = context;
  state.settings = settings;
  state.settings.measures = true;
  state.settings.series = false;
  state.texts = std::move(texts);
  state.done = std::move(done);
  state.ended = std::move(ended);
  state.pass = this;
  for (const MeasuredText& text : state.texts) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(text.path, error);
    state.sizes.push_back(error ? 0 : static_cast<std::uint64_t>(size));
    state.bytes += state.sizes.back();
  }
  const auto count =
      static_cast<unsigned>(std::clamp<std::size_t>(state.texts.size(), 1, std::max(threads, 1U)));
  state.reading = std::make_unique<std::atomic<std::uint64_t>[]>(count);
  state.running = count;
  workers_.reserve(count);
  for (unsigned worker = 0; worker < count; ++worker) {
    workers_.emplace_back([this, worker] { Work(worker); });
  }
}

BackgroundMeasures::~BackgroundMeasures() {
  state_->cancelled = true;
  for (std::thread& worker : workers_) worker.join();
}

void BackgroundMeasures::Cancel() { state_->cancelled = true; }

bool BackgroundMeasures::Cancelled() const { return state_->cancelled; }

std::size_t BackgroundMeasures::Texts() const { return state_->texts.size(); }

std::size_t BackgroundMeasures::TextsDone() const { return state_->handedOver; }

double BackgroundMeasures::Share() const {
  const State& state = *state_;
  if (state.bytes == 0) {
    return state.texts.empty()
               ? 1.0
               : static_cast<double>(state.handedOver) / static_cast<double>(state.texts.size());
  }
  // In halves of bytes: a finished text's twice, a text being read its bytes read so far.
  std::uint64_t halves = 2 * state.measuredBytes.load(std::memory_order_relaxed);
  for (std::size_t worker = 0; worker < workers_.size(); ++worker) {
    halves += state.reading[worker].load(std::memory_order_relaxed);
  }
  return std::min(1.0, static_cast<double>(halves) / (2.0 * static_cast<double>(state.bytes)));
}

void BackgroundMeasures::Work(std::size_t worker) {
  const std::shared_ptr<State> state = state_;
  std::atomic<std::uint64_t>& reading = state->reading[worker];
  WorkerProgress progress(reading, state->cancelled);
  TextAnalyzer analyzer(state->settings);
  for (;;) {
    const std::size_t index = state->next.fetch_add(1);
    if (index >= state->texts.size() || state->cancelled) break;
    const MeasuredText& text = state->texts[index];
    AnalysisResult result = analyzer.AnalyzeFile(text.path, &progress);
    state->measuredBytes += state->sizes[index];
    reading.store(0, std::memory_order_relaxed);
    MeasuresOutcome outcome{text.id, std::nullopt, state->settings.measureSelection, {}};
    if (result.Ok()) {
      outcome.problem = Changed(text.counted, result.Analysis().window);
      if (outcome.problem.isEmpty()) outcome.measures = result.Analysis().measures;
      // A text in a legacy code page read as UTF-8 is counted wrong without a word: the row
      // says how many of its bytes were replaced.
      if (state->settings.ansiCodepage.IsUtf8()) {
        outcome.replacedBytes = ReplacedUtf8Bytes(text.path, &state->cancelled).value_or(0);
      }
    } else if (result.Failure().kind == AnalysisFailure::Kind::Cancelled) {
      break;
    } else {
      outcome.problem =
          QStringLiteral("No measures: %1").arg(QString::fromStdString(result.Failure().message));
    }
    state->Post([state, outcome = std::move(outcome)] {
      if (state->cancelled) return;
      ++state->handedOver;
      state->done(outcome);
    });
  }
  if (--state->running == 0) state->Post([state] { state->ended(state->pass); });
}

}  // namespace lexidrift
