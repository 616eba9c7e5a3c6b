// lexidrift._lexidrift: the core's analysis and run for Python, beneath the package's own
// functions (lexidrift/__init__.py), which give them their keywords and defaults. Texts are taken
// whole (a str, a bytes-like object or a path) or as their words (str tokens, seen where Python
// keeps their UTF-8), and the core runs with the GIL released while the calling thread watches
// for signals.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lexidrift/InputModes.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TextAnalysis.h"
#include "lexidrift/UsableCores.h"

namespace py = pybind11;

namespace lexidrift {
namespace {

// lexidrift.RunError, made when the module is loaded.
PyObject* gRunError = nullptr;

// Sets the Python error first and then throws, because error_already_set takes up whatever error
// is pending when it is built; pybind11 hands it back to the interpreter at the module's boundary.
// Both steps need the GIL, so the entry points call this only outside their released blocks.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

std::string Repr(const py::handle& value) { return py::repr(value).cast<std::string>(); }
std::string Str(const py::handle& value) { return py::str(value).cast<std::string>(); }
std::string TypeName(const py::handle& value) { return Str(py::type::of(value).attr("__name__")); }

// The os module's functions, looked up once.
const py::object& Os(const char* name) {
  static std::vector<std::pair<std::string, py::object>>* functions =
      new std::vector<std::pair<std::string, py::object>>();  // never freed: lives with Python
  for (const auto& [known, function] : *functions) {
    if (known == name) return function;
  }
  functions->emplace_back(name, py::module_::import("os").attr(name));
  return functions->back().second;
}

// The numbers of one array of an analysis, kept alive by the analysis they belong to and seen
// through the buffer protocol without a copy.
template <typename T>
struct Counts {
  // Shares ownership of the whole analysis, so `values`, which points into it, stays valid after
  // the Analysis object is gone in Python.
  std::shared_ptr<const TextAnalysis> owner;
  const std::vector<T>* values;
};

// A batch command message for a setting, spoken of by its keyword: `--hdd-draws must be ...,
// not "0"` becomes `hdd_draws must be ..., not 0`, the value as Python shows it.
std::string KeywordMessage(std::string message, std::string_view option, std::string_view keyword,
                           std::string_view quotedGiven, std::string_view given) {
  if (message.starts_with(option)) message.replace(0, option.size(), keyword);
  if (const auto at = message.rfind(quotedGiven); at != std::string::npos) {
    message.replace(at, quotedGiven.size(), given);
  }
  return message;
}

// The settings every entry point takes, read from Python values, with messages that name the
// keyword of a value out of range.
struct Settings {
  AnalysisSettings analysis;         // its measures always on: `types` needs their count
  std::string lagText;               // for report names
  bool measures = true;              // the user asked for measures (Analysis.measures is a dict)
  py::object codepage = py::none();  // as given
  std::string key;                   // tells whether a thread's analyzer has these settings
};

// A Python int in [low, high], or nothing; a bool is no number here.
std::optional<long long> IntIn(const py::handle& value, long long low, long long high) {
  // bool is a subclass of int in Python, so True would pass PyLong_Check alone and count as 1.
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) return std::nullopt;
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // An int too large for long long comes back as -1 with `overflow` set and no Python error
  // pending. The flag has to be tested as well as the range, since -1 can lie within the bounds
  // asked for.
  if (overflow != 0 || number < low || number > high) return std::nullopt;
  return number;
}

bool IsInt(const py::handle& value) {
  return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr());
}

// An int keyword within [low, high], or TypeError / ValueError naming it.
long long ReadInt(const py::handle& value, const char* keyword, long long low, long long high) {
  if (!IsInt(value)) {
    Raise(PyExc_TypeError, std::string(keyword) + " must be an int, not " + TypeName(value));
  }
  const auto number = IntIn(value, low, high);
  if (!number) {
    Raise(PyExc_ValueError, std::string(keyword) + " must be between " + std::to_string(low) +
                                " and " + std::to_string(high) + ", not " + Repr(value));
  }
  return *number;
}

