"""The README's notebook runs as written, on a small corpus of its own."""

import os
import pathlib
import textwrap

import pytest

pytest.importorskip("pandas")
pytest.importorskip("matplotlib")

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
PROSE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "prose.txt"


def notebook():
    """The indented block after the README's "A notebook as a corpus linguist writes it:"."""
    text = README.read_text(encoding="utf-8")
    lines = text[text.index("linguist writes it:\n"):].splitlines()[2:]
    block = []
    for line in lines:
        if line and not line.startswith("    "):
            break
        block.append(line)
    return textwrap.dedent("\n".join(block))


def test_the_readmes_notebook_runs(tmp_path, monkeypatch):
    monkeypatch.setenv("MPLBACKEND", "Agg")
    words = PROSE.read_text().split()
    (tmp_path / "corpus").mkdir()
    for name, start in (("news-01", 0), ("news-02", 300), ("fiction-01", 600)):
        (tmp_path / "corpus" / f"{name}.txt").write_text(" ".join(words[start:start + 900]))
    monkeypatch.chdir(tmp_path)
    names = {}
    exec(compile(notebook(), str(README), "exec"), names)
    frame = names["frame"]
    assert sorted(frame.groupby("genre")["MATTR"].mean().index) == ["fiction", "news"]
    assert [r.id for r in names["by_tokens"]] == names["paths"]
    assert [r.measures for r in names["mapped"]] == [r.measures for r in names["results"]]
    assert os.path.basename(names["paths"][0]) == "fiction-01.txt"
