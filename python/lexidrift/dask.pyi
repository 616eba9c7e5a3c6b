from typing import Iterable, Optional, Union

import dask.dataframe

from . import Measures, StrPath

CHUNK_BYTES: tuple[int, int]

def measures(
    paths: Iterable[StrPath],
    *,
    chunk_bytes: Optional[int] = None,
    chunk_size: Optional[int] = None,
    jobs: int = 1,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    measures: Measures = True,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
) -> dask.dataframe.DataFrame: ...
