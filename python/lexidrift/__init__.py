"""Lexidrift: how vocabulary richness varies along texts.

A window of L words (the lag size) slides along each text one word at a time; every full window
(a trial) counts its distinct words (types) and the words occurring once in it (hapax legomena).
MATTR is the types' sum over the tokens of all trials. Each text also gets the batch command's
``--measures`` columns, ``MEASURES``.

    >>> import glob, lexidrift
    >>> results = lexidrift.analyze_many(paths=glob.glob("corpus/*.txt"), lag=100)
    >>> frame = lexidrift.to_frame(results)
    >>> lexidrift.analyze("a b a c", lag=2).mattr
    1.0

``analyze`` takes one text (``str`` or ``bytes``), a ``path`` or ``tokens``; ``analyze_many``
many ``texts``, ``paths`` or ``tokens``, on native threads; ``run`` does what the batch command
does, reports included; ``to_frame`` turns results into a pandas DataFrame;
``lexidrift.dask.measures`` measures a corpus on a Dask cluster; ``lexidrift.plot.drift`` draws
a text's drift with matplotlib. Results and these functions pickle, for multiprocessing and Dask.
"""

from . import _lexidrift
from ._lexidrift import DEFAULTS as _DEFAULTS
from ._lexidrift import ALL_MEASURES, MEASURES, Analysis, Distribution, RunError, Series

__all__ = [
    "ALL_MEASURES",
    "COLUMNS",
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

_D = _DEFAULTS


def analyze(text=None, *, path=None, tokens=None, id=None, mode=_D["mode"], lag=_D["lag"],
            ignore_case=_D["ignore_case"], codepage=_D["codepage"], series=_D["series"],
            measures=_D["measures"], mtld_threshold=_D["mtld_threshold"],
            hdd_draws=_D["hdd_draws"], growth=_D["growth"], log_base=_D["log_base"],
            vocd_seed=_D["vocd_seed"]):
    return _lexidrift.analyze(text, path, tokens, id, mode, lag, ignore_case, codepage, series,
                              measures, mtld_threshold, hdd_draws, growth, log_base, vocd_seed)


def analyze_many(texts=None, *, paths=None, tokens=None, ids=None, jobs=None, mode=_D["mode"],
                 lag=_D["lag"], ignore_case=_D["ignore_case"], codepage=_D["codepage"],
                 series=_D["series"], measures=_D["measures"],
                 mtld_threshold=_D["mtld_threshold"], hdd_draws=_D["hdd_draws"],
                 growth=_D["growth"], log_base=_D["log_base"], vocd_seed=_D["vocd_seed"]):
    return _lexidrift.analyze_many(texts, paths, tokens, ids, jobs, mode, lag, ignore_case,
                                   codepage, series, measures, mtld_threshold, hdd_draws, growth,
                                   log_base, vocd_seed)


def run(paths, *, mode=_D["mode"], lag=_D["lag"], ignore_case=_D["ignore_case"],
        codepage=_D["codepage"], measures=_D["run_measures"],
        mtld_threshold=_D["mtld_threshold"], hdd_draws=_D["hdd_draws"], growth=_D["growth"],
        log_base=_D["log_base"], vocd_seed=_D["vocd_seed"]):
    return _lexidrift.run(paths, mode, lag, ignore_case, codepage, measures, mtld_threshold,
                          hdd_draws, growth, log_base, vocd_seed)


analyze.__doc__ = _lexidrift.DOCS["analyze"]
analyze_many.__doc__ = _lexidrift.DOCS["analyze_many"]
run.__doc__ = _lexidrift.DOCS["run"]

#: The settings columns of ``to_frame``, each an attribute of Analysis.
SETTINGS = ("mode", "lag", "ignore_case", "codepage", "mtld_threshold", "hdd_draws")
#: The columns of ``to_frame``: the id (then ``path`` when any result has one), the settings,
#: the counts and the measures the results hold, as the batch command's --measures orders them.
COLUMNS = ("id",) + SETTINGS + ("tokens", "types", "trials") + MEASURES


def to_frame(results):
    """A pandas DataFrame of analyses, one row each in their order: ``id``, ``path`` (when any
    result has one), the settings (``mode``, ``lag``, ``ignore_case``, ``codepage``,
    ``mtld_threshold``, ``hdd_draws``), ``tokens``, ``types``, ``trials``, then the measures
    the results hold, in the batch command's --measures order, with NaN where the command
    writes NA. Needs pandas."""
    import pandas

    results = list(results)
    held = set()
    for result in results:
        held.update(result.measures or ())
    # Every measure the results hold, in the column order, a log-based one under its name in
    # the base it was taken in.
    names = [name + suffix for name in ALL_MEASURES for suffix in ("", "_log10", "_log2")
             if name + suffix in held]
    columns = {"id": [result.id for result in results]}
    if any(result.path is not None for result in results):
        columns["path"] = [result.path for result in results]
    for name in SETTINGS + ("tokens", "types", "trials"):
        columns[name] = [getattr(result, name) for result in results]
    for name in names:
        columns[name] = pandas.Series(
            [(result.measures or {}).get(name) for result in results], dtype="float64")
    frame = pandas.DataFrame(columns)
    integers = {"lag": "int64", "hdd_draws": "int64", "tokens": "int64", "types": "int64",
                "trials": "int64", "mtld_threshold": "float64", "ignore_case": "bool"}
    if results:
        frame = frame.astype(integers)
    return frame
