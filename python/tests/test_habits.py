"""The module as its users write it: tokens from a tokenizer, paths from a glob, results that
pickle and carry their settings, pools and interrupts, limits on threads."""

import functools
import multiprocessing
import os
import pathlib
import pickle
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import warnings

import pytest

import lexidrift
from conftest import unprivileged

PROSE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "prose.txt"
WORDS = PROSE.read_text().split()


def numbers(result):
    """Everything an analysis holds that a number of it may differ in."""
    series = [getattr(result, name).tolist() if getattr(result, name) is not None else None
              for name in ("type_series", "hapax_series", "type_distribution",
                           "hapax_distribution")]
    return (result.tokens, result.types, result.trials, result.mattr, result.hapax_ratio,
            result.measures, series)


def spelled_out(token):
    """A token with its spaces, tabs and line breaks spelled out, so that mode 2 keeps it one
    word: two tokens are equal iff their spellings are."""
    return "".join(f"<{ord(c)}>" if c in " \t\r\n<" else c for c in token)


TOKEN_LISTS = [
    pytest.param(WORDS[:500], id="prose"),
    pytest.param(["a b", "a\tb", "a b", "c\nd", "c\r\nd", "c\nd", "x", "", "", "X"],
                 id="a space, a tab and a line break inside tokens, empty ones"),
    pytest.param(["\U0001F600", "\U0001F600a", "Stra\u00dfe", "STRASSE", "\u00e9t\u00e9",
                  "\u00c9T\u00c9", "a.b", "a.b", "don't", "don't"], id="non-ASCII, punctuation"),
]


@pytest.mark.parametrize("tokens", TOKEN_LISTS)
@pytest.mark.parametrize("ignore_case", [False, True])
def test_tokens_equal_the_same_tokens_one_a_line_in_mode_2(tokens, ignore_case):
    settings = dict(lag=3, ignore_case=ignore_case, series=True)
    lines = "\n".join(spelled_out(token) for token in tokens) + "\n"
    expected = numbers(lexidrift.analyze(lines, mode=2, **settings))
    # Whatever iterable holds them: a list, a tuple, a generator.
    for given in (tokens, tuple(tokens), (token for token in tokens)):
        got = lexidrift.analyze(tokens=given, **settings)
        assert numbers(got) == expected
        assert got.tokens == len(tokens) and got.mode is None
    many = lexidrift.analyze_many(tokens=[tokens, tokens[:2]], **settings)
    assert numbers(many[0]) == expected
    assert numbers(many[1]) == numbers(lexidrift.analyze(tokens=tokens[:2], **settings))


def test_a_token_with_a_lone_surrogate_is_one_word():
    # Python's str may hold one (from surrogateescape, say); it is a word of its own. A pair of
    # surrogates is the character they make, as in UTF-16.
    tokens = ["a\udcff", "a\udcff", "a", "\ud83d\ude00", "\U0001F600", "\ufeff\udcff"]
    result = lexidrift.analyze(tokens=tokens, lag=1)
    assert (result.tokens, result.types) == (6, 4)


def test_a_list_of_path_strings_is_texts_with_a_warning_naming_paths(corpus):
    paths = corpus({"one.txt": PROSE.read_bytes(), "two.txt": b"a b a c"})
    with pytest.warns(UserWarning, match=r"give it as paths=\[\.\.\.\]") as caught:
        as_texts = lexidrift.analyze_many(paths, lag=1)
    assert len(caught) == 1  # once for the call
    assert [result.tokens for result in as_texts] == [
        lexidrift.analyze(path.replace("/", " "), lag=1).tokens for path in paths]
    as_paths = lexidrift.analyze_many(paths=paths, lag=1)
    assert [result.tokens for result in as_paths] == [
        lexidrift.analyze(path=path).tokens for path in paths]
    assert [result.id for result in as_paths] == paths
    with pytest.warns(UserWarning, match="give it as path="):
        lexidrift.analyze(paths[0])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        lexidrift.analyze_many(["a b", "no/such/file.txt"])  # no file: no warning
        lexidrift.analyze_many(paths=[pathlib.Path(path) for path in paths])


def test_results_pickle_whole(tmp_path):
    path = tmp_path / "text.txt"
    path.write_bytes(PROSE.read_bytes())
    results = [
        lexidrift.analyze(PROSE.read_text(), lag=7, series=True, ignore_case=True, id="prose"),
        lexidrift.analyze(path=path, lag="07", measures="MTLD,hdd", hdd_draws=40,
                          mtld_threshold=0.7),
        lexidrift.analyze(b"caf\xe9 CAF\xc9", lag=1, codepage="windows-1252", measures=False,
                          ignore_case=True),
        lexidrift.analyze(tokens=["a", "b"], lag=5),
        *lexidrift.run([path], lag=3),
    ]
    for result in results:
        back = pickle.loads(pickle.dumps(result))
        assert numbers(back) == numbers(result)
        assert (back.id, back.path, back.settings) == (result.id, result.path, result.settings)
    assert results[0].settings == dict(mode=0, lag=7, ignore_case=True, codepage=None,
                                       mtld_threshold=0.72, hdd_draws=42)
    assert results[1].settings["lag"] == 7 and results[1].id == str(path)
    assert results[2].codepage == "windows-1252" and results[2].measures is None
    assert results[2].types == 1  # counted without measures too
    assert results[3].mode is None and results[3].trials == 0


