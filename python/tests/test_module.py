"""The lexidrift module against hand-worked counts and against the batch command's own output."""

import os
import pathlib
import pickle
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy
import pytest

import lexidrift
from conftest import batch, batch_message, measures_table, number, unprivileged

# text, settings, then what it gives: tokens, types, trials, MATTR, hapax ratio, and a few
# measures worked out by hand.
KNOWN = [
    pytest.param("a b a c", dict(lag=2), 4, 3, 3, 1.0, 1.0, {"TTR": 0.75, "MSTTR": 1.0},
                 id="every window of two differs"),
    pytest.param("a b a c", dict(lag=3), 4, 3, 2, 5 / 6, 4 / 6, {"YuleK": 1250.0},
                 id="a repeated word in the window"),
    pytest.param("The the THE", dict(lag=2), 3, 3, 2, 1.0, 1.0, {"TTR": 1.0},
                 id="case matters"),
    pytest.param("The the THE", dict(lag=2, ignore_case=True), 3, 1, 2, 0.5, 0.0,
                 {"TTR": 1 / 3, "SichelS": 0.0}, id="case folded"),
    pytest.param("a b", dict(lag=3), 2, 2, 0, None, None, {"MATTR": None, "TTR": 1.0},
                 id="fewer words than the lag"),
    pytest.param("", dict(lag=1), 0, 0, 0, None, None, {"TTR": None}, id="empty"),
    pytest.param("one\ntwo\n\none", dict(mode=2, lag=4), 4, 3, 1, 0.75, 0.5, {}, id="mode 2"),
    pytest.param("a  b", dict(mode=3, lag=1), 3, 3, 3, 1.0, 1.0, {}, id="mode 3: empty word"),
    # The text's line break ends its last word: after the last tab it is a word of its own.
    pytest.param("x\ty\t\tx\t", dict(mode=4, lag=5), 5, 4, 1, 0.8, 0.6, {}, id="mode 4"),
    pytest.param("\u0623\u062d\u0645\u062f \u0627\u062d\u0645\u062f", dict(mode=1, lag=2),
                 2, 1, 1, 0.5, 0.0, {}, id="mode 1: alef variants are one letter"),
    pytest.param("\u0623\u062d\u0645\u062f \u0627\u062d\u0645\u062f", dict(mode=0, lag=2),
                 2, 2, 1, 1.0, 1.0, {}, id="mode 0: they are not"),
    pytest.param(b"caf\xe9 CAF\xc9", dict(lag=2, codepage="windows-1252", ignore_case=True),
                 2, 1, 1, 0.5, 0.0, {}, id="a code page"),
    pytest.param(b"\xff\xfea\x00 \x00b\x00 \x00a\x00", dict(lag=2), 3, 2, 2, 1.0, 1.0, {},
                 id="UTF-16 by its mark"),
    pytest.param(b"\xef\xbb\xbfa b \xff", dict(lag=1), 0, 0, 0, None, None, {},
                 id="ill-formed after the UTF-8 mark: nothing"),
]


@pytest.mark.parametrize("text,settings,tokens,types,trials,mattr,hapax,measures", KNOWN)
def test_known_counts(text, settings, tokens, types, trials, mattr, hapax, measures):
    result = lexidrift.analyze(text, **settings)
    assert (result.tokens, result.types, result.trials) == (tokens, types, trials)
    assert result.mattr == (pytest.approx(mattr) if mattr is not None else None)
    assert result.hapax_ratio == (pytest.approx(hapax) if hapax is not None else None)
    for name, value in measures.items():
        assert result.measures[name] == (pytest.approx(value) if value is not None else None)
    assert list(result.measures) == list(lexidrift.MEASURES)
    assert result.measures["MATTR"] == result.mattr and result.measures["MHR"] == result.hapax_ratio


