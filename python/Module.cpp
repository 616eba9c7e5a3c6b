// lexidrift._lexidrift: the core's analysis and run for Python. Texts are taken whole (a str, a
// bytes-like object or a path, never a list of words), and the core runs with the GIL released.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lexidrift/InputModes.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextAnalysis.h"
#include "lexidrift/UsableCores.h"

namespace py = pybind11;

namespace lexidrift {
namespace {

// lexidrift.RunError, made when the module is loaded.
PyObject* gRunError = nullptr;

[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// The numbers of one array of an analysis, kept alive by the analysis they belong to and seen
// through the buffer protocol without a copy.
template <typename T>
struct Counts {
  std::shared_ptr<const TextAnalysis> owner;
  const std::vector<T>* values;
};

// One text's results as Python sees them.
struct PyAnalysis {
  std::shared_ptr<const TextAnalysis> analysis;
  py::object path;  // None for a text given in memory
  bool series = false;
  MeasureSelection measures;  // the measures its dict holds
};

// The settings every entry point takes, read from Python values as the batch command reads its
// options, with its messages for values out of range.
struct Settings {
  AnalysisSettings analysis;
  std::string lagText;  // for report names
};

std::string Repr(const py::handle& value) { return py::repr(value).cast<std::string>(); }
std::string Str(const py::handle& value) { return py::str(value).cast<std::string>(); }

// A Python int in [low, high], or nothing; a bool is no number here.
std::optional<long long> IntIn(const py::handle& value, long long low, long long high) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) return std::nullopt;
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || number < low || number > high) return std::nullopt;
  return number;
}

// measures=True: those --measures gives without names; False: none; a str of comma-separated column
// names, or an iterable of names: those, as the batch command's --measures=NAMES takes them.
void ReadMeasures(const py::handle& measures, AnalysisSettings& s) {
  if (PyBool_Check(measures.ptr())) {
    s.measures = measures.cast<bool>();
    s.measureSelection = MeasureSelection::Default();
    return;
  }
  std::string names;
  if (py::isinstance<py::str>(measures)) {
    names = measures.cast<std::string>();
  } else if (py::isinstance<py::iterable>(measures)) {
    for (const py::handle name : measures) {
      if (!py::isinstance<py::str>(name)) {
        Raise(PyExc_TypeError, "measures must name them by str, not " + Repr(name));
      }
      names += (names.empty() ? "" : ",") + name.cast<std::string>();
    }
  } else {
    Raise(PyExc_TypeError,
          "measures must be a bool, a str or an iterable of str, not " + Repr(measures));
  }
  std::vector<std::string> unknown;
  s.measureSelection = MeasureSelection::FromNames(names, unknown);
  if (!unknown.empty()) Raise(PyExc_ValueError, UnknownMeasuresMessage(unknown));
  s.measures = true;
}

