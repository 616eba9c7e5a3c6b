"""The drift picture from Python, drawn to a PNG and read back from its pixels."""

import io
import time

import numpy
import pytest

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.image  # noqa: E402
import matplotlib.pyplot  # noqa: E402

import lexidrift  # noqa: E402
import lexidrift.plot  # noqa: E402

LAG = 100
SPIKE = 7000  # the first window of 100 distinct words
DIP = 13000  # the first window of one word 100 times


def spiked():
    """20,000 windows of 50 types each, but for one of 100 types and one of a single type."""
    words = [f"w{k % 50}" for k in range(20_000 + LAG - 1)]
    words[SPIKE:SPIKE + LAG] = [f"new{k}" for k in range(LAG)]
    words[DIP:DIP + LAG] = ["x"] * LAG
    return lexidrift.analyze(tokens=words, lag=LAG, series=True)


def render(result, width=600, height=300, **options):
    """The plot alone, filling a PNG of width x height pixels: its pixels, as RGB rows."""
    figure = matplotlib.pyplot.figure(figsize=(width / 100, height / 100), dpi=100)
    ax = figure.add_axes([0, 0, 1, 1])
    lexidrift.plot.drift(result, ax, **options)
    ax.set_axis_off()
    png = io.BytesIO()
    figure.savefig(png, format="png", dpi=100)
    matplotlib.pyplot.close(figure)
    png.seek(0)
    return matplotlib.image.imread(png)[:, :, :3]


def coloured_rows(image, x):
    """The first and last row of column x that is not white, or None."""
    rows = numpy.flatnonzero((image[:, x] < 0.97).any(axis=1))
    return (rows[0], rows[-1]) if len(rows) else None


def test_each_pixel_column_spans_its_windows_least_to_greatest():
    result = spiked()
    values = numpy.asarray(result.type_series)
    assert values.max() == LAG and values.min() == 1
    width, height = 600, 300
    image = render(result, width, height, hapaxes=False, mean_lines=False)
    edges = numpy.arange(width + 1) * len(values) // width
    high = numpy.maximum.reduceat(values, edges[:-1])
    low = numpy.minimum.reduceat(values, edges[:-1])
    checked = 0
    for x in range(2, width - 2):
        top, bottom = coloured_rows(image, x)
        # The line through the columns' means may cross into a step's neighbours.
        if len(set(high[x - 2:x + 3])) > 1 or len(set(low[x - 2:x + 3])) > 1:
            continue
        # Value v is drawn from row (1 - v) * height; the edge pixel may be blended.
        assert abs(top - (1 - high[x] / LAG) * height) <= 1.5, x
        assert abs(bottom + 1 - (1 - low[x] / LAG) * height) <= 1.5, x
        checked += 1
    assert checked > width - 30
    # Every peak reaches the top or the bottom in its columns, and nowhere else.
    tops = numpy.array([coloured_rows(image, x)[0] for x in range(width)])
    bottoms = numpy.array([coloured_rows(image, x)[1] for x in range(width)])
    assert set(numpy.flatnonzero(tops <= 1)) == set(numpy.flatnonzero(high == LAG))
    assert set(numpy.flatnonzero(bottoms >= height - 4)) == set(numpy.flatnonzero(low == 1))


def test_few_windows_are_drawn_each_and_the_x_positions_are_the_last_words():
    result = lexidrift.analyze("a b a c d a b", lag=3, series=True)
    assert lexidrift.plot.positions(result).tolist() == [3, 4, 5, 6, 7]
    ax = lexidrift.plot.drift(result, matplotlib.pyplot.figure().gca(), rolling=2)
    lines = {line.get_label(): line for line in ax.get_lines()}
    types = lines["types / L"]
    assert types.get_xdata().tolist() == [3, 4, 5, 6, 7]
    assert types.get_ydata().tolist() == [v / 3 for v in result.type_series.tolist()]
    rolling = lines["types / L, rolling mean of 2"].get_ydata()
    assert numpy.isnan(rolling[0]) and rolling[1:].tolist() == [
        (a + b) / 6 for a, b in zip(result.type_series.tolist(), result.type_series.tolist()[1:])]
    assert lines[f"MATTR {result.mattr:.4f}"].get_ydata()[0] == result.mattr
    matplotlib.pyplot.close("all")
    with pytest.raises(ValueError, match="series=True"):
        lexidrift.plot.drift(lexidrift.analyze("a b", lag=1))


def test_ten_million_windows_are_summed_per_column():
    # The arrays the axes get are a column's each, whatever the series' length.
    result = lexidrift.analyze(tokens=[f"w{k % 97}" for k in range(10_000_099)], lag=LAG,
                               series=True)
    figure = matplotlib.pyplot.figure(figsize=(8, 4), dpi=100)
    ax = lexidrift.plot.drift(result, figure.gca())
    assert all(len(line.get_xdata()) <= 800 for line in ax.get_lines())
    matplotlib.pyplot.close(figure)