def test_measures_by_name_are_those_of_all_in_the_columns_order(tmp_path):
    text = " ".join(f"w{k * k % 97}" for k in range(3000))
    path = tmp_path / "text.txt"
    path.write_text(text)
    full = lexidrift.analyze(text, lag=50).measures
    for chosen, names in [("mattr, MTLD,hdd", ["MATTR", "MTLD", "HDD"]),
                          (["HDD", "MTLD_MA_Wrap", "TTR"], ["TTR", "MTLD_MA_Wrap", "HDD"]),
                          (("MSTTR",), ["MSTTR"])]:
        expected = {name: full[name] for name in names}
        assert lexidrift.analyze(text, lag=50, measures=chosen).measures == expected
        assert lexidrift.analyze_many([text], lag=50, measures=chosen)[0].measures == expected
        assert lexidrift.run([path], lag=50, measures=chosen)[0].measures == expected
    assert lexidrift.analyze(text, lag=50, measures=False).measures is None
    with pytest.raises(ValueError, match='names no measure "MTLD-MA"'):
        lexidrift.analyze(text, measures=["MTLD", "MTLD-MA"])
    with pytest.raises(TypeError):
        lexidrift.analyze(text, measures=3)


def same(a, b):
    """The numbers of two analyses, series included, are equal."""
    assert (a.tokens, a.types, a.trials, a.mattr, a.hapax_ratio) == (
        b.tokens, b.types, b.trials, b.mattr, b.hapax_ratio)
    assert a.measures == b.measures
    for name in ("type_series", "hapax_series", "type_distribution", "hapax_distribution"):
        assert getattr(a, name).tolist() == getattr(b, name).tolist(), name


TEXTS = {
    "ascii.txt": "The cat sat on the mat. The dog sat on the log.\nA cat, a dog.",
    "accents.txt": "Stra\u00dfe STRASSE stra\u00dfe \u00e9t\u00e9 \u00c9T\u00c9 \u00e9t\u00e9",
    "greek.txt": "\u03a3\u03bf\u03c6\u03af\u03b1 \u03c3\u03bf\u03c6\u03af\u03b1 \u03bb\u03cc\u03b3\u03bf\u03c2",
    "emoji.txt": "a \U0001F600 b \U0001F600a c",
}


@pytest.mark.parametrize("ignore_case", [False, True])
def test_str_bytes_and_path_give_the_same_numbers(tmp_path, ignore_case):
    for name, text in TEXTS.items():
        path = tmp_path / name
        path.write_text(text, encoding="utf-8")
        settings = dict(lag=3, ignore_case=ignore_case, series=True)
        as_str = lexidrift.analyze(text, **settings)
        same(as_str, lexidrift.analyze(text.encode(), **settings))
        same(as_str, lexidrift.analyze(bytearray(text.encode()), **settings))
        same(as_str, lexidrift.analyze(path=path, **settings))
        same(as_str, lexidrift.analyze(path=str(path), **settings))
        assert lexidrift.analyze(path=path).path == str(path)
        assert as_str.path is None


def test_a_str_is_its_utf8_whatever_the_code_page():
    text = "caf\u00e9s"
    assert lexidrift.analyze(text, codepage="windows-1252").tokens == 1
    # The same bytes as bytes are windows-1252 here: "cafÃ©s", and © is no letter.
    assert lexidrift.analyze(text.encode(), codepage="windows-1252").tokens == 2


@pytest.mark.parametrize("mode,tokens", [(0, 4), (1, 4), (2, 4), (3, 5), (4, 4)])
def test_a_nul_in_a_str_separates_words_as_the_modes_delimiter_and_ends_bytes(mode, tokens):
    # A str is no file read whole: U+0000 (left by PDF and OCR extraction) ends nothing there.
    text = "a\u0000b c\u0000\u0000d"
    assert lexidrift.analyze(text, mode=mode, lag=1).tokens == tokens
    assert lexidrift.analyze(text.encode(), mode=mode, lag=1).tokens == 1


def report_lines(values):
    return b"".join(b"%d\r\n" % value for value in values)


def distribution_report(result, lag, kind):
    labels = {"type": (b"Number of tokens :", b"Number of types:"),
              "hapax": (b"Number of tokens:", b"Number of hapaxLegomena:")}[kind]
    series = getattr(result, f"{kind}_series").tolist()
    counts = getattr(result, f"{kind}_distribution").tolist() or [0] * (lag + 1)
    head = b"Number of trials :\t%d\r\n%s\t%d\r\n%s\t%d\r\n" % (
        result.trials, labels[0], result.trials * lag, labels[1], sum(series))
    return head + report_lines(counts)