Settings ReadSettings(const py::handle& mode, const py::handle& lag, bool ignoreCase,
                      const py::handle& codepage, bool series, const py::handle& measures,
                      const py::handle& mtldThreshold, const py::handle& hddDraws) {
  Settings settings;
  AnalysisSettings& s = settings.analysis;
  ReadMeasures(measures, s);
  const auto modeIndex = IntIn(mode, 0, static_cast<long long>(kInputModes.size()) - 1);
  if (!modeIndex) Raise(PyExc_ValueError, ModeRefusedMessage(Str(mode)));
  s.modeIndex = static_cast<int>(*modeIndex);

  if (py::isinstance<py::str>(lag)) {
    settings.lagText = lag.cast<std::string>();
    s.lagSize = ReadLagSize(settings.lagText);
  } else if (const auto number = IntIn(lag, 1, INT32_MAX)) {
    s.lagSize = static_cast<std::int32_t>(*number);
    settings.lagText = std::to_string(*number);
  } else if (!PyLong_Check(lag.ptr()) || PyBool_Check(lag.ptr())) {
    Raise(PyExc_TypeError,
          "lag must be an int or a str, not " + Str(py::type::of(lag).attr("__name__")));
  } else {
    s.lagSize = 0;
  }
  if (s.lagSize < 1) Raise(PyExc_ValueError, std::string(kLagRefusedMessage));

  s.caseSensitive = !ignoreCase;
  if (!codepage.is_none()) {
    const std::string name = py::str(codepage).cast<std::string>();
    const auto found = AnsiCodepage::Find(name);
    if (!found) Raise(PyExc_ValueError, UnknownCodepageMessage(name));
    s.ansiCodepage = *found;
  }
  s.series = series;

  if (!PyFloat_Check(mtldThreshold.ptr()) && !IntIn(mtldThreshold, LLONG_MIN, LLONG_MAX)) {
    Raise(PyExc_TypeError, "mtld_threshold must be a float");
  }
  s.mtldThreshold = py::cast<double>(mtldThreshold);
  if (!MtldThresholdIsExact(s.mtldThreshold)) {
    Raise(PyExc_ValueError, MtldThresholdRefusedMessage(Repr(mtldThreshold)));
  }
  const auto draws = IntIn(hddDraws, 1, UINT32_MAX);
  if (!draws) Raise(PyExc_ValueError, HddDrawsRefusedMessage(Str(hddDraws)));
  s.hddDraws = static_cast<std::uint32_t>(*draws);
  if (const auto error = SettingsError(s)) Raise(PyExc_ValueError, *error);
  return settings;
}

// One text to analyse: its bytes (held by `owner`) or its path.
struct Input {
  enum class Kind { Utf8, Bytes, Path } kind;
  std::string_view bytes;
  std::string path;
  py::object shownPath;  // the path as Python shows it
};

// Keeps the Python objects a batch of inputs points into alive, and their buffers exported
// (a bytearray cannot be resized under the core's feet).
struct Owners {
  std::vector<py::object> objects;
  std::vector<std::unique_ptr<Py_buffer, void (*)(Py_buffer*)>> buffers;
};

Input PathInput(const py::handle& path) {
  const py::object fspath = py::module_::import("os").attr("fspath")(path);
  const py::object encoded = py::module_::import("os").attr("fsencode")(fspath);
  return {Input::Kind::Path,
          {},
          encoded.cast<std::string>(),
          py::module_::import("os").attr("fsdecode")(fspath)};
}

// A text given in memory: a str as its UTF-8, anything with the buffer protocol as bytes.
std::optional<Input> TextInput(const py::handle& text, Owners& owners) {
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);  // kept by the str
    if (utf8 == nullptr) throw py::error_already_set();
    owners.objects.push_back(py::reinterpret_borrow<py::object>(text));
    return Input{Input::Kind::Utf8, {utf8, static_cast<std::size_t>(size)}, {}, py::none()};
  }
  if (PyObject_CheckBuffer(text.ptr())) {
    std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> buffer(new Py_buffer, [](Py_buffer* b) {
      PyBuffer_Release(b);
      delete b;
    });
    if (PyObject_GetBuffer(text.ptr(), buffer.get(), PyBUF_C_CONTIGUOUS) != 0) {
      buffer.release();  // nothing to release
      throw py::error_already_set();
    }
    const std::string_view bytes(static_cast<const char*>(buffer->buf),
                                 static_cast<std::size_t>(buffer->len));
    owners.buffers.push_back(std::move(buffer));
    return Input{Input::Kind::Bytes, bytes, {}, py::none()};
  }
  return std::nullopt;
}

std::string TypeName(const py::handle& value) { return Str(py::type::of(value).attr("__name__")); }

AnalysisResult AnalyzeInput(TextAnalyzer& analyzer, const Input& input) {
  switch (input.kind) {
    case Input::Kind::Utf8:
      return analyzer.AnalyzeUtf8(input.bytes);
    case Input::Kind::Bytes:
      return analyzer.AnalyzeBytes(input.bytes);
    case Input::Kind::Path:
      return analyzer.AnalyzeFile(input.path);
  }
  return AnalysisFailure{AnalysisFailure::Kind::Failed, "unknown input"};
}

