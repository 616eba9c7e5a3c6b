from os import PathLike
from typing import Any, Iterable, Iterator, Optional, Union

import pandas

StrPath = Union[str, bytes, PathLike[str], PathLike[bytes]]
Text = Union[str, bytes, bytearray, memoryview]
Measures = Union[bool, str, Iterable[str]]

MEASURES: tuple[str, ...]
ALL_MEASURES: tuple[str, ...]
SETTINGS: tuple[str, ...]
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
    def id(self) -> Any: ...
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
    def log_base(self) -> str: ...
    @property
    def growth(self) -> Optional[Series]: ...
    @property
    def mode(self) -> Optional[int]: ...
    @property
    def lag(self) -> int: ...
    @property
    def ignore_case(self) -> bool: ...
    @property
    def codepage(self) -> Optional[str]: ...
    @property
    def mtld_threshold(self) -> float: ...
    @property
    def hdd_draws(self) -> int: ...
    @property
    def settings(self) -> dict[str, Any]: ...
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
    tokens: Optional[Iterable[str]] = None,
    id: Any = None,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    series: bool = False,
    measures: Measures = True,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
    growth: Union[bool, int] = False,
    log_base: Union[str, int] = "e",
    vocd_seed: int = 42,
) -> Analysis: ...
def analyze_many(
    texts: Optional[Iterable[Union[Text, PathLike[str], PathLike[bytes]]]] = None,
    *,
    paths: Optional[Iterable[StrPath]] = None,
    tokens: Optional[Iterable[Iterable[str]]] = None,
    ids: Optional[Iterable[Any]] = None,
    jobs: Optional[int] = None,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    series: bool = False,
    measures: Measures = True,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
    growth: Union[bool, int] = False,
    log_base: Union[str, int] = "e",
    vocd_seed: int = 42,
) -> list[Analysis]: ...
def run(
    paths: Iterable[StrPath],
    *,
    mode: int = 0,
    lag: Union[int, str] = 100,
    ignore_case: bool = False,
    codepage: Optional[str] = None,
    measures: Measures = False,
    mtld_threshold: float = 0.72,
    hdd_draws: int = 42,
    growth: Union[bool, int] = False,
    log_base: Union[str, int] = "e",
    vocd_seed: int = 42,
) -> list[Analysis]: ...
def to_frame(results: Iterable[Analysis]) -> pandas.DataFrame: ...