// measures=True: those --measures gives without names; False: none; a str of comma-separated column
// names, or an iterable of names: those, as the batch command's --measures=NAMES takes them.
void ReadMeasures(const py::handle& measures, Settings& settings) {
  AnalysisSettings& s = settings.analysis;
  s.measures = true;
  if (PyBool_Check(measures.ptr())) {
    settings.measures = measures.cast<bool>();
    s.measureSelection = settings.measures ? MeasureSelection::Default() : MeasureSelection();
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
  if (!unknown.empty()) {
    std::string message = UnknownMeasuresMessage(unknown);
    if (message.starts_with("--")) message.erase(0, 2);
    Raise(PyExc_ValueError, message);
  }
}

Settings ReadSettings(const py::handle& mode, const py::handle& lag, bool ignoreCase,
                      const py::handle& codepage, bool series, const py::handle& measures,
                      const py::handle& mtldThreshold, const py::handle& hddDraws) {
  Settings settings;
  AnalysisSettings& s = settings.analysis;
  ReadMeasures(measures, settings);
  if (!IsInt(mode)) Raise(PyExc_TypeError, "mode must be an int, not " + TypeName(mode));
  const auto modeIndex = IntIn(mode, 0, static_cast<long long>(kInputModes.size()) - 1);
  if (!modeIndex) {
    Raise(PyExc_ValueError, KeywordMessage(ModeRefusedMessage(Str(mode)), "--mode", "mode",
                                           "\"" + Str(mode) + "\"", Repr(mode)));
  }
  s.modeIndex = static_cast<int>(*modeIndex);

  if (py::isinstance<py::str>(lag)) {
    settings.lagText = lag.cast<std::string>();
    s.lagSize = ReadLagSize(settings.lagText);
    if (s.lagSize < 1) {
      Raise(PyExc_ValueError, "lag must be a whole number between 1 and " +
                                  std::to_string(INT32_MAX) + ", not " + Repr(lag));
    }
  } else if (IsInt(lag)) {
    s.lagSize = static_cast<std::int32_t>(ReadInt(lag, "lag", 1, INT32_MAX));
    settings.lagText = std::to_string(s.lagSize);
  } else {
    Raise(PyExc_TypeError, "lag must be an int or a str, not " + TypeName(lag));
  }

  s.caseSensitive = !ignoreCase;
  if (!codepage.is_none()) {
    if (!py::isinstance<py::str>(codepage)) {
      Raise(PyExc_TypeError, "codepage must be a str or None, not " + TypeName(codepage));
    }
    const std::string name = codepage.cast<std::string>();
    const auto found = AnsiCodepage::Find(name);
    if (!found) {
      Raise(PyExc_ValueError, "codepage names no code page known here: " + Repr(codepage));
    }
    s.ansiCodepage = *found;
    settings.codepage = py::reinterpret_borrow<py::object>(codepage);
  }
  s.series = series;

  if (!PyFloat_Check(mtldThreshold.ptr()) && !IsInt(mtldThreshold)) {
    Raise(PyExc_TypeError, "mtld_threshold must be a float, not " + TypeName(mtldThreshold));
  }
  s.mtldThreshold = py::cast<double>(mtldThreshold);
  if (!MtldThresholdIsExact(s.mtldThreshold)) {
    const std::string given = Repr(mtldThreshold);
    Raise(PyExc_ValueError, KeywordMessage(MtldThresholdRefusedMessage(given), "--mtld-threshold",
                                           "mtld_threshold", "\"" + given + "\"", given));
  }
  s.hddDraws = static_cast<std::uint32_t>(ReadInt(hddDraws, "hdd_draws", 1, UINT32_MAX));
  if (const auto error = SettingsError(s)) Raise(PyExc_ValueError, *error);

  settings.key = std::to_string(s.modeIndex) + ' ' + std::to_string(s.lagSize) + ' ' +
                 (s.caseSensitive ? '1' : '0') + (s.series ? '1' : '0') + ' ' +
                 Repr(mtldThreshold) + ' ' + std::to_string(s.hddDraws) + ' ' +
                 s.ansiCodepage.Name() + ' ';
  for (const MeasureRow& row : kMeasures) {
    settings.key += s.measureSelection.Has(row.measure) ? '1' : '0';
  }
  return settings;
}

// growth=, log_base= and vocd_seed= into `settings`: growth False, True (every token) or an int
// K >= 1 (every K-th token); log_base "e", "10" or "2" (or the int 10 or 2); vocd_seed an int
// from 0 to 2^64 - 1. Their parts are added to the settings' key.
void ReadLaterSettings(Settings& settings, const py::handle& growth, const py::handle& logBase,
                       const py::handle& vocdSeed) {
  AnalysisSettings& s = settings.analysis;
  if (PyBool_Check(growth.ptr())) {
    s.growthStep = growth.cast<bool>() ? 1 : 0;
  } else if (IsInt(growth)) {
    s.growthStep = static_cast<std::uint64_t>(ReadInt(growth, "growth", 1, LLONG_MAX));
  } else {
    Raise(PyExc_TypeError, "growth must be a bool or an int, not " + TypeName(growth));
  }
  const std::string base = IsInt(logBase) || py::isinstance<py::str>(logBase) ? Str(logBase) : "";
  if (!IsInt(logBase) && !py::isinstance<py::str>(logBase)) {
    Raise(PyExc_TypeError, "log_base must be a str or an int, not " + TypeName(logBase));
  }
  bool known = false;
  for (const LogBase b : {LogBase::E, LogBase::Ten, LogBase::Two}) {
    if (base == LogBaseName(b) && !(IsInt(logBase) && b == LogBase::E)) {
      s.logBase = b;
      known = true;
    }
  }
  if (!known) Raise(PyExc_ValueError, "log_base must be \"e\", 10 or 2, not " + Repr(logBase));
  if (!IsInt(vocdSeed)) {
    Raise(PyExc_TypeError, "vocd_seed must be an int, not " + TypeName(vocdSeed));
  }
  const unsigned long long seed = PyLong_AsUnsignedLongLong(vocdSeed.ptr());
  if (PyErr_Occurred()) {
    PyErr_Clear();
    Raise(PyExc_ValueError, "vocd_seed must be between 0 and " + std::to_string(UINT64_MAX) +
                                ", not " + Repr(vocdSeed));
  }
  s.vocdSeed = seed;
  settings.key += ' ' + std::to_string(s.growthStep) + ' ' + std::string(LogBaseName(s.logBase)) +
                  ' ' + std::to_string(s.vocdSeed);
}

// One text to analyse: its bytes, its words or its path.
struct Input {
  enum class Kind { Utf8, Bytes, Path, Words };
  explicit Input(Kind k) : kind(k) {}
  Kind kind;
  std::string_view bytes;
  std::vector<std::string_view> words;
  std::string path;                   // as the system takes it
  py::object shownPath = py::none();  // the path as Python shows it
  py::object id = py::none();         // the row's name
  std::uint64_t Size() const {        // bytes, or words
    switch (kind) {
      case Kind::Utf8:
      case Kind::Bytes:
        return bytes.size();
      case Kind::Words:
        return words.size();
      case Kind::Path: {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
      }
    }
    return 0;
  }
};

// Keeps the Python objects a batch of inputs points into alive, and their buffers exported
// (a bytearray cannot be resized under the core's feet).
struct Owners {
  std::vector<py::object> objects;
  std::vector<std::unique_ptr<Py_buffer, void (*)(Py_buffer*)>> buffers;
  std::deque<std::string> made;  // the word bytes of tokens Python holds no UTF-8 for
};

Input PathInput(const py::handle& path) {
  if (!py::isinstance<py::str>(path) && !py::isinstance<py::bytes>(path) &&
      !py::isinstance(path, Os("PathLike"))) {
    Raise(PyExc_TypeError, "a path is a str, bytes or os.PathLike, not " + TypeName(path));
  }
  const py::object fspath = Os("fspath")(path);
  Input input(Input::Kind::Path);
  input.path = Os("fsencode")(fspath).cast<std::string>();
  input.shownPath = Os("fsdecode")(fspath);
  input.id = input.shownPath;
  return input;
}

// A text given in memory: a str as its UTF-8, anything with the buffer protocol as bytes.
std::optional<Input> TextInput(const py::handle& text, Owners& owners) {
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);  // kept by the str
    if (utf8 == nullptr) throw py::error_already_set();
    owners.objects.push_back(py::reinterpret_borrow<py::object>(text));
    Input input(Input::Kind::Utf8);
    input.bytes = {utf8, static_cast<std::size_t>(size)};
    return input;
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
    Input input(Input::Kind::Bytes);
    input.bytes = {static_cast<const char*>(buffer->buf), static_cast<std::size_t>(buffer->len)};
    owners.buffers.push_back(std::move(buffer));
    return input;
  }
  return std::nullopt;
}

