"""A corpus measured on a Dask cluster: one row per text, computed by tasks (a chunk of paths
each) on whatever cluster the current ``dask.distributed`` client points at. Every worker needs
the ``lexidrift`` package and must see the files under the same paths."""

import os
import pathlib

from . import COLUMNS, MEASURES, analyze, analyze_many, to_frame


def _meta():
    import pandas

    columns = {"path": pandas.Series([], dtype="object")}
    columns.update({name: pandas.Series([], dtype="int64") for name in ("tokens", "types")})
    columns.update({name: pandas.Series([], dtype="float64") for name in MEASURES})
    return pandas.DataFrame(columns)


def _measure_chunk(paths, settings):
    frame = to_frame(analyze_many([pathlib.Path(path) for path in paths], **settings))
    frame["path"] = list(paths)  # as given, whatever the worker's file system encoding
    return frame[["path", *COLUMNS]].astype(_meta().dtypes.to_dict())


def measures(paths, *, chunk_size=64, jobs=1, **settings):
    """A Dask DataFrame of the texts at ``paths``: ``path``, ``tokens``, ``types`` and the 22
    measures, one row per text in the order given, the batch command's --measures table.

    Each task analyses ``chunk_size`` paths with ``analyze_many(..., jobs=jobs)``; ``settings``
    are ``analyze``'s (mode, lag, ignore_case, codepage, mtld_threshold, hdd_draws), checked here
    before any task starts. A missing or unreadable file fails its task with RunError when the
    frame is computed."""
    import dask.dataframe

    if chunk_size < 1:
        raise ValueError("chunk_size must be at least 1")
    analyze("", **settings)  # refused settings raise here, not on a worker
    paths = [os.fsdecode(path) for path in paths]
    if not paths:
        return dask.dataframe.from_pandas(_meta(), npartitions=1)
    chunks = [paths[i : i + chunk_size] for i in range(0, len(paths), chunk_size)]
    return dask.dataframe.from_map(
        _measure_chunk,
        chunks,
        args=[dict(settings, jobs=jobs)],
        meta=_meta(),
        label="lexidrift-measures",
        enforce_metadata=False,
    )
