"""Lexidrift: how vocabulary richness varies along texts.

A window of L words (the lag size) slides along each text one word at a time; every full window
(a trial) counts its distinct words (types) and the words occurring once in it (hapax legomena).
MATTR is the types' sum over the tokens of all trials. Each text also gets 22 lexical-diversity
measures, the batch command's ``--measures`` columns.

    >>> import lexidrift
    >>> lexidrift.analyze("a b a c", lag=2).mattr
    1.0

``analyze`` takes one text (``str`` or ``bytes``) or a ``path``; ``analyze_many`` many, on native
threads; ``run`` does what the batch command does, reports included; ``to_frame`` turns results
into a pandas DataFrame; ``lexidrift.dask.measures`` measures a corpus on a Dask cluster.
"""

from ._lexidrift import (
    MEASURES,
    Analysis,
    Distribution,
    RunError,
    Series,
    analyze,
    analyze_many,
    run,
)

__all__ = [
    "MEASURES",
    "Analysis",
    "Distribution",
    "RunError",
    "Series",
    "analyze",
    "analyze_many",
    "run",
    "to_frame",
]

#: The columns of ``to_frame`` after ``path``, as the batch command's --measures header names them.
COLUMNS = ("tokens", "types") + MEASURES


def to_frame(results):
    """A pandas DataFrame of analyses, one row each in their order: ``path`` (when any result has
    one), ``tokens``, ``types`` and the 22 measures, the batch command's --measures columns, with
    NaN where the command writes NA. Needs pandas."""
    import pandas

    results = list(results)
    rows = []
    for result in results:
        measures = result.measures or {}
        rows.append([result.tokens, result.types] + [measures.get(name) for name in MEASURES])
    frame = pandas.DataFrame.from_records(rows, columns=list(COLUMNS))
    frame = frame.astype({name: "float64" for name in MEASURES})
    if any(result.path is not None for result in results):
        frame.insert(0, "path", [result.path for result in results])
    return frame