# Texts and settings the reports are compared on; the prose is the tests' real-text sample.
PROSE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "prose.txt"
REPORTED = [
    ("prose", PROSE.read_bytes(), 50, []),
    ("prose folded", PROSE.read_bytes(), 7, ["--ignore-case"]),
    ("lines", b"one\r\ntwo\n\none\rtwo\nthree\n", 2, ["--mode", "2"]),
    ("spaces", b"a  b a\tc a\r\nb ", 2, ["--mode", "3"]),
    ("tabs", b"x\ty\t\tx\ty z\r\n", 3, ["--mode", "4"]),
    ("code page", b"caf\xe9 na\xefve CAF\xc9 caf\xe9", 2, ["--ansi-codepage", "windows-1252"]),
    ("too short", b"a b", 5, []),
]


def settings_of(lag, options):
    settings = dict(lag=lag, series=True)
    if "--mode" in options:
        settings["mode"] = int(options[options.index("--mode") + 1])
    if "--ansi-codepage" in options:
        settings["codepage"] = options[options.index("--ansi-codepage") + 1]
    settings["ignore_case"] = "--ignore-case" in options
    return settings


@pytest.mark.parametrize("name,data,lag,options", REPORTED, ids=[r[0] for r in REPORTED])
def test_series_and_measures_equal_the_batch_commands(tmp_path, name, data, lag, options):
    path = tmp_path / "text.txt"
    path.write_bytes(data)
    [row] = measures_table("--lag", lag, *options, path)
    result = lexidrift.analyze(data, **settings_of(lag, options))
    base = tmp_path / f"text_{lag}"
    assert (base.parent / (base.name + "_LXTYPE.txt")).read_bytes() == report_lines(
        result.type_series.tolist())
    assert (base.parent / (base.name + "_LXHAPX.txt")).read_bytes() == report_lines(
        result.hapax_series.tolist())
    assert (base.parent / (base.name + "_LXTYPEDist.txt")).read_bytes() == distribution_report(
        result, lag, "type")
    assert (base.parent / (base.name + "_LXHAPXDist.txt")).read_bytes() == distribution_report(
        result, lag, "hapax")
    assert row["path"] == str(path)
    assert (int(row["tokens"]), int(row["types"])) == (result.tokens, result.types)
    assert {name: number(row[name]) for name in lexidrift.MEASURES} == result.measures


def test_series_are_seen_by_numpy_without_a_copy():
    result = lexidrift.analyze(PROSE.read_bytes(), lag=20, series=True)
    series = result.type_series
    first, second = numpy.asarray(series), numpy.asarray(series)
    assert numpy.shares_memory(first, second)
    assert first.dtype == numpy.uint32 and not first.flags.writeable
    assert first.tolist() == series.tolist() and len(series) == result.trials
    distribution = numpy.asarray(result.type_distribution)
    assert distribution.dtype == numpy.uint64 and len(distribution) == 21
    assert int(distribution.sum()) == result.trials
    assert int((distribution * numpy.arange(21)).sum()) == int(first.sum())
    del result, series  # the views keep the numbers alive
    assert first.tolist() == second.tolist()
    assert lexidrift.analyze("a b", lag=1).type_series is None  # only when asked for


# How the module refuses settings out of range, naming the keyword and the value as given, and
# the batch command's options for the same, which it refuses too.
REFUSED = [
    (dict(mode=5), ["--mode", "5"], "mode must be 0, 1, 2, 3 or 4, not 5"),
    (dict(mode=-1), ["--mode", "-1"], "mode must be 0, 1, 2, 3 or 4, not -1"),
    (dict(lag=0), ["--lag", "0"], "lag must be between 1 and 2147483647, not 0"),
    (dict(lag=10**12), ["--lag", str(10**12)],
     "lag must be between 1 and 2147483647, not 1000000000000"),
    (dict(lag="ten"), ["--lag", "ten"],
     "lag must be a whole number between 1 and 2147483647, not 'ten'"),
    (dict(codepage="klingon"), ["--ansi-codepage", "klingon"],
     "codepage names no code page known here: 'klingon'"),
    (dict(mtld_threshold=1.0), ["--measures", "--mtld-threshold", "1.0"],
     "mtld_threshold must be a decimal above 0 and below 1 with at most 9 decimals, not 1.0"),
    (dict(mtld_threshold=0.7200000001), ["--measures", "--mtld-threshold", "0.7200000001"],
     "mtld_threshold must be a decimal above 0 and below 1 with at most 9 decimals, "
     "not 0.7200000001"),
    (dict(hdd_draws=0), ["--measures", "--hdd-draws", "0"],
     "hdd_draws must be between 1 and 4294967295, not 0"),
]


