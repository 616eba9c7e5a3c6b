"""lexidrift.dask.measures over corpora of short texts and one of long texts on a LocalCluster
of 4 single-threaded worker processes, for the default chunks, for chunks of several sizes in
bytes and for chunks of 64 paths, taking turns round after round; prints each one's median wall
time. Run by bench/python_dask_chunks.sh."""

import argparse
import logging
import statistics
import time

from distributed import Client, LocalCluster

import lexidrift.dask

KIB = 1024
SIZES = [256 * KIB, 1024 * KIB, 4096 * KIB, 8192 * KIB, 16384 * KIB, 65536 * KIB]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lists", nargs="+", help="each corpus' list of paths, one a line")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster):
        for listed in args.lists:
            with open(listed, encoding="utf-8") as lines:
                paths = [line.rstrip("\n") for line in lines if line.strip()]
            ways = {"default": {}}
            ways.update({f"{size // KIB} KiB": dict(chunk_bytes=size) for size in SIZES})
            ways["64 paths"] = dict(chunk_bytes=2**62, chunk_size=64)
            times = {name: [] for name in ways}
            for name, way in ways.items():  # warm every worker once
                lexidrift.dask.measures(paths, **way).compute()
            for _ in range(args.runs):
                for name, way in ways.items():
                    start = time.perf_counter()
                    lexidrift.dask.measures(paths, **way).compute()
                    times[name].append(time.perf_counter() - start)
            print(f"{listed}: {len(paths)} texts, {args.runs} rounds")
            for name, values in times.items():
                chunks = lexidrift.dask.measures(paths, **ways[name]).npartitions
                print(f"  {name:>10}: {chunks:5} tasks, median {statistics.median(values):.3f} s  "
                      f"runs {' '.join(f'{v:.3f}' for v in values)}")


if __name__ == "__main__":
    main()