// The result as a Python object, or the failure raised: a missing or unreadable file as RunError,
// a refused setting as ValueError, each with the batch command's message.
PyAnalysis ToPython(AnalysisResult&& result, const Input& input, const AnalysisSettings& settings) {
  if (!result.Ok()) {
    const AnalysisFailure& failure = result.Failure();
    Raise(failure.kind == AnalysisFailure::Kind::Settings ? PyExc_ValueError : gRunError,
          failure.message);
  }
  return {std::make_shared<const TextAnalysis>(std::move(result.Analysis())), input.shownPath,
          settings.series, settings.measureSelection};
}

PyAnalysis Analyze(const py::object& text, const py::object& path, const py::object& mode,
                   const py::object& lag, bool ignoreCase, const py::object& codepage, bool series,
                   const py::object& measures, const py::object& mtldThreshold,
                   const py::object& hddDraws) {
  if (text.is_none() == path.is_none()) {
    Raise(PyExc_TypeError, text.is_none() ? "analyze() needs a text or a path"
                                          : "analyze() takes a text or a path, not both");
  }
  const Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, series, measures, mtldThreshold, hddDraws);
  Owners owners;
  std::optional<Input> input;
  if (!path.is_none()) {
    input = PathInput(path);
  } else if (!(input = TextInput(text, owners))) {
    Raise(PyExc_TypeError, "text must be str or bytes, not " + TypeName(text));
  }
  std::optional<AnalysisResult> result;
  {
    py::gil_scoped_release released;
    TextAnalyzer analyzer(settings.analysis);
    result.emplace(AnalyzeInput(analyzer, *input));
  }
  return ToPython(std::move(*result), *input, settings.analysis);
}

std::vector<PyAnalysis> AnalyzeMany(const py::iterable& items, const py::object& jobs,
                                    const py::object& mode, const py::object& lag, bool ignoreCase,
                                    const py::object& codepage, bool series,
                                    const py::object& measures, const py::object& mtldThreshold,
                                    const py::object& hddDraws) {
  const Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, series, measures, mtldThreshold, hddDraws);
  std::size_t threads = UsableCores();
  if (!jobs.is_none()) {
    const auto given = IntIn(jobs, 1, 4096);
    if (!given)
      Raise(PyExc_ValueError, "jobs must be a whole number of at least 1, not " + Repr(jobs));
    threads = static_cast<std::size_t>(*given);
  }
  const py::object pathLike = py::module_::import("os").attr("PathLike");
  Owners owners;
  std::vector<Input> inputs;
  for (const py::handle item : items) {
    if (py::isinstance(item, pathLike)) {
      inputs.push_back(PathInput(item));
    } else if (auto input = TextInput(item, owners)) {
      inputs.push_back(std::move(*input));
    } else {
      Raise(PyExc_TypeError,
            "analyze_many() takes texts (str or bytes) and paths (os.PathLike), not " +
                TypeName(item));
    }
  }

  std::vector<std::optional<AnalysisResult>> results(inputs.size());
  {
    py::gil_scoped_release released;
    // Texts are taken in order; once one fails, no later one is begun, so the first failure in
    // input order is among those done.
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    const auto work = [&] {
      TextAnalyzer analyzer(settings.analysis);
      for (std::size_t i; !failed && (i = next++) < inputs.size();) {
        results[i].emplace(AnalyzeInput(analyzer, inputs[i]));
        if (!results[i]->Ok()) failed = true;
      }
    };
    threads = std::min(threads, inputs.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
  }
  std::vector<PyAnalysis> analyses;
  analyses.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    analyses.push_back(ToPython(std::move(*results[i]), inputs[i], settings.analysis));
  }
  return analyses;
}