@pytest.mark.parametrize("settings,options,message", REFUSED, ids=[str(r[0]) for r in REFUSED])
def test_refused_settings_raise_value_error_naming_the_keyword(tmp_path, settings, options,
                                                               message):
    path = tmp_path / "text.txt"
    path.write_text("a b")
    assert batch(*options, path).returncode == 2
    for call in (lambda: lexidrift.analyze("a b", **settings),
                 lambda: lexidrift.analyze(path=path, **settings),
                 lambda: lexidrift.analyze_many(["a b"], **settings),
                 lambda: lexidrift.run([path], **settings)):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message


def test_files_that_cannot_be_read_raise_os_errors_with_the_batch_commands_message(tmp_path):
    (tmp_path / "folder.txt").mkdir()
    for path, error in ((tmp_path / "missing.txt", FileNotFoundError),
                        (tmp_path / "folder.txt", IsADirectoryError)):
        printed = batch(path)
        assert printed.returncode == 1
        for call in (lambda: lexidrift.analyze(path=path),
                     lambda: lexidrift.analyze_many(paths=["a", path][1:])):
            with pytest.raises(error) as raised:
                call()
            assert raised.value.filename == str(path)
            assert raised.value.strerror == batch_message(printed)
        # run() stays as the batch command is: one RunError for the whole run.
        with pytest.raises(lexidrift.RunError):
            lexidrift.run([path])


@pytest.mark.skipif(shutil.which("setpriv") is None, reason="needs setpriv")
def test_a_file_without_read_permission_raises_permission_error():
    # As an ordinary user: root reads anything. The folder lets everyone in; the file nobody.
    folder = pathlib.Path(tempfile.mkdtemp(prefix="lexidrift-python-"))
    folder.chmod(0o755)
    path = folder / "secret.txt"
    path.write_text("a b")
    path.chmod(0)
    printed = batch(path, ordinary_user=True)
    assert printed.returncode == 1
    script = (
        "import lexidrift, sys\n"
        "try: lexidrift.analyze(path=sys.argv[1])\n"
        "except PermissionError as error:\n"
        "    assert error.filename == sys.argv[1], error.filename\n"
        "    print(error.strerror, end='')\n")
    command = unprivileged([sys.executable, "-c", script, str(path)])
    said = subprocess.run(command, capture_output=True, check=True).stdout.decode()
    shutil.rmtree(folder)
    assert "Permission denied" in said
    assert said == batch_message(printed)