// The word bytes of a token: the UTF-8 Python keeps for it or, for a str holding a surrogate
// (which has none), its UTF-16 units written as UTF-8, a pair as its character and a lone one
// in the three-byte form, as the core writes the units of any word.
std::string_view TokenBytes(PyObject* token, Owners& owners) {
  Py_ssize_t size = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(token, &size)) {
    return {utf8, static_cast<std::size_t>(size)};
  }
  PyErr_Clear();
  const py::object units = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(token, "utf-16-le", "surrogatepass"));
  if (!units) throw py::error_already_set();
  int littleEndian = -1;  // a leading U+FEFF is a character here, not a mark
  const py::object paired = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeUTF16(PyBytes_AS_STRING(units.ptr()), PyBytes_GET_SIZE(units.ptr()),
                            "surrogatepass", &littleEndian));
  if (!paired) throw py::error_already_set();
  const py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(paired.ptr(), "utf-8", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  return owners.made.emplace_back(bytes.cast<std::string>());
}

// A text given as its tokens: any iterable of str but a str itself, each token one word.
Input TokensInput(const py::handle& tokens, Owners& owners, const std::string& which) {
  if (PyUnicode_Check(tokens.ptr()) || PyBytes_Check(tokens.ptr())) {
    Raise(PyExc_TypeError, which + " must be an iterable of str tokens, not a " + TypeName(tokens) +
                               " (pass a whole text as a text)");
  }
  if (!py::isinstance<py::iterable>(tokens)) {
    Raise(PyExc_TypeError, which + " must be an iterable of str tokens, not " + TypeName(tokens));
  }
  // A list of its own, so that nothing frees a token while the core reads it.
  const py::list list = py::reinterpret_steal<py::list>(PySequence_List(tokens.ptr()));
  if (!list) throw py::error_already_set();
  owners.objects.push_back(list);
  Input input(Input::Kind::Words);
  const auto count = static_cast<std::size_t>(PyList_GET_SIZE(list.ptr()));
  input.words.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    PyObject* token = PyList_GET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k));
    if (!PyUnicode_Check(token)) {
      Raise(PyExc_TypeError, "token " + std::to_string(k) + " of " + which + " is a " +
                                 TypeName(token) + ", not a str");
    }
    input.words.push_back(TokenBytes(token, owners));
  }
  return input;
}

// A str that is the name of an existing file, short, of one line and with a "." or a "/", is
// most likely meant as a path: warns, naming the keyword that takes paths.
bool WarnIfFileName(const Input& input, const py::handle& text, const char* keyword) {
  if (input.kind != Input::Kind::Utf8 || input.bytes.empty() || input.bytes.size() > 4096 ||
      input.bytes.find_first_of("\n\r") != std::string_view::npos ||
      input.bytes.find_first_of("./") == std::string_view::npos) {
    return false;
  }
  struct stat status {};
  const std::string name(input.bytes);
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::string message = "the text " + Repr(text) +
                              " is the name of a file and is measured as a text of its own "
                              "words; to measure the file, give it as " +
                              keyword;
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 2) != 0) throw py::error_already_set();
  return true;
}

// Tells the core to stop once the calling thread has seen a signal's exception.
class Cancelling : public RunMessages {
 public:
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowError(const std::string& text) override { message = text; }
  bool CancelRequested() override { return cancelled.load(std::memory_order_relaxed); }
  std::atomic<bool> cancelled = false;
  std::string message;  // what a run said last
};

// Runs `work` on up to `jobs` threads of their own (as many as start; on this thread when none
// does), with the GIL released. Meanwhile this thread looks for signals every 20 ms: once a
// handler raises (KeyboardInterrupt), `cancel` tells the core to stop, and the exception is
// raised here when every thread has ended. `work` must return once `cancel` is set.
void RunWatched(std::size_t jobs, const std::function<void()>& work, Cancelling& cancel) {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
  std::exception_ptr failure;
  std::optional<py::error_already_set> raised;
  const auto body = [&] {
    try {
      work();
    } catch (...) {
      const std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      cancel.cancelled = true;
    }
    const std::lock_guard lock(mutex);
    --running;
    ended.notify_all();
  };
  std::vector<std::thread> threads;
  {
    py::gil_scoped_release released;
    for (std::size_t t = 0; t < jobs; ++t) {
      try {
        const std::lock_guard lock(mutex);
        threads.emplace_back(body);
        ++running;
      } catch (const std::exception&) {
        break;  // no more threads to be had (a process or container limit): fewer jobs
      }
    }
    if (threads.empty()) {
      running = 1;
      body();  // this thread alone, then; a signal is seen when it returns
    }
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
      lock.unlock();
      {
        const py::gil_scoped_acquire held;
        if (!raised && PyErr_CheckSignals() != 0) {
          raised.emplace();
          cancel.cancelled = true;
        }
      }
      lock.lock();
    }
    lock.unlock();
    for (std::thread& thread : threads) thread.join();
  }
  if (!raised && PyErr_CheckSignals() != 0) throw py::error_already_set();
  if (raised) throw std::move(*raised);
  if (failure) std::rethrow_exception(failure);
}

AnalysisResult AnalyzeInput(TextAnalyzer& analyzer, const Input& input, RunMessages* messages) {
  switch (input.kind) {
    case Input::Kind::Utf8:
      return analyzer.AnalyzeUtf8(input.bytes, messages);
    case Input::Kind::Bytes:
      return analyzer.AnalyzeBytes(input.bytes, messages);
    case Input::Kind::Path:
      return analyzer.AnalyzeFile(input.path, messages);
    case Input::Kind::Words:
      return analyzer.AnalyzeWords(input.words, messages);
  }
  return AnalysisFailure{AnalysisFailure::Kind::Failed, "unknown input"};
}

// The settings an analysis was made with, as Python shows them.
struct ShownSettings {
  py::object mode;  // None for tokens: no mode cut them
  std::int32_t lag;
  bool ignoreCase;
  py::object codepage;
  double mtldThreshold;
  std::uint32_t hddDraws;
};