// Records what the run shows and each text's numbers.
class CollectingMessages : public RunMessages {
 public:
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowError(const std::string& text) override { message = text; }
  void TextFinished(const std::string& path, const TextSummary& summary) override {
    auto analysis = std::make_shared<TextAnalysis>();
    analysis->window = summary;
    analysis->measures = summary.measures;
    texts.emplace_back(path, std::move(analysis));
  }
  std::string message;
  std::vector<std::pair<std::string, std::shared_ptr<const TextAnalysis>>> texts;
};

std::vector<PyAnalysis> Run(const py::iterable& paths, const py::object& mode,
                            const py::object& lag, bool ignoreCase, const py::object& codepage,
                            const py::object& measures, const py::object& mtldThreshold,
                            const py::object& hddDraws) {
  const Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, false, measures, mtldThreshold, hddDraws);
  std::vector<std::string> fileList;
  for (const py::handle path : paths) fileList.push_back(PathInput(path).path);
  RunSettings run;
  run.modeIndex = settings.analysis.modeIndex;
  run.lagSize = settings.analysis.lagSize;
  run.lagText = settings.lagText;
  run.caseSensitive = settings.analysis.caseSensitive;
  run.ansiCodepage = settings.analysis.ansiCodepage;
  if (settings.analysis.measures) {
    run.measures =
        MeasureSettings{run.lagSize, settings.analysis.mtldThreshold, settings.analysis.hddDraws,
                        kMaxMeasuredTokens, settings.analysis.measureSelection};
  }
  CollectingMessages messages;
  RunOutcome outcome;
  {
    py::gil_scoped_release released;
    outcome = ProcessingRun(fileList, run, messages);
  }
  if (outcome != RunOutcome::Done) Raise(gRunError, messages.message);
  std::vector<PyAnalysis> analyses;
  const py::object fsdecode = py::module_::import("os").attr("fsdecode");
  for (auto& [path, analysis] : messages.texts) {
    analyses.push_back({std::move(analysis), fsdecode(py::bytes(path)), false,
                        settings.analysis.measureSelection});
  }
  return analyses;
}

py::object Optional(const std::optional<double>& value) {
  return value ? py::cast(*value) : py::none();
}

py::dict MeasuresDict(const TextMeasures& measures, const MeasureSelection& selection) {
  py::dict values;
  for (const MeasureRow& row : kMeasures) {
    if (!selection.Has(row.measure)) continue;
    values[py::str(std::string(row.name))] = Optional(measures[row.measure]);
  }
  return values;
}

template <typename T>
void DefineCounts(py::module_& m, const char* name, const char* doc) {
  py::class_<Counts<T>>(m, name, py::buffer_protocol(), doc)
      .def_buffer([](Counts<T>& counts) {
        return py::buffer_info(const_cast<T*>(counts.values->data()), sizeof(T),
                               py::format_descriptor<T>::format(), 1,
                               {static_cast<py::ssize_t>(counts.values->size())},
                               {static_cast<py::ssize_t>(sizeof(T))}, true);
      })
      .def("__len__", [](const Counts<T>& counts) { return counts.values->size(); })
      .def("__getitem__",
           [](const Counts<T>& counts, py::ssize_t i) {
             const auto size = static_cast<py::ssize_t>(counts.values->size());
             if (i < 0) i += size;
             if (i < 0 || i >= size) throw py::index_error("index out of range");
             return (*counts.values)[static_cast<std::size_t>(i)];
           })
      .def("tolist", [](const Counts<T>& counts) { return *counts.values; })
      .def("__repr__", [name](const Counts<T>& counts) {
        return std::string("<lexidrift.") + name + " of " + std::to_string(counts.values->size()) +
               ">";
      });
}

template <typename T>
py::object CountsOf(const PyAnalysis& a, const std::vector<T> TextAnalysis::*member) {
  if (!a.series) return py::none();
  return py::cast(Counts<T>{a.analysis, &((*a.analysis).*member)});
}

