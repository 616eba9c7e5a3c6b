"""The batch command's tables load into a data frame as they are: no junk row, in both formats."""

import io
import json
import math

import pandas

from conftest import batch


def test_summary_and_measures_load_into_the_same_frame_from_tsv_and_json_lines(corpus):
    paths = corpus({"a.txt": b"a b a c a d", "b.txt": b"x", "c\udcff.txt": b"p q p r p q s"})
    for table in ("--summary", "--measures"):
        tsv = batch(table, "--lag", 3, "--no-reports", *paths)
        jsonl = batch(table, "--format", "jsonl", "--lag", 3, "--no-reports", *paths)
        for done in (tsv, jsonl):
            assert done.returncode == 0, done.stderr
            assert done.stderr == b"Done!\n"
        # Read exactly: pandas' default parsers take some decimals 1 ulp off.
        from_tsv = pandas.read_csv(io.BytesIO(tsv.stdout), sep="\t", na_values=["NA"],
                                   keep_default_na=False, float_precision="round_trip",
                                   encoding_errors="surrogateescape")
        from_jsonl = pandas.read_json(io.BytesIO(jsonl.stdout), lines=True, precise_float=True)
        assert len(from_tsv) == len(from_jsonl) == len(paths)
        assert list(from_tsv.columns) == list(from_jsonl.columns)
        # A byte that is not UTF-8 (here 0xFF) reads back as Python names the file.
        assert list(from_tsv["path"]) == list(from_jsonl["path"]) == paths
        for column in from_tsv.columns[1:]:
            for left, right in zip(from_tsv[column], from_jsonl[column]):
                assert (math.isnan(left) and math.isnan(right)) or left == right, column
        # The numbers are the printed ones, read back exactly.
        name = "mattr" if table == "--summary" else "MATTR"
        header, first = (line.split(b"\t") for line in tsv.stdout.splitlines()[:2])
        assert from_jsonl[name][0] == float(first[header.index(name.encode())])
        assert [json.loads(line)["path"] for line in jsonl.stdout.splitlines()] == paths
