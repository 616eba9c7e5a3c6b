"""lexidrift.dask on a real Dask cluster: two worker processes on 127.0.0.1."""

import logging
import os
import random

import numpy
import pytest
from distributed import Client, LocalCluster, get_task_stream

import lexidrift
import lexidrift.dask
from conftest import measures_table, number

WORDS = ["the", "a", "of", "river", "Stadt", "stra\u00dfe", "\u00e9t\u00e9", "\u03bb\u03cc\u03b3\u03bf\u03c2",
         "ran", "and", "slowly", "drift", "word", "words", "text"]


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    workspace = tmp_path_factory.mktemp("dask")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR,
                      local_directory=str(workspace)) as cluster, Client(cluster) as client:
        yield client


def corpus(folder, count):
    """Texts of 0 to 3,000 words drawn from a small vocabulary with a Zipf-like skew, and the
    empty one, as files."""
    generator = random.Random(20)
    weights = [1 / (rank + 1) for rank in range(len(WORDS))]
    paths = []
    for i in range(count):
        size = 0 if i == 3 else generator.randint(1, 3000)
        words = generator.choices(WORDS + [f"w{n}" for n in range(200)],
                                  weights + [0.01] * 200, k=size)
        path = folder / f"text {i:03}.txt"
        path.write_text(" ".join(words) + "\n", encoding="utf-8")
        paths.append(str(path))
    return paths


def test_measures_on_the_cluster_equal_the_batch_commands_table(client, tmp_path):
    paths = corpus(tmp_path, 40)
    frame = lexidrift.dask.measures(paths, lag=50, ignore_case=True, chunk_size=7)
    assert frame.npartitions == 6
    with get_task_stream(client) as stream:
        computed = frame.compute()
    # Each chunk was a task on one of the cluster's worker processes.
    measured = [task for task in stream.data if "lexidrift-measures" in task["key"]]
    assert len(measured) == 6
    assert {task["worker"] for task in measured} <= set(client.scheduler_info()["workers"])

    rows = measures_table("--lag", 50, "--ignore-case", *paths)
    assert computed["path"].tolist() == computed["id"].tolist() == [row["path"] for row in rows]
    assert list(computed.columns) == list(frame.columns)
    assert set(computed["lag"]) == {50} and set(computed["ignore_case"]) == {True}
    for (_, got), row in zip(computed.iterrows(), rows):
        assert (got["tokens"], got["types"]) == (int(row["tokens"]), int(row["types"]))
        for name in lexidrift.MEASURES:
            expected = number(row[name])
            if expected is None:
                assert got[name] != got[name], (row["path"], name)  # NaN
            else:
                assert got[name] == expected, (row["path"], name)


def test_chunks_are_sized_by_bytes(tmp_path):
    paths = corpus(tmp_path, 40)
    sizes = [os.path.getsize(path) for path in paths]
    limit = sum(sizes) // 5
    frame = lexidrift.dask.measures(paths, chunk_bytes=limit)
    # Consecutive paths until their bytes reach the limit, as the tasks' frames show.
    expected, size = 1, 0
    for k, bytes_ in enumerate(sizes):
        size += bytes_
        if size >= limit and k + 1 < len(sizes):
            expected, size = expected + 1, 0
    assert frame.npartitions == expected
    assert lexidrift.dask.measures(paths, chunk_bytes=10**9).npartitions == 1
    assert lexidrift.dask.measures(paths, chunk_bytes=1).npartitions == len(paths)


def sparse(path, size):
    with open(path, "wb") as file:
        file.truncate(size)


def test_by_default_two_chunks_a_worker_thread_within_the_bounds(client, tmp_path):
    # Sparse files: only their sizes count here. Two worker threads: four chunks.
    least, most = lexidrift.dask.CHUNK_BYTES
    paths = []
    for k in range(12):
        paths.append(tmp_path / f"{k}.txt")
        sparse(paths[-1], 3 * least)
    assert lexidrift.dask.measures(paths).npartitions == 4
    assert lexidrift.dask.measures(paths[:2]).npartitions == 2  # at least 1 MiB a chunk
    many = [tmp_path / "big.txt"] * 40
    sparse(many[0], most)
    assert lexidrift.dask.measures(many).npartitions == 40  # at most 16 MiB a chunk
    assert lexidrift.dask.measures(paths[:1] * 10).npartitions == 4


def test_only_the_measures_asked_for_are_columns(client, tmp_path):
    paths = corpus(tmp_path, 5)
    frame = lexidrift.dask.measures(paths, measures="MATTR,mtld", lag=20)
    computed = frame.compute()
    assert list(computed.columns) == list(frame.columns)
    assert list(computed.columns)[-5:] == ["tokens", "types", "trials", "MATTR", "MTLD"]
    alone = lexidrift.to_frame(lexidrift.analyze_many(paths=paths, lag=20))
    assert numpy.array_equal(computed["MTLD"], alone["MTLD"], equal_nan=True)
    none = lexidrift.dask.measures(paths, measures=False).compute()
    assert list(none.columns)[-3:] == ["tokens", "types", "trials"]
    assert none["types"].tolist() == alone["types"].tolist()


def test_the_functions_map_on_the_cluster(client):
    # They and their results pickle: client.map sends them to the workers and back.
    texts = [" ".join(WORDS[k:] * 20) for k in range(6)]
    futures = client.map(lexidrift.analyze, texts, lag=5, series=True, pure=False)
    for text, result in zip(texts, client.gather(futures)):
        alone = lexidrift.analyze(text, lag=5, series=True)
        assert (result.measures, result.type_series.tolist()) == (
            alone.measures, alone.type_series.tolist())


def test_a_missing_file_fails_the_computation_with_the_batch_commands_message(client, tmp_path):
    paths = corpus(tmp_path, 3) + [str(tmp_path / "missing.txt")]
    frame = lexidrift.dask.measures(paths, chunk_size=2)
    with pytest.raises(FileNotFoundError, match='The file ".*missing.txt" does not exist!'):
        frame.compute()


@pytest.mark.parametrize("settings,error,message", [
    (dict(lag=0), ValueError, "lag must be between 1 and 2147483647, not 0"),
    (dict(chunk_bytes=0), ValueError, "chunk_bytes must be a whole number of at least 1"),
    (dict(series=True), TypeError, "series"),
    (dict(ids=["a"]), TypeError, "ids"),
])
def test_refused_settings_raise_before_any_task(settings, error, message):
    with pytest.raises(error, match=message):
        lexidrift.dask.measures(["any.txt"], **settings)