std::string MeasuresDoc() {
  std::string doc =
      "The 22 lexical-diversity measures, by name in the batch command's column order; None "
      "where a formula divides by zero, takes the log of a value <= 0 or has nothing to average "
      "(N < L for MATTR, MHR and MSTTR). N is the tokens, V the types, f(t) the frequency of "
      "type t, V(i) the types occurring i times, L the lag size, ln the natural log.\n\n";
  for (const MeasureRow& row : kMeasures) {
    doc += "    ";
    doc += row.name;
    doc += ": ";
    doc += row.formula;
    if (!row.source.empty()) {
      doc += " (";
      doc += row.source;
      doc += ")";
    }
    doc += "\n";
  }
  return doc;
}

constexpr const char* kSettingsDoc = R"(
    mode: how the text is cut into words: 0 standard text (runs of letters within a line),
        1 Arabic text (alef variants as one letter, vowel marks left out), 2 one word per
        line, 3 words separated by spaces, 4 words separated by tabs.
    lag: L, the window's length in words (an int, or a str read as the batch command's
        --lag reads it).
    ignore_case: words compare by Unicode case folding ("The" and "the" are one word).
    codepage: the code page of bytes without a byte-order mark (e.g. "windows-1252"); UTF-8
        when None. Bytes with a UTF-8 or UTF-16 mark are read by their mark.
    series: also keep each window's types and hapaxes and their distributions
        (type_series, hapax_series, type_distribution, hapax_distribution).
    measures: the measures computed: True all (the default, but for run: False, none), or
        only those a list of column names gives, in any case ("MATTR,MTLD,HDD" or
        ["MATTR", "MTLD", "HDD"]); Analysis.measures then holds those alone.
    mtld_threshold: the TTR that ends an MTLD factor, above 0 and below 1, at most 9
        decimals; compared as the decimal it is written as.
    hdd_draws: the draws of HD-D, at least 1.

Settings out of range raise ValueError with the batch command's message; a file that is
missing or cannot be read raises RunError with the message the command prints.)";

}  // namespace
}  // namespace lexidrift