def test_pool_map_of_the_functions(corpus):
    paths = corpus({f"{n}.txt": " ".join(WORDS[n * 50:n * 50 + 400]).encode() for n in range(6)})
    texts = [pathlib.Path(path).read_text() for path in paths]
    for function in (lexidrift.analyze, lexidrift.analyze_many, lexidrift.run):
        assert pickle.loads(pickle.dumps(function)) is function
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        mapped = pool.map(functools.partial(lexidrift.analyze, lag=20), texts)
        in_lists = pool.map(functools.partial(lexidrift.analyze_many, lag=20),
                            [texts[:3], texts[3:]])
    expected = [numbers(r) for r in lexidrift.analyze_many(paths=paths, lag=20)]
    assert [numbers(r) for r in mapped] == expected
    assert [numbers(r) for r in in_lists[0] + in_lists[1]] == expected


def child(script, *, user=False, **kwargs):
    """Runs `script` in a fresh interpreter that imports the module under test."""
    command = [sys.executable, "-c", textwrap.dedent(script)]
    if user:
        command = unprivileged(command)
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), **kwargs)


@pytest.mark.skipif(shutil.which("setpriv") is None, reason="needs setpriv")
def test_no_thread_to_be_had_means_fewer_jobs_not_an_abort():
    # As nobody with a limit of one process (root is above the limit): no thread can start,
    # neither the jobs' nor the engine's own.
    folder = pathlib.Path(tempfile.mkdtemp(prefix="lexidrift-python-"))
    folder.chmod(0o755)
    big = folder / "big.txt"
    big.write_bytes(PROSE.read_bytes() * 400)  # long enough for its own watched thread
    big.chmod(0o644)
    done = child(f"""
        import resource, threading, lexidrift
        text = open({str(PROSE)!r}).read()
        texts = [text * k for k in range(1, 9)]
        expected = [r.measures for r in lexidrift.analyze_many(texts, jobs=4)]
        expected_big = lexidrift.analyze(path={str(big)!r}).measures
        resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
        try:
            threading.Thread(target=print).start()
        except RuntimeError:
            print("no thread")
        assert [r.measures for r in lexidrift.analyze_many(texts, jobs=4)] == expected
        assert lexidrift.analyze(path={str(big)!r}).measures == expected_big
        print("same")
        """, user=True)
    out, err = done.communicate(timeout=120)
    shutil.rmtree(folder)
    assert done.returncode == 0, err.decode()
    assert out.decode().split() == ["no", "thread", "same"]


INTERRUPTED = """
    import os, sys, time, lexidrift
    text = open({prose!r}, "rb").read()
    call = {call}
    print("started", flush=True)
    began = time.monotonic()
    try:
        call()
        print("finished", time.monotonic() - began, flush=True)
    except KeyboardInterrupt:
        ended = time.monotonic()
        threads = [line for line in open("/proc/self/status") if line.startswith("Threads:")]
        print("interrupted", ended, threads[0].split()[1], flush=True)
"""


@pytest.mark.parametrize("call", [
    pytest.param("lambda: lexidrift.analyze_many([text * 2000] * 400, jobs=2)", id="analyze_many"),
    pytest.param("lambda: lexidrift.analyze(text * 40000)", id="analyze"),
])
def test_ctrl_c_interrupts_the_call_and_leaves_no_thread(call):
    process = child(INTERRUPTED.format(prose=str(PROSE), call=call))
    assert process.stdout.readline().split() == [b"started"]
    time.sleep(0.5)
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    said = out.decode().split()
    assert said[0] == "interrupted", (out, err)
    delay = float(said[1]) - sent
    # Measured here at some milliseconds; the bound only says it came long before the call's
    # end (about 2 s alone on a quiet core), whatever the machine's load.
    print(f"KeyboardInterrupt {delay * 1000:.0f} ms after SIGINT")
    assert delay < 1.0
    assert said[2] == "1"  # the main thread alone


def test_a_text_in_memory_that_fails_is_named_by_its_id_or_index():
    # Memory runs out in the word table of 5 million distinct words (mode 3: numbers are words
    # there) under a limit on the address space: the error names the text, which has no file.
    done = child("""
        import resource, lexidrift
        text = " ".join(map(str, range(5_000_000)))
        used = int(open("/proc/self/statm").read().split()[0]) * 4096
        resource.setrlimit(resource.RLIMIT_AS, (used + (100 << 20), resource.RLIM_INFINITY))
        for ids in (["short", "long"], None):
            try:
                lexidrift.analyze_many(["a b", text], ids=ids, jobs=1, mode=3)
            except MemoryError as error:
                print(error)
        """)
    out, err = done.communicate(timeout=120)
    assert done.returncode == 0, err.decode()
    assert out.decode().splitlines() == ["Out of memory analysing text 'long'.",
                                         "Out of memory analysing text 1."]
