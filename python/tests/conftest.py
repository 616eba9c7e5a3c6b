"""What the module's tests share: the batch command, run as the tests' reference."""

import os
import subprocess

import pytest

BATCH = os.environ.get("LEXIDRIFT_BATCH", "lexidrift-batch")


def unprivileged(command):
    """`command` as an ordinary user (nobody) when the tests run as root, who reads anything."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]


def batch(*arguments, ordinary_user=False):
    """Runs the batch command and returns the finished process."""
    command = [BATCH, *map(str, arguments)]
    if ordinary_user:
        command = unprivileged(command)
    return subprocess.run(command, capture_output=True, check=False)


def batch_message(printed):
    """What the batch command said on standard error, less the name every message starts with."""
    said = printed.stderr.decode().rstrip("\n")
    assert said.startswith("lexidrift-batch: "), said
    return said[len("lexidrift-batch: "):]


def measures_table(*arguments):
    """The rows of the batch command's --measures table, each a dict of its cells as printed."""
    done = batch("--measures", *arguments)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.decode().splitlines()
    lines = [line for line in lines if line != "Done!"]
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def number(cell):
    """A cell of the table as Python reads it: the table's shortest forms read back exactly."""
    return None if cell == "NA" else float(cell)


@pytest.fixture
def corpus(tmp_path):
    """Writes texts (name -> bytes) into a folder and returns their paths as str, in order."""

    def write(texts):
        paths = []
        for name, data in texts.items():
            path = tmp_path / name
            path.write_bytes(data)
            paths.append(str(path))
        return paths

    return write