// One text's results as Python sees them.
struct PyAnalysis {
  std::shared_ptr<const TextAnalysis> analysis;
  py::object id;
  py::object path;  // None for a text given in memory
  bool series = false;
  bool measures = true;        // Analysis.measures is a dict
  MeasureSelection selection;  // the measures it holds
  ShownSettings settings;
  LogBase logBase = LogBase::E;  // of the log-based measures, whose names say it when not e
  std::uint64_t growthStep = 0;  // Analysis.growth holds the curve when not 0
};

ShownSettings Shown(const Settings& settings, const Input& input) {
  const AnalysisSettings& s = settings.analysis;
  return {input.kind == Input::Kind::Words ? py::none() : py::cast(s.modeIndex),
          s.lagSize,
          !s.caseSensitive,
          input.kind == Input::Kind::Words ? py::none() : settings.codepage,
          s.mtldThreshold,
          s.hddDraws};
}

// The name of a text in a message: its id, or where it stands among those given.
std::string TextName(const Input& input, std::size_t index, bool many) {
  if (!input.id.is_none()) return "text " + Repr(input.id);
  return many ? "text " + std::to_string(index) : "the text";
}

// The errno of a file that could not be read, found by opening it again: 0 when it opens.
int OpenErrno(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The result as a Python object, or the failure raised: a file that is missing or cannot be read
// as OSError (FileNotFoundError, PermissionError, ...) with the path and the batch command's
// message; a text that fails otherwise (beyond the measures' token limit, say) as RunError, named.
PyAnalysis ToPython(AnalysisResult&& result, const Input& input, const Settings& settings,
                    std::size_t index, bool many) {
  if (!result.Ok()) {
    const AnalysisFailure& failure = result.Failure();
    if (failure.kind == AnalysisFailure::Kind::Settings) {
      Raise(PyExc_ValueError, failure.message);
    }
    if (input.kind == Input::Kind::Path) {
      int error = OpenErrno(input.path);
      if (failure.kind == AnalysisFailure::Kind::MissingFile && error != EISDIR) error = ENOENT;
      if (error != 0) {
        PyErr_SetObject(PyExc_OSError,
                        py::make_tuple(error, failure.message, input.shownPath).ptr());
        throw py::error_already_set();
      }
      Raise(gRunError, failure.message);
    }
    std::string message = failure.message;
    // The core names an in-memory text as a file without a name.
    for (const char* action : {"read", "measure", "decode"}) {
      const std::string unnamed = std::string(" ") + action + " file \"\"";
      if (const auto at = message.find(unnamed); at != std::string::npos) {
        message.replace(at, unnamed.size(),
                        std::string(" ") + action + " " + TextName(input, index, many));
      }
    }
    if (message == "Out of memory.") {
      Raise(PyExc_MemoryError, "Out of memory analysing " + TextName(input, index, many) + ".");
    }
    Raise(gRunError, message);
  }
  return {std::make_shared<const TextAnalysis>(std::move(result.Analysis())),
          input.id,
          input.shownPath,
          settings.analysis.series,
          settings.measures,
          settings.analysis.measureSelection,
          Shown(settings, input),
          settings.analysis.logBase,
          settings.analysis.growthStep};
}

// Texts up to this many bytes (or tokens) are analysed on the calling thread without watching
// for signals: they end sooner than an interrupt would be noticed.
constexpr std::uint64_t kUnwatchedBytes = 256 * 1024;
constexpr std::uint64_t kUnwatchedWords = 40 * 1024;

// The analyzer of the calling thread for texts analysed there, kept from one call to the next
// while the settings stay the same: making one is most of what a short text costs. Its word
// table keeps every word it has seen, so it is made anew after kThreadAnalyzerBytes of texts
// (bytes, or words x 8): what it holds stays bounded, and the making costs nothing beside them.
constexpr std::uint64_t kThreadAnalyzerBytes = std::uint64_t{64} << 20;

TextAnalyzer& ThreadAnalyzer(const Settings& settings, std::uint64_t textBytes) {
  thread_local std::unique_ptr<TextAnalyzer> analyzer;
  thread_local std::string key;
  thread_local std::uint64_t bytes = 0;
  bytes += textBytes;
  if (!analyzer || key != settings.key || bytes > kThreadAnalyzerBytes) {
    analyzer.reset();
    analyzer = std::make_unique<TextAnalyzer>(settings.analysis);
    key = settings.key;
    bytes = 0;
  }
  return *analyzer;
}

// With measures=False the types are still counted, as the measures count them, which takes at
// most kMaxMeasuredTokens tokens a text: a call with a text that might have more (every word
// takes a byte at least) is analysed without them, its types None, as before there were any.
template <typename Inputs>
void CountTypesWithinTheLimit(Settings& settings, const Inputs& inputs) {
  if (settings.measures) return;
  for (const Input& input : inputs) {
    if (input.Size() + 1 >= kMaxMeasuredTokens) {
      settings.analysis.measures = false;
      settings.key += " without types";
      return;
    }
  }
}

void RefuseModeForTokens(const py::handle& mode, const Input& input) {
  if (input.kind == Input::Kind::Words && !(IsInt(mode) && IntIn(mode, 0, 0))) {
    Raise(PyExc_ValueError,
          "mode cuts texts into words, and tokens are words already: leave mode out with tokens");
  }
}

PyAnalysis Analyze(const py::object& text, const py::object& path, const py::object& tokens,
                   const py::object& id, const py::object& mode, const py::object& lag,
                   bool ignoreCase, const py::object& codepage, bool series,
                   const py::object& measures, const py::object& mtldThreshold,
                   const py::object& hddDraws, const py::object& growth, const py::object& logBase,
                   const py::object& vocdSeed) {
  const int given = !text.is_none() + !path.is_none() + !tokens.is_none();
  if (given != 1) {
    Raise(PyExc_TypeError, given == 0 ? "analyze() needs a text, a path or tokens"
                                      : "analyze() takes one of text, path and tokens");
  }
  Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, series, measures, mtldThreshold, hddDraws);
  ReadLaterSettings(settings, growth, logBase, vocdSeed);
  Owners owners;
  std::optional<Input> input;
  if (!path.is_none()) {
    input = PathInput(path);
  } else if (!tokens.is_none()) {
    input = TokensInput(tokens, owners, "tokens");
  } else if (!(input = TextInput(text, owners))) {
    Raise(PyExc_TypeError, "text must be str or bytes, not " + TypeName(text));
  } else {
    WarnIfFileName(*input, text, "path=");
  }
  RefuseModeForTokens(mode, *input);
  CountTypesWithinTheLimit(settings, std::span<const Input>(&*input, 1));
  if (!id.is_none()) input->id = id;
  std::optional<AnalysisResult> result;
  const std::uint64_t size = input->Size();
  if (size <= (input->kind == Input::Kind::Words ? kUnwatchedWords : kUnwatchedBytes)) {
    py::gil_scoped_release released;
    const std::uint64_t bytes = input->kind == Input::Kind::Words ? 8 * size : size;
    result.emplace(AnalyzeInput(ThreadAnalyzer(settings, bytes), *input, nullptr));
  } else {
    Cancelling cancel;
    RunWatched(
        1,
        [&] {
          TextAnalyzer analyzer(settings.analysis);
          result.emplace(AnalyzeInput(analyzer, *input, &cancel));
        },
        cancel);
  }
  return ToPython(std::move(*result), *input, settings, 0, false);
}

