"""A text's drift drawn with matplotlib (an optional dependency): the picture the results window
draws. Each window's types and hapaxes over L stand at the position of the window's last word;
where a pixel column of the axes holds many windows it shows their least-to-greatest span (the
envelope) and their mean, so that no peak is lost, with a dashed line at the text's MATTR (and
moving hapax ratio) and, when asked, a rolling mean."""

import numpy

#: The colours the results window gives one text's types and hapaxes.
TYPE_COLOR = "#0072b2"
HAPAX_COLOR = "#d55e00"


def positions(result):
    """The word position of each window's last word, one per trial (window t ends with word
    t + L): the x of ``result.type_series`` and ``result.hapax_series`` for plots of one's own."""
    return numpy.arange(result.lag, result.lag + result.trials, dtype=numpy.int64)


def _series(result, name):
    series = getattr(result, name)
    if series is None:
        raise ValueError("drift() draws the series: analyze the text with series=True")
    return numpy.asarray(series)


def _columns(values, count):
    """The windows of each of `count` columns, [edges[c], edges[c + 1]), and their least,
    greatest and mean values."""
    edges = numpy.arange(count + 1, dtype=numpy.int64) * len(values) // count
    starts = edges[:-1]
    low = numpy.minimum.reduceat(values, starts)
    high = numpy.maximum.reduceat(values, starts)
    mean = numpy.add.reduceat(values, starts, dtype=numpy.uint64) / numpy.diff(edges)
    return edges, low, high, mean


def _rolling(values, ends, width):
    """The mean of the `width` windows up to each end (exclusive); NaN before there are as many."""
    prefix = numpy.concatenate(([0], numpy.cumsum(values, dtype=numpy.uint64)))
    means = numpy.full(len(ends), numpy.nan)
    whole = ends >= width
    means[whole] = (prefix[ends[whole]] - prefix[ends[whole] - width]) / width
    return means


def _darker(color, factor):
    from matplotlib.colors import to_rgb

    return tuple(channel / factor for channel in to_rgb(color))


def drift(result, ax=None, *, types=True, hapaxes=True, rolling=0, mean_lines=True,
          columns=None, label=None):
    """Draws ``result``'s drift into ``ax`` (the current axes when None) and returns the axes.
    ``result`` must have its series (``analyze(..., series=True)``).

    types, hapaxes: which series are drawn. rolling: the width in windows of a rolling mean
    drawn over each series (0: none). mean_lines: the dashed lines at MATTR and the moving hapax
    ratio. columns: how many columns the windows are summed into (default: the axes' width in
    pixels); with fewer windows than columns, each window is drawn. label: the text's name in
    the legend."""
    if ax is None:
        import matplotlib.pyplot

        ax = matplotlib.pyplot.gca()
    lag = result.lag
    if columns is None:
        columns = max(1, int(round(ax.get_window_extent().width)))
    name = f"{label}: " if label else ""
    for drawn, series, mean, color, what, mean_name in (
            (types, "type_series", result.mattr, TYPE_COLOR, "types / L", "MATTR"),
            (hapaxes, "hapax_series", result.hapax_ratio, HAPAX_COLOR, "hapaxes / L",
             "moving hapax ratio")):
        if not drawn:
            continue
        values = _series(result, series)
        if mean_lines and mean is not None:
            ax.axhline(mean, color=color, linestyle="--", linewidth=1,
                       label=f"{name}{mean_name} {mean:.4f}")
        if len(values) == 0:
            continue
        if len(values) > columns:
            edges, low, high, means = _columns(values, columns)
            x = lag + edges - 0.5  # column c spans windows edges[c] to edges[c + 1]
            ax.fill_between(x, numpy.append(low, low[-1]) / lag, numpy.append(high, high[-1]) / lag,
                            step="post", color=color, alpha=0.35 if series == "type_series" else 0.43,
                            linewidth=0)
            centres = lag + (edges[:-1] + edges[1:] - 1) / 2
            ax.plot(centres, means / lag, color=_darker(color, 1.25), linewidth=1,
                    label=f"{name}{what}")
            ends = edges[1:]
        else:
            centres = positions(result)
            ax.plot(centres, values / lag, color=_darker(color, 1.25), linewidth=1,
                    marker="o" if len(values) <= 100 else None, markersize=3,
                    label=f"{name}{what}")
            ends = numpy.arange(1, len(values) + 1)
        if rolling:
            ax.plot(centres, _rolling(values, ends, rolling) / lag, color=_darker(color, 1.8),
                    linewidth=2, label=f"{name}{what}, rolling mean of {rolling}")
    if result.trials:
        ax.set_xlim(lag - 0.5, lag + result.trials - 0.5)
    ax.set_ylim(0, 1)
    ax.set_xlabel("Word position (the last word of each window)")
    ax.set_ylabel("Types / L, hapaxes / L")
    return ax