@pytest.mark.parametrize("call,error,message", [
    (lambda: lexidrift.analyze(), TypeError, "analyze() needs a text, a path or tokens"),
    (lambda: lexidrift.analyze("a", path="b"), TypeError,
     "analyze() takes one of text, path and tokens"),
    (lambda: lexidrift.analyze(42), TypeError, "text must be str or bytes, not int"),
    (lambda: lexidrift.analyze("a", lag=2.0), TypeError, "lag must be an int or a str, not float"),
    (lambda: lexidrift.analyze("a", mode="2"), TypeError, "mode must be an int, not str"),
    (lambda: lexidrift.analyze(tokens="a b"), TypeError,
     "tokens must be an iterable of str tokens, not a str (pass a whole text as a text)"),
    (lambda: lexidrift.analyze(tokens=["a", 1]), TypeError, "token 1 of tokens is a int, not a str"),
    (lambda: lexidrift.analyze(tokens=["a"], mode=2), ValueError, "leave mode out with tokens"),
    (lambda: lexidrift.analyze_many(["a", 42]), TypeError,
     "texts are str or bytes (or os.PathLike paths), not int (text 1)"),
    (lambda: lexidrift.analyze_many("a b"), TypeError,
     "texts must be an iterable of texts, not a single str"),
    (lambda: lexidrift.analyze_many(paths="a.txt"), TypeError,
     "paths must be an iterable of paths, not a single str"),
    (lambda: lexidrift.analyze_many(paths=[1]), TypeError,
     "a path is a str, bytes or os.PathLike, not int"),
    (lambda: lexidrift.analyze_many(tokens=["a b"]), TypeError,
     "the tokens of text 0 must be an iterable of str tokens, not a str"),
    (lambda: lexidrift.analyze_many(["a"], ids=[1, 2]), ValueError, "ids has 2 items for 1 texts"),
    (lambda: lexidrift.analyze_many(["a"], jobs=0), ValueError,
     "jobs must be between 1 and 4096, not 0"),
    (lambda: lexidrift.run("a.txt"), TypeError,
     "paths must be an iterable of paths, not a single str"),
])
def test_wrong_arguments_raise_naming_the_keyword(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_analyze_many_equals_a_loop_of_analyze(tmp_path):
    paths = []
    for name, text in TEXTS.items():
        paths.append(tmp_path / name)
        paths[-1].write_text(text * 50)
    items = [PROSE.read_bytes(), *TEXTS.values(), *paths, "", b"a b a", PROSE]
    alone = [lexidrift.analyze(path=item, lag=4, series=True)
             if isinstance(item, os.PathLike)
             else lexidrift.analyze(item, lag=4, series=True) for item in items]
    for jobs in (1, 2, 3, None):
        many = lexidrift.analyze_many(items, jobs=jobs, lag=4, series=True)
        assert len(many) == len(items)
        for a, b in zip(many, alone):
            same(a, b)
            assert a.path == b.path


def test_analyze_many_raises_the_first_failure_in_input_order(tmp_path):
    items = ["a b"] * 5 + [tmp_path / "first.txt"] + ["c d"] * 5 + [tmp_path / "second.txt"]
    for jobs in (1, 2, 4):
        with pytest.raises(FileNotFoundError, match="first.txt"):
            lexidrift.analyze_many(items, jobs=jobs)


def test_run_writes_the_reports_and_returns_the_table(tmp_path, corpus):
    paths = corpus({"one.txt": PROSE.read_bytes(), "two.txt": b"a b a c a", "three.txt": b""})
    results = lexidrift.run(paths, lag="07", measures=True)  # the text as given names the reports
    for path, result in zip(paths, results):
        assert result.path == path
        assert os.path.exists(path[:-4] + "_07_LXTYPE.txt")
    reference = tmp_path / "reference"
    reference.mkdir()
    for path in paths:
        shutil.copy(path, reference)
    rows = measures_table("--lag", "07", *(reference / os.path.basename(p) for p in paths))
    for row, result in zip(rows, results):
        assert (int(row["tokens"]), int(row["types"])) == (result.tokens, result.types)
        assert {name: number(row[name]) for name in lexidrift.MEASURES} == result.measures
    for name in os.listdir(reference):
        if "_07_" in name:
            assert (reference / name).read_bytes() == (tmp_path / name).read_bytes(), name


def test_run_warns_of_reports_a_later_text_replaces_as_the_batch_command_does(corpus):
    earlier, later = corpus({"ca01": b"a a a", "ca02": b"a b c"})
    printed = batch("--lag", "2", earlier, later)
    assert printed.returncode == 0
    with pytest.warns(UserWarning) as warned:
        results = lexidrift.run([earlier, later], lag=2)
    [warning] = warned
    assert "lexidrift-batch: warning: " + str(warning.message) == printed.stderr.decode().strip()
    assert earlier in str(warning.message) and later in str(warning.message)
    assert [result.types for result in results] == [1, 3]


def test_run_raises_run_error_with_the_batch_commands_message(tmp_path, corpus):
    [text] = corpus({"text.txt": b"a b"})
    collision = text[:-4] + "_100_LXTYPE.txt"  # a listed input that a report would replace
    shutil.copy(text, collision)
    cases = [[text, str(tmp_path / "missing.txt")], [text, collision]]
    for paths in cases:
        printed = batch(*paths)
        assert printed.returncode == 1
        with pytest.raises(lexidrift.RunError) as raised:
            lexidrift.run(paths)
        assert str(raised.value) == batch_message(printed)


def test_to_frame_holds_the_id_the_settings_the_counts_and_the_measures_table(corpus):
    paths = corpus({"one.txt": PROSE.read_bytes(), "two.txt": b"a b a c a", "empty.txt": b""})
    results = lexidrift.analyze_many(paths=paths, lag=3, ignore_case=True, hdd_draws=40)
    frame = lexidrift.to_frame(results)
    rows = measures_table("--lag", 3, "--ignore-case", "--hdd-draws", 40, *paths)
    table_measures = [name for name in rows[0] if name not in ("path", "tokens", "types")]
    assert list(frame.columns) == ["id", "path", "mode", "lag", "ignore_case", "codepage",
                                   "mtld_threshold", "hdd_draws", "tokens", "types", "trials",
                                   *table_measures]
    assert frame["id"].tolist() == frame["path"].tolist() == paths
    assert frame[["mode", "lag", "ignore_case", "mtld_threshold", "hdd_draws"]].values.tolist() == [
        [0, 3, True, 0.72, 40]] * 3
    assert frame["codepage"].tolist() == [None] * 3
    for (_, got), row, result in zip(frame.iterrows(), rows, results):
        for name in table_measures:
            expected = number(row[name])
            assert (numpy.isnan(got[name]) if expected is None else got[name] == expected), name
        assert (got["tokens"], got["types"]) == (int(row["tokens"]), int(row["types"]))
        assert got["trials"] == result.trials == max(result.tokens - 2, 0)

    # In-memory texts are named by their index, or by the ids given; the measures asked for
    # alone are columns, and types and trials are there without measures too.
    texts = ["a b a", "c d c d"]
    plain = lexidrift.to_frame(lexidrift.analyze_many(texts, lag=1, measures="mtld,TTR"))
    assert "path" not in plain.columns and plain["id"].tolist() == [0, 1]
    assert list(plain.columns)[-2:] == ["TTR", "MTLD"]
    named = lexidrift.to_frame(lexidrift.analyze_many(texts, ids=["x", "y"], measures=False))
    assert named["id"].tolist() == ["x", "y"]
    assert list(named.columns)[-3:] == ["tokens", "types", "trials"]
    assert named["types"].tolist() == [2, 2] and named["trials"].tolist() == [0, 0]


def test_help_documents_every_setting_and_measure():
    doc = lexidrift.analyze.__doc__
    for name in ("text", "path", "tokens", "id", "mode", "lag", "ignore_case", "codepage",
                 "series", "mtld_threshold", "hdd_draws", *lexidrift.MEASURES):
        assert f"{name}:" in doc or f"{name} " in doc, name
    for name in ("texts", "paths", "tokens", "ids", "jobs"):
        assert f"    {name}:" in lexidrift.analyze_many.__doc__, name
    # run() takes no series, and says none.
    assert "series:" not in lexidrift.run.__doc__
    with pytest.raises(TypeError):
        lexidrift.run([], series=True)


def test_the_core_runs_with_the_gil_released():
    # While one thread is inside analyze(), another runs Python: it wakes from short sleeps
    # many times during the call, which it could not do if the call held the GIL.
    text = PROSE.read_text() * 2000  # about 20 MB: far longer than a few sleeps
    inside = []
    wakeups = []
    done = threading.Event()

    def measure():
        inside.append(time.monotonic())
        lexidrift.analyze(text, lag=50)
        inside.append(time.monotonic())
        done.set()

    worker = threading.Thread(target=measure)
    worker.start()
    while not done.is_set():
        time.sleep(0.001)
        wakeups.append(time.monotonic())
    worker.join()
    start, end = inside
    during = [t for t in wakeups if start < t < end]
    assert len(during) >= 10, f"{len(during)} wake-ups during a call of {end - start:.3f} s"


def test_growth_log_base_and_the_later_measures_equal_the_batch_commands(tmp_path):
    path = tmp_path / "prose.txt"
    path.write_bytes(PROSE.read_bytes())
    [row] = measures_table("--measures=all", "--lag", 20, "--growth-step", 3, "--log-base", 10,
                           "--vocd-seed", 7, path)
    result = lexidrift.analyze(path=path, lag=20, measures="all", growth=3, log_base=10,
                               vocd_seed=7)
    assert result.log_base == "10"
    assert "MaasA2_log10" in result.measures and "MaasA2" not in result.measures
    assert {name: number(row[name]) for name in row if name not in ("path", "tokens", "types")} \
        == result.measures
    assert (tmp_path / "prose_20_LXGROWTH.txt").read_bytes() == report_lines(
        result.growth.tolist())
    assert len(result.growth) == result.tokens // 3
    # Every token's, seen by numpy without a copy; none unless asked for.
    every = lexidrift.analyze("a b a c b", growth=True)
    assert numpy.frombuffer(every.growth, dtype=numpy.uint32).tolist() == [1, 2, 2, 3, 3]
    assert lexidrift.analyze("a b a c b").growth is None
    assert lexidrift.analyze("a b a c b").log_base == "e"
    # Kept through pickling, and in to_frame under the base's names.
    again = pickle.loads(pickle.dumps(result))
    assert (again.growth.tolist(), again.log_base, again.measures) == (
        result.growth.tolist(), "10", result.measures)
    frame = lexidrift.to_frame([result])
    assert "MaasA2_log10" in frame.columns and "vocdD" in frame.columns


@pytest.mark.parametrize("keywords,error,message", [
    ({"growth": 0}, ValueError, "growth must be between 1 and"),
    ({"growth": "yes"}, TypeError, "growth must be a bool or an int, not str"),
    ({"log_base": "ln"}, ValueError, "log_base must be \"e\", 10 or 2, not 'ln'"),
    ({"log_base": 2.0}, TypeError, "log_base must be a str or an int, not float"),
    ({"vocd_seed": -1}, ValueError, "vocd_seed must be between 0 and 18446744073709551615"),
])
def test_growth_log_base_and_vocd_seed_are_refused_out_of_range(keywords, error, message):
    with pytest.raises(error, match=re.escape(message)):
        lexidrift.analyze("a b", **keywords)


def test_types_without_measures_up_to_the_measures_token_limit(tmp_path):
    # measures=False still counts the types, as the measures do, for a text that cannot have
    # more tokens than they take; a file of 2 GiB could, and is read as before, without them.
    # (Sparse: its U+0000 after the words ends the text.)
    small, large = tmp_path / "small.txt", tmp_path / "large.txt"
    small.write_bytes(b"a b a ")
    with open(large, "wb") as file:
        file.write(b"a b a ")
        file.truncate(1 << 31)
    for path, types in ((small, 2), (large, None)):
        for result in (lexidrift.analyze(path=path, measures=False, lag=1),
                       lexidrift.analyze_many(paths=[path], measures=False, lag=1)[0],
                       lexidrift.run([path], measures=False, lag=1)[0]):
            assert (result.tokens, result.types, result.measures) == (3, types, None), path
    assert lexidrift.analyze(path=large, measures="TTR", lag=1).types == 2


def test_run_writes_the_growth_curve_and_takes_the_log_base(tmp_path):
    path = tmp_path / "t.txt"
    path.write_text("a b a c b d")
    [result] = lexidrift.run([path], lag=2, measures="MaasA2", growth=2, log_base=2)
    assert (tmp_path / "t_2_LXGROWTH.txt").read_bytes() == b"2\r\n3\r\n4\r\n"
    assert list(result.measures) == ["MaasA2_log2"] and result.log_base == "2"
    [row] = measures_table("--measures=MaasA2", "--log-base", 2, "--lag", 2, "--no-reports", path)
    assert number(row["MaasA2_log2"]) == result.measures["MaasA2_log2"]
    lexidrift.run([path], lag=2)
    assert (tmp_path / "t_2_LXGROWTH.txt").read_bytes() == b"2\r\n3\r\n4\r\n"  # left as it was
