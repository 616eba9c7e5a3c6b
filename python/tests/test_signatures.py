"""The functions' keywords and defaults are the core's settings, and the typing stubs say the
same: one home for every default."""

import ast
import inspect
import pathlib

import pytest

import lexidrift
import lexidrift.dask
import lexidrift.plot
from lexidrift import _lexidrift

PACKAGE = pathlib.Path(lexidrift.__file__).parent
CORE = _lexidrift.DEFAULTS

# A keyword of the settings, and where its default comes from.
SETTINGS = {"mode": CORE["mode"], "lag": CORE["lag"], "ignore_case": CORE["ignore_case"],
            "codepage": CORE["codepage"], "series": CORE["series"], "measures": CORE["measures"],
            "mtld_threshold": CORE["mtld_threshold"], "hdd_draws": CORE["hdd_draws"]}


def stub_signature(stub, name):
    """The parameters of function `name` in the stub file: (name, kind, default) each."""
    tree = ast.parse((PACKAGE / stub).read_text())
    [function] = [node for node in tree.body if isinstance(node, ast.FunctionDef)
                  and node.name == name]
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + arguments.defaults
    parameters = [(a.arg, "POSITIONAL_OR_KEYWORD", d) for a, d in zip(positional, defaults)]
    parameters += [(a.arg, "KEYWORD_ONLY", d)
                   for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
    return [(n, kind, inspect.Parameter.empty if d is None else ast.literal_eval(d))
            for n, kind, d in parameters]


def real_signature(function):
    return [(p.name, p.kind.name, p.default)
            for p in inspect.signature(function).parameters.values()]


@pytest.mark.parametrize("function,stub", [
    (lexidrift.analyze, "__init__.pyi"),
    (lexidrift.analyze_many, "__init__.pyi"),
    (lexidrift.run, "__init__.pyi"),
    (lexidrift.dask.measures, "dask.pyi"),
    (lexidrift.plot.drift, "plot.pyi"),
], ids=lambda value: getattr(value, "__qualname__", value))
def test_signature_and_stub_agree_and_take_the_cores_defaults(function, stub):
    real = real_signature(function)
    assert stub_signature(stub, function.__name__) == real
    for name, kind, default in real:
        if name in SETTINGS:
            expected = CORE["run_measures"] if (function, name) == (lexidrift.run, "measures") \
                else SETTINGS[name]
            assert default == expected and type(default) is type(expected), name
            assert kind == "KEYWORD_ONLY", name