// How many of the texts given to analyze_many are looked up as file names.
constexpr std::size_t kLookedUpTexts = 8;

std::vector<PyAnalysis> AnalyzeMany(const py::object& texts, const py::object& paths,
                                    const py::object& tokens, const py::object& ids,
                                    const py::object& jobs, const py::object& mode,
                                    const py::object& lag, bool ignoreCase,
                                    const py::object& codepage, bool series,
                                    const py::object& measures, const py::object& mtldThreshold,
                                    const py::object& hddDraws, const py::object& growth,
                                    const py::object& logBase, const py::object& vocdSeed) {
  const int given = !texts.is_none() + !paths.is_none() + !tokens.is_none();
  if (given != 1) {
    Raise(PyExc_TypeError, given == 0 ? "analyze_many() needs texts, paths or tokens"
                                      : "analyze_many() takes one of texts, paths and tokens");
  }
  const py::object& source = !texts.is_none() ? texts : !paths.is_none() ? paths : tokens;
  const char* keyword = !texts.is_none() ? "texts" : !paths.is_none() ? "paths" : "tokens";
  if (PyUnicode_Check(source.ptr()) || PyBytes_Check(source.ptr()) ||
      py::isinstance(source, Os("PathLike"))) {
    Raise(PyExc_TypeError, std::string(keyword) + " must be an iterable of " +
                               (keyword == std::string("tokens") ? "token lists" : keyword) +
                               ", not a single " + TypeName(source));
  }
  if (!py::isinstance<py::iterable>(source)) {
    Raise(PyExc_TypeError, std::string(keyword) + " must be an iterable, not " + TypeName(source));
  }
  Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, series, measures, mtldThreshold, hddDraws);
  ReadLaterSettings(settings, growth, logBase, vocdSeed);
  std::size_t threads = UsableCores();
  if (!jobs.is_none()) threads = static_cast<std::size_t>(ReadInt(jobs, "jobs", 1, 4096));
  Owners owners;
  std::vector<Input> inputs;
  bool warned = false;
  for (const py::handle item : source) {
    const std::string which = "text " + std::to_string(inputs.size());
    if (!paths.is_none()) {
      inputs.push_back(PathInput(item));
    } else if (!tokens.is_none()) {
      inputs.push_back(TokensInput(item, owners, "the tokens of " + which));
    } else if (py::isinstance(item, Os("PathLike"))) {
      inputs.push_back(PathInput(item));
    } else if (auto input = TextInput(item, owners)) {
      // A list of file names shows in its first items: the rest are not looked up.
      if (!warned && inputs.size() < kLookedUpTexts) {
        warned = WarnIfFileName(*input, item, "paths=[...]");
      }
      inputs.push_back(std::move(*input));
    } else {
      Raise(PyExc_TypeError, "texts are str or bytes (or os.PathLike paths), not " +
                                 TypeName(item) + " (" + which + ")");
    }
  }
  if (!inputs.empty()) RefuseModeForTokens(mode, inputs.front());
  CountTypesWithinTheLimit(settings, inputs);
  if (!ids.is_none()) {
    if (PyUnicode_Check(ids.ptr())) Raise(PyExc_TypeError, "ids must be an iterable, not a str");
    const py::list names = py::reinterpret_steal<py::list>(PySequence_List(ids.ptr()));
    if (!names) throw py::error_already_set();
    if (names.size() != inputs.size()) {
      Raise(PyExc_ValueError, "ids has " + std::to_string(names.size()) + " items for " +
                                  std::to_string(inputs.size()) + " texts");
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].id = names[i];
  } else {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (inputs[i].kind != Input::Kind::Path) inputs[i].id = py::int_(i);
    }
  }

  std::vector<std::optional<AnalysisResult>> results(inputs.size());
  if (!inputs.empty()) {
    // Texts are taken in order; once one fails, no later one is begun, so the first failure in
    // input order is among those done.
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    Cancelling cancel;
    const auto work = [&] {
      TextAnalyzer analyzer(settings.analysis);
      for (std::size_t i; !failed && !cancel.CancelRequested() && (i = next++) < inputs.size();) {
        results[i].emplace(AnalyzeInput(analyzer, inputs[i], &cancel));
        if (!results[i]->Ok()) failed = true;
      }
    };
    RunWatched(std::min(threads, inputs.size()), work, cancel);
  }
  std::vector<PyAnalysis> analyses;
  analyses.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    analyses.push_back(ToPython(std::move(*results[i]), inputs[i], settings, i, true));
  }
  return analyses;
}

// Records what the run shows and each text's numbers.
class CollectingMessages : public Cancelling {
 public:
  void TextFinished(const std::string& path, const TextSummary& summary) override {
    auto analysis = std::make_shared<TextAnalysis>();
    analysis->window = summary;
    analysis->measures = summary.measures;
    texts.emplace_back(path, std::move(analysis));
  }
  void ReportsReplacedInRun(const std::string& earlier, const std::string& later,
                            const std::string& report) override {
    replaced.push_back(ReportsReplacedNotice(earlier, later, report));
  }
  std::vector<std::pair<std::string, std::shared_ptr<const TextAnalysis>>> texts;
  std::vector<std::string> replaced;  // said before the first text, warned of after the run
};

