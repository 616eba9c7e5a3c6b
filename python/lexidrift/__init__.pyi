from os import PathLike
from typing import Iterable, Iterator, Optional, Sequence, Union, overload

import pandas

StrPath = Union[str, bytes, PathLike[str], PathLike[bytes]]
Text = Union[str, bytes, bytearray, memoryview]

MEASURES: tuple[str, ...]
ALL_MEASURES: tuple[str, ...]
COLUMNS: tuple[str, ...]

class RunError(Exception): ...

class Series:
    """Each trial's count (buffer protocol, uint32)."""

    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> int: ...
    def __iter__(self) -> Iterator[int]: ...
    def tolist(self) -> list[int]: ...

class Distribution:
    """How many trials had each count from 0 to L (buffer protocol, uint64)."""

    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> int: ...
    def __iter__(self) -> Iterator[int]: ...
    def tolist(self) -> list[int]: ...

class Analysis:
    @property
    def path(self) -> Optional[str]: ...
    @property
    def tokens(self) -> int: ...
    @property
    def types(self) -> Optional[int]: ...
    @property
    def trials(self) -> int: ...
    @property
    def mattr(self) -> Optional[float]: ...
    @property
    def hapax_ratio(self) -> Optional[float]: ...
    @property
    def measures(self) -> Optional[dict[str, Optional[float]]]: ...
    @property
    def type_series(self) -> Optional[Series]: ...
    @property
    def hapax_series(self) -> Optional[Series]: ...
    @property
    def type_distribution(self) -> Optional[Distribution]: ...
    @property
    def hapax_distribution(self) -> Optional[Distribution]: ...

def analyze(
    text: Optional[Text] = None,
    *,
    path: Optional[StrPath] = None,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    series: bool = False,
    measures: Union[bool, str, Iterable[str]] = True,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
) -> Analysis: ...
def analyze_many(
    texts_or_paths: Iterable[Union[Text, PathLike[str], PathLike[bytes]]],
    *,
    jobs: Optional[int] = None,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    series: bool = False,
    measures: Union[bool, str, Iterable[str]] = True,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
) -> list[Analysis]: ...
def run(
    paths: Iterable[StrPath],
    *,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    measures: Union[bool, str, Iterable[str]] = False,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
) -> list[Analysis]: ...
def to_frame(results: Iterable[Analysis]) -> pandas.DataFrame: ...
