"""A corpus measured on a Dask cluster: one row per text, computed by tasks (a chunk of paths
each) on whatever cluster the current ``dask.distributed`` client points at. Every worker needs
the ``lexidrift`` package and must see the files under the same paths."""

import os

from . import _DEFAULTS, analyze, analyze_many, to_frame

#: The least and the most bytes of text a task reads by default: the corpus is cut into two
#: tasks for each of the cluster's worker threads (8 without a client), within these bounds.
#: Measured on 4 workers over short and long texts: see the README.
CHUNK_BYTES = (1024 * 1024, 16 * 1024 * 1024)

# A path the client cannot see counts as this many bytes.
_UNSEEN_BYTES = 64 * 1024


def _size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return _UNSEEN_BYTES


def _worker_threads():
    try:
        from distributed import default_client

        return sum(default_client().nthreads().values())
    except (ImportError, ValueError):
        return 4


def _chunks(paths, chunk_bytes, chunk_size):
    sizes = [_size(path) for path in paths]
    if chunk_bytes is None:
        least, most = CHUNK_BYTES
        chunk_bytes = min(max(sum(sizes) // (2 * max(1, _worker_threads())), least), most)
    chunks, chunk, size = [], [], 0
    for path, bytes_ in zip(paths, sizes):
        size += bytes_
        chunk.append(path)
        if size >= chunk_bytes or (chunk_size is not None and len(chunk) >= chunk_size):
            chunks.append(chunk)
            chunk, size = [], 0
    if chunk:
        chunks.append(chunk)
    return chunks


def _measure_chunk(paths, settings):
    frame = to_frame(analyze_many(paths=paths, **settings))
    frame["id"] = frame["path"] = list(paths)  # as given, whatever the worker's file system encoding
    return frame


def measures(paths, *, chunk_bytes=None, chunk_size=None, jobs=1, mode=_DEFAULTS["mode"],
             lag=_DEFAULTS["lag"], ignore_case=_DEFAULTS["ignore_case"],
             codepage=_DEFAULTS["codepage"], measures=_DEFAULTS["measures"],
             mtld_threshold=_DEFAULTS["mtld_threshold"], hdd_draws=_DEFAULTS["hdd_draws"]):
    """A Dask DataFrame of the texts at ``paths``, one row per text in the order given, with the
    columns of ``lexidrift.to_frame``: ``id`` and ``path`` (both the path as given), the
    settings, ``tokens``, ``types``, ``trials`` and the measures asked for.

    Each task analyses consecutive paths of about ``chunk_bytes`` bytes of text in all (at most
    ``chunk_size`` paths, when given) with ``analyze_many(..., jobs=jobs)``. By default the
    corpus is cut into two tasks for each worker thread of the current client's cluster, each
    of 1 to 16 MiB (``CHUNK_BYTES``): fewer, larger tasks on short texts than a count of paths
    gives, and a task for several long texts. The other keywords
    are ``analyze``'s, checked here before any task starts. A missing or unreadable file fails
    its task with ``FileNotFoundError`` or another ``OSError`` when the frame is computed."""
    import dask.dataframe

    settings = dict(mode=mode, lag=lag, ignore_case=ignore_case, codepage=codepage,
                    measures=measures, mtld_threshold=mtld_threshold, hdd_draws=hdd_draws)
    for name, value in (("chunk_bytes", chunk_bytes), ("chunk_size", chunk_size), ("jobs", jobs)):
        if value is None and name != "jobs":
            continue
        if not isinstance(value, int) or isinstance(value, bool) or value < 1:
            raise ValueError(f"{name} must be a whole number of at least 1, not {value!r}")
    meta = to_frame([analyze("", **settings)]).iloc[:0]  # refused settings raise here
    meta = meta.astype({"id": "object", "mode": "int64", "codepage": "object"})
    meta.insert(1, "path", meta["id"])
    paths = [os.fsdecode(path) for path in paths]
    if not paths:
        return dask.dataframe.from_pandas(meta, npartitions=1)
    return dask.dataframe.from_map(
        _measure_chunk,
        _chunks(paths, chunk_bytes, chunk_size),
        args=[dict(settings, jobs=jobs)],
        meta=meta,
        label="lexidrift-measures",
        enforce_metadata=False,
    )