std::vector<PyAnalysis> Run(const py::object& paths, const py::object& mode, const py::object& lag,
                            bool ignoreCase, const py::object& codepage, const py::object& measures,
                            const py::object& mtldThreshold, const py::object& hddDraws,
                            const py::object& growth, const py::object& logBase,
                            const py::object& vocdSeed) {
  if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) ||
      py::isinstance(paths, Os("PathLike"))) {
    Raise(PyExc_TypeError, "paths must be an iterable of paths, not a single " + TypeName(paths));
  }
  Settings settings =
      ReadSettings(mode, lag, ignoreCase, codepage, false, measures, mtldThreshold, hddDraws);
  ReadLaterSettings(settings, growth, logBase, vocdSeed);
  std::vector<std::string> fileList;
  std::vector<Input> inputs;
  for (const py::handle path : paths) {
    inputs.push_back(PathInput(path));
    fileList.push_back(inputs.back().path);
  }
  CountTypesWithinTheLimit(settings, inputs);
  RunSettings run;
  run.modeIndex = settings.analysis.modeIndex;
  run.lagSize = settings.analysis.lagSize;
  run.lagText = settings.lagText;
  run.caseSensitive = settings.analysis.caseSensitive;
  run.ansiCodepage = settings.analysis.ansiCodepage;
  run.growthStep = settings.analysis.growthStep;  // a fifth report; nothing kept in memory
  if (settings.analysis.measures) {
    run.measures = MeasureSettings{run.lagSize,
                                   settings.analysis.mtldThreshold,
                                   settings.analysis.hddDraws,
                                   kMaxMeasuredTokens,
                                   settings.analysis.measureSelection,
                                   settings.analysis.logBase,
                                   settings.analysis.vocdSeed};
  }
  CollectingMessages messages;
  RunOutcome outcome = RunOutcome::Done;
  RunWatched(
      1, [&] { outcome = ProcessingRun(fileList, run, messages); }, messages);
  if (outcome != RunOutcome::Done) Raise(gRunError, messages.message);
  for (const std::string& replaced : messages.replaced) {
    if (PyErr_WarnEx(PyExc_UserWarning, replaced.c_str(), 2) != 0) throw py::error_already_set();
  }
  std::vector<PyAnalysis> analyses;
  Input input(Input::Kind::Path);
  for (auto& [path, analysis] : messages.texts) {
    py::object shown = Os("fsdecode")(py::bytes(path));
    analyses.push_back({std::move(analysis), shown, shown, false, settings.measures,
                        settings.analysis.measureSelection, Shown(settings, input),
                        settings.analysis.logBase, 0});
  }
  return analyses;
}

py::object Optional(const std::optional<double>& value) {
  // Tests whether there is a value, not what it is: 0.0 stays 0.0 and only a missing one becomes
  // None.
  return value ? py::cast(*value) : py::none();
}

py::dict MeasuresDict(const TextMeasures& measures, const MeasureSelection& selection,
                      LogBase base) {
  py::dict values;
  for (const MeasureRow& row : kMeasures) {
    if (!selection.Has(row.measure)) continue;
    values[py::str(std::string(MeasureColumnName(row, base)))] = Optional(measures[row.measure]);
  }
  return values;
}

py::dict SettingsDict(const PyAnalysis& a) {
  py::dict settings;
  settings["mode"] = a.settings.mode;
  settings["lag"] = a.settings.lag;
  settings["ignore_case"] = a.settings.ignoreCase;
  settings["codepage"] = a.settings.codepage;
  settings["mtld_threshold"] = a.settings.mtldThreshold;
  settings["hdd_draws"] = a.settings.hddDraws;
  return settings;
}