PYBIND11_MODULE(_lexidrift, m) {
  using namespace lexidrift;
  m.doc() = "Lexidrift's core: vocabulary richness along texts, for Python.";

  static py::exception<std::runtime_error> runError(m, "RunError", PyExc_Exception);
  gRunError = runError.ptr();
  runError.doc() =
      "A run or a file failed; the message is the one the batch command prints (a missing "
      "file, a file that cannot be read, a report that would replace an input).";

  DefineCounts<std::uint32_t>(m, "Series",
                              "Each trial's count, one per full window (buffer protocol, uint32).");
  DefineCounts<std::uint64_t>(
      m, "Distribution",
      "How many trials had each count, from 0 to L (buffer protocol, uint64); empty for a text "
      "with no trial.");

  static const std::string measuresDoc = MeasuresDoc();
  py::class_<PyAnalysis>(m, "Analysis", "What one text gave.")
      .def_readonly("path", &PyAnalysis::path, "The path as given, or None for a text.")
      .def_property_readonly(
          "tokens", [](const PyAnalysis& a) { return a.analysis->window.words; },
          "N: the words of the input mode.")
      .def_property_readonly(
          "types",
          [](const PyAnalysis& a) -> py::object {
            if (!a.analysis->measures) return py::none();
            return py::cast(a.analysis->measures->types);
          },
          "V: the distinct words, compared as the run compares them.")
      .def_property_readonly(
          "trials", [](const PyAnalysis& a) { return a.analysis->window.trials; },
          "The full windows of L words: N - L + 1, or 0 when N < L.")
      .def_property_readonly(
          "mattr", [](const PyAnalysis& a) { return Optional(a.analysis->Mattr()); },
          "MATTR: the types of all trials over their tokens; None with no trial.")
      .def_property_readonly(
          "hapax_ratio", [](const PyAnalysis& a) { return Optional(a.analysis->HapaxRatio()); },
          "The hapaxes of all trials over their tokens; None with no trial.")
      .def_property_readonly(
          "measures",
          [](const PyAnalysis& a) -> py::object {
            if (!a.analysis->measures) return py::none();
            return MeasuresDict(*a.analysis->measures, a.measures);
          },
          measuresDoc.c_str())
      .def_property_readonly(
          "type_series", [](const PyAnalysis& a) { return CountsOf(a, &TextAnalysis::typeSeries); },
          "The types of each trial, as the type series report lists them (series=True).")
      .def_property_readonly(
          "hapax_series",
          [](const PyAnalysis& a) { return CountsOf(a, &TextAnalysis::hapaxSeries); },
          "The hapaxes of each trial, as the hapax series report lists them (series=True).")
      .def_property_readonly(
          "type_distribution",
          [](const PyAnalysis& a) { return CountsOf(a, &TextAnalysis::typeDistribution); },
          "How many trials had 0, 1, ... L types (series=True).")
      .def_property_readonly(
          "hapax_distribution",
          [](const PyAnalysis& a) { return CountsOf(a, &TextAnalysis::hapaxDistribution); },
          "How many trials had 0, 1, ... L hapaxes (series=True).")
      .def("__repr__", [](const PyAnalysis& a) {
        std::string repr = "<lexidrift.Analysis";
        if (!a.path.is_none()) repr += " " + Repr(a.path);
        return repr + " tokens=" + std::to_string(a.analysis->window.words) +
               " mattr=" + Repr(Optional(a.analysis->Mattr())) + ">";
      });

  const std::string analyzeDoc =
      std::string(
          "Analyses one text and returns its Analysis. Give exactly one of:\n\n"
          "    text: a str, measured as its UTF-8, or bytes (any object with the buffer\n"
          "        protocol), decoded as the bytes of a file are.\n"
          "    path: a file (str, bytes or os.PathLike), read as the batch command reads it.\n") +
      kSettingsDoc + "\n\nAnalysis.measures: " + measuresDoc;
  m.def("analyze", &Analyze, analyzeDoc.c_str(), py::arg("text") = py::none(), py::kw_only(),
        py::arg("path") = py::none(), py::arg("mode") = 0, py::arg("lag") = 100,
        py::arg("ignore_case") = false, py::arg("codepage") = py::none(), py::arg("series") = false,
        py::arg("measures") = true, py::arg("mtld_threshold") = 0.72, py::arg("hdd_draws") = 42);

  const std::string manyDoc =
      std::string(
          "Analyses many texts on `jobs` native threads (when None, one for each core the process "
          "may run on) with the GIL released, and returns their Analysis objects in input order. "
          "Each item is a text (str or bytes) or a path (os.PathLike, such as pathlib.Path). The "
          "first failure in input order is raised.\n") +
      kSettingsDoc;
  m.def("analyze_many", &AnalyzeMany, manyDoc.c_str(), py::arg("texts_or_paths"), py::kw_only(),
        py::arg("jobs") = py::none(), py::arg("mode") = 0, py::arg("lag") = 100,
        py::arg("ignore_case") = false, py::arg("codepage") = py::none(), py::arg("series") = false,
        py::arg("measures") = true, py::arg("mtld_threshold") = 0.72, py::arg("hdd_draws") = 42);

  const std::string runDoc =
      std::string(
          "Does what the batch command does: checks the paths, then writes the four reports "
          "next to each file, and returns each file's Analysis (with its measures when "
          "measures=True; without series). Raises RunError with the command's message when a "
          "file is missing, a report would replace an input, or reading or writing fails; "
          "the reports of the files before stay.\n") +
      kSettingsDoc;
  m.def("run", &Run, runDoc.c_str(), py::arg("paths"), py::kw_only(), py::arg("mode") = 0,
        py::arg("lag") = 100, py::arg("ignore_case") = false, py::arg("codepage") = py::none(),
        py::arg("measures") = false, py::arg("mtld_threshold") = 0.72, py::arg("hdd_draws") = 42);

  py::list names;
  py::list all;
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) names.append(std::string(row.name));
    all.append(std::string(row.name));
  }
  m.attr("MEASURES") = py::tuple(names);
  m.attr("ALL_MEASURES") = py::tuple(all);
}
