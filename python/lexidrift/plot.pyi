from typing import Any, Optional

import numpy

from . import Analysis

TYPE_COLOR: str
HAPAX_COLOR: str

def positions(result: Analysis) -> numpy.ndarray: ...
def drift(
    result: Analysis,
    ax: Any = None,
    *,
    types: bool = True,
    hapaxes: bool = True,
    rolling: int = 0,
    mean_lines: bool = True,
    columns: Optional[int] = None,
    label: Optional[str] = None,
) -> Any: ...