// Pickling: the analysis as plain values, its series as bytes.
template <typename T>
py::bytes VectorBytes(const std::vector<T>& values) {
  return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

template <typename T>
std::vector<T> BytesVector(const py::bytes& bytes) {
  const std::string_view view(bytes);
  std::vector<T> values(view.size() / sizeof(T));
  std::memcpy(values.data(), view.data(), values.size() * sizeof(T));
  return values;
}

constexpr int kPickleVersion = 1;

py::tuple AnalysisState(const PyAnalysis& a) {
  const TextAnalysis& t = *a.analysis;
  const TextSummary& w = t.window;
  py::list chosen;
  for (const MeasureRow& row : kMeasures) {
    if (a.selection.Has(row.measure)) chosen.append(std::string(row.name));
  }
  py::object measures = py::none();
  if (t.measures) {
    py::list values;
    for (const MeasureRow& row : kMeasures) values.append(Optional((*t.measures)[row.measure]));
    measures = py::make_tuple(t.measures->tokens, t.measures->types, py::tuple(values));
  }
  return py::make_tuple(
      kPickleVersion, a.id, a.path, a.series, a.measures, py::tuple(chosen),
      py::make_tuple(a.settings.mode, a.settings.lag, a.settings.ignoreCase, a.settings.codepage,
                     a.settings.mtldThreshold, a.settings.hddDraws),
      py::make_tuple(w.words, w.trials, w.tokenTotal, w.typeSum, w.hapaxSum), measures,
      VectorBytes(t.typeSeries), VectorBytes(t.hapaxSeries), VectorBytes(t.typeDistribution),
      VectorBytes(t.hapaxDistribution), static_cast<int>(a.logBase), a.growthStep,
      VectorBytes(t.growth));
}

PyAnalysis AnalysisFromState(const py::tuple& state) {
  // 13 fields before the log base, the growth step and the curve came.
  if ((state.size() != 13 && state.size() != 16) || state[0].cast<int>() != kPickleVersion) {
    Raise(PyExc_ValueError, "not a pickled lexidrift.Analysis of this version");
  }
  auto t = std::make_shared<TextAnalysis>();
  const auto window = state[7].cast<py::tuple>();
  t->window.words = window[0].cast<std::uint64_t>();
  t->window.trials = window[1].cast<std::uint64_t>();
  t->window.tokenTotal = window[2].cast<std::uint64_t>();
  t->window.typeSum = window[3].cast<std::uint64_t>();
  t->window.hapaxSum = window[4].cast<std::uint64_t>();
  if (!state[8].is_none()) {
    const auto m = state[8].cast<py::tuple>();
    TextMeasures measures;
    measures.tokens = m[0].cast<std::uint64_t>();
    measures.types = m[1].cast<std::uint64_t>();
    const auto values = m[2].cast<py::tuple>();
    for (std::size_t k = 0; k < measures.values.size() && k < values.size(); ++k) {
      if (!values[k].is_none()) measures.values[k] = values[k].cast<double>();
    }
    t->measures = measures;
  }
  t->typeSeries = BytesVector<std::uint32_t>(state[9].cast<py::bytes>());
  t->hapaxSeries = BytesVector<std::uint32_t>(state[10].cast<py::bytes>());
  t->typeDistribution = BytesVector<std::uint64_t>(state[11].cast<py::bytes>());
  t->hapaxDistribution = BytesVector<std::uint64_t>(state[12].cast<py::bytes>());
  LogBase logBase = LogBase::E;
  std::uint64_t growthStep = 0;
  if (state.size() == 16) {
    logBase = static_cast<LogBase>(state[13].cast<int>());
    growthStep = state[14].cast<std::uint64_t>();
    t->growth = BytesVector<std::uint32_t>(state[15].cast<py::bytes>());
  }
  std::string names;
  for (const py::handle name : state[5].cast<py::tuple>()) {
    names += (names.empty() ? "" : ",") + name.cast<std::string>();
  }
  MeasureSelection selection;
  if (!names.empty()) {
    std::vector<std::string> unknown;
    selection = MeasureSelection::FromNames(names, unknown);
  }
  const auto s = state[6].cast<py::tuple>();
  return {std::move(t),
          state[1],
          state[2],
          state[3].cast<bool>(),
          state[4].cast<bool>(),
          selection,
          {s[0], s[1].cast<std::int32_t>(), s[2].cast<bool>(), s[3], s[4].cast<double>(),
           s[5].cast<std::uint32_t>()},
          logBase,
          growthStep};
}

template <typename T>
void DefineCounts(py::module_& m, const char* name, const char* doc) {
  // Registers one class for each element type, since Counts of 32-bit and of 64-bit numbers are
  // different C++ types. `name` is kept as a bare pointer by the repr below, so it must be a
  // string that lasts, such as a literal.
  py::class_<Counts<T>>(m, name, py::buffer_protocol(), doc)
      .def_buffer([](Counts<T>& counts) {
        // Describes the vector as one dimension of `size` items, sizeof(T) bytes apart. The cast
        // is needed because buffer_info takes a pointer to non-const; the final `true` marks the
        // buffer read-only, so Python can't write into an analysis that others share.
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
             // With 5 values, -1 becomes 4 and gives the last one, while -6 becomes -1 and raises.
             // The IndexError also ends a Python for loop, which falls back to __getitem__ as the
             // class defines no __iter__.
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
  // `member` says which array to show, and its element type picks the class, Series or
  // Distribution, without naming it at the call.
  if (!a.series) return py::none();
  return py::cast(Counts<T>{a.analysis, &((*a.analysis).*member)});
}

std::string MeasuresDoc() {
  std::string doc = "The " + std::to_string(kMeasures.size()) +
                    " lexical-diversity measures, by name in the batch command's column order "
                    "(those asked for; None with measures=False); a measure is None where its "
                    "formula divides by zero, takes the log of a value <= 0 or has nothing to "
                    "average (N < L for MATTR, MHR and MSTTR). N is the tokens, V the types, f(t) "
                    "the frequency of type t, V(i) the types occurring i times, L the lag size, "
                    "ln the natural log.\n\n";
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

// The modes' lines of the settings' help, from the modes' table.
std::string ModesDoc() {
  std::string doc;
  for (std::size_t k = 0; k < kInputModes.size(); ++k) {
    doc += (k == 0 ? "" : ",") + std::string("\n        ") + std::to_string(k) + " " +
           std::string(kInputModes[k].brief);
  }
  return doc;
}

// The keywords the later measures and the growth curve brought, in the settings' help.
std::string LaterSettingsDoc(bool series) {
  std::string doc =
      R"(    log_base: the base of the log-based measures' logarithms (SummerS, DugastU, MaasA2,
        HonoreH), "e", 10 or 2; when not e their names end in _log10 or _log2.
    vocd_seed: the seed of vocd-D's random samples, drawn afresh for each text.
)";
  doc +=
      series
          ? R"(    growth: also keep the vocabulary growth curve, the text's types after each token
        (True) or after every K-th (an int K), as Analysis.growth.
)"
          : R"(    growth: also write the vocabulary growth curve's report, NAME_L_LXGROWTH.txt, the
        text's types after each token (True) or after every K-th (an int K).
)";
  return doc;
}

std::string SettingsDoc(bool series) {
  std::string doc = R"(
    mode: how a text is cut into words, by the number of one of these: )" +
                    ModesDoc() + R"(.
        Tokens are words already: no mode applies to them.
    lag: L, the window's length in words (an int, or a str read as the batch command's
        --lag reads it).
    ignore_case: words compare by Unicode case folding ("The" and "the" are one word).
    codepage: the code page of bytes without a byte-order mark (e.g. "windows-1252"); UTF-8
        when None. Bytes with a UTF-8 or UTF-16 mark are read by their mark.
)";
  if (series) {
    doc += R"(    series: also keep each window's types and hapaxes and their distributions
        (type_series, hapax_series, type_distribution, hapax_distribution).
)";
  }
  doc +=
      R"(    measures: the measures computed: True those of MEASURES (the batch command's
        --measures), False none, "all" every one (ALL_MEASURES), or only those a list of column
        names gives, in any case ("MATTR,MTLD,HDD" or ["MATTR", "MTLD", "HDD"]);
        Analysis.measures then holds those alone.
    mtld_threshold: the TTR that ends an MTLD factor, above 0 and below 1, at most 9
        decimals; compared as the decimal it is written as.
    hdd_draws: the draws of HD-D, at least 1.
)" + LaterSettingsDoc(series) +
      R"(
A setting out of range raises ValueError naming its keyword (a value of the wrong type,
TypeError). A file that is missing raises FileNotFoundError, one that cannot be read
PermissionError or another OSError, each with the path and the batch command's message; a text
that fails otherwise (beyond the measures' token limit, say) raises RunError naming it.)";
  return doc;
}

}  // namespace
}  // namespace lexidrift

PYBIND11_MODULE(_lexidrift, m) {
  using namespace lexidrift;
  m.doc() = "Lexidrift's core: vocabulary richness along texts, for Python.";

  static py::exception<std::runtime_error> runError(m, "RunError", PyExc_Exception);
  gRunError = runError.ptr();
  runError.doc() =
      "A run or a text failed; the message is the one the batch command prints (for run(): a "
      "missing file, a file that cannot be read, a report that would replace an input).";

  DefineCounts<std::uint32_t>(m, "Series",
                              "Each trial's count, one per full window (buffer protocol, uint32).");
  DefineCounts<std::uint64_t>(
      m, "Distribution",
      "How many trials had each count, from 0 to L (buffer protocol, uint64); empty for a text "
      "with no trial.");

  static const std::string measuresDoc = MeasuresDoc();
  py::class_<PyAnalysis>(m, "Analysis",
                         "What one text gave, with the settings it was analysed with.")
      .def_readonly("id", &PyAnalysis::id,
                    "The text's name: the id given, else its path, else where it stood among "
                    "the texts given (None for analyze() of an unnamed text).")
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
          "V: the distinct words, compared as the run compares them; None only with "
          "measures=False for a call with a text that might pass the measures' token limit "
          "(2 GiB of text or more).")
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
            if (!a.measures || !a.analysis->measures) return py::none();
            return MeasuresDict(*a.analysis->measures, a.selection, a.logBase);
          },
          measuresDoc.c_str())
      .def_property_readonly(
          "log_base", [](const PyAnalysis& a) { return std::string(LogBaseName(a.logBase)); },
          "The base of the log-based measures' logarithms: \"e\", \"10\" or \"2\" (their "
          "names in Analysis.measures end in _log10 or _log2 when not e).")
      .def_property_readonly(
          "growth",
          [](const PyAnalysis& a) -> py::object {
            if (a.growthStep == 0) return py::none();
            return py::cast(Counts<std::uint32_t>{a.analysis, &a.analysis->growth});
          },
          "The vocabulary growth curve (growth=True or K): the text's types after every K-th "
          "token, as the batch command's growth report lists them (a Series); None without.")
      .def_property_readonly(
          "mode", [](const PyAnalysis& a) { return a.settings.mode; },
          "The input mode that cut the text; None for tokens.")
      .def_property_readonly(
          "lag", [](const PyAnalysis& a) { return a.settings.lag; }, "L, the window's length.")
      .def_property_readonly(
          "ignore_case", [](const PyAnalysis& a) { return a.settings.ignoreCase; },
          "Whether words compared by case folding.")
      .def_property_readonly(
          "codepage", [](const PyAnalysis& a) { return a.settings.codepage; },
          "The code page given for bytes without a mark (None: UTF-8).")
      .def_property_readonly(
          "mtld_threshold", [](const PyAnalysis& a) { return a.settings.mtldThreshold; },
          "The TTR that ended an MTLD factor.")
      .def_property_readonly(
          "hdd_draws", [](const PyAnalysis& a) { return a.settings.hddDraws; },
          "The draws of HD-D.")
      .def_property_readonly("settings", &SettingsDict,
                             "The settings as a dict of analyze()'s keywords.")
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
      .def(py::pickle(&AnalysisState, &AnalysisFromState))
      .def("__repr__", [](const PyAnalysis& a) {
        std::string repr = "<lexidrift.Analysis";
        if (!a.id.is_none()) repr += " " + Repr(a.id);
        return repr + " tokens=" + std::to_string(a.analysis->window.words) +
               " mattr=" + Repr(Optional(a.analysis->Mattr())) + ">";
      });

  // The defaults of the settings, from the core's own settings.
  const AnalysisSettings analysis;
  py::dict defaults;
  defaults["mode"] = analysis.modeIndex;
  defaults["lag"] = analysis.lagSize;
  defaults["ignore_case"] = !analysis.caseSensitive;
  defaults["codepage"] = py::none();  // the core's default, UTF-8
  defaults["series"] = analysis.series;
  defaults["measures"] = analysis.measures;
  defaults["run_measures"] = RunSettings().measures.has_value();
  defaults["mtld_threshold"] = analysis.mtldThreshold;
  defaults["hdd_draws"] = analysis.hddDraws;
  defaults["growth"] = analysis.growthStep > 0;
  defaults["log_base"] = std::string(LogBaseName(analysis.logBase));
  defaults["vocd_seed"] = analysis.vocdSeed;
  m.attr("DEFAULTS") = defaults;

  py::dict docs;
  docs["analyze"] =
      std::string(
          "Analyses one text and returns its Analysis. Give exactly one of:\n\n"
          "    text: a str, measured as its UTF-8, or bytes (any object with the buffer\n"
          "        protocol), decoded as the bytes of a file are.\n"
          "    path: a file (str, bytes or os.PathLike), read as the batch command reads it.\n"
          "    tokens: the text's words, an iterable of str, each token one word exactly as\n"
          "        given (case folding applies; no mode cuts them).\n\n"
          "    id: the text's name in Analysis.id and to_frame (default: the path, or None).\n") +
      SettingsDoc(true) + "\n\nAnalysis.measures: " + measuresDoc;
  docs["analyze_many"] =
      "Analyses many texts on `jobs` native threads (when None, one for each core the process "
      "may run on) with the GIL released, and returns their Analysis objects in input order. "
      "Give exactly one of:\n\n"
      "    texts: texts in memory, each a str or bytes (an os.PathLike item is read as a path).\n"
      "    paths: files, each a str, bytes or os.PathLike, e.g. paths=glob.glob(\"*.txt\").\n"
      "    tokens: texts as their words, each an iterable of str tokens.\n\n"
      "    ids: the texts' names, one each, in Analysis.id and to_frame (default: the path, or\n"
      "        the text's index).\n"
      "    jobs: the threads (None: one for each core); fewer when no more can start.\n\n"
      "The first failure in input order is raised; Ctrl-C stops every thread and raises\n"
      "KeyboardInterrupt.\n" +
      SettingsDoc(true);
  docs["run"] =
      "Does what the batch command does: checks the paths, then writes the four reports next to "
      "each file, and returns each file's Analysis (with its measures when measures is not "
      "False; without series). Raises RunError with the command's message when a file is "
      "missing, a report would replace an input, or reading or writing fails; the reports of "
      "the files before stay.\n" +
      SettingsDoc(false);
  m.attr("DOCS") = docs;

  m.def("analyze", &Analyze);
  m.def("analyze_many", &AnalyzeMany);
  m.def("run", &Run);

  py::list names;
  py::list all;
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) names.append(std::string(row.name));
    all.append(std::string(row.name));
  }
  m.attr("MEASURES") = py::tuple(names);
  m.attr("ALL_MEASURES") = py::tuple(all);
}
