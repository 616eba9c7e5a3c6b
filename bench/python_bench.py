"""Times lexidrift.analyze_many over a corpus held as Python strings against the batch command's
--no-reports --measures run over the same texts as files, each with every core, taking turns
round after round; prints the medians and their ratio. Run by bench/python_compare.sh."""

import argparse
import os
import statistics
import subprocess
import sys
import time

import lexidrift


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    parser.add_argument("--list", required=True, help="the corpus' list of paths, one a line")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lag", default="100")
    args = parser.parse_args()

    with open(args.list, encoding="utf-8") as listed:
        paths = [line.rstrip("\n") for line in listed if line.strip()]
    texts = []
    for path in paths:
        with open(path, encoding="utf-8") as text:
            texts.append(text.read())
    megabytes = sum(os.path.getsize(path) for path in paths) / 1e6
    command = [args.batch, "--no-reports", "--measures", "--quiet", "--lag", args.lag,
               "--list", args.list]

    def python():
        start = time.perf_counter()
        results = lexidrift.analyze_many(texts, lag=int(args.lag))
        return time.perf_counter() - start, sum(result.tokens for result in results)

    def batch():
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"the batch command failed: {done.stderr.decode(errors='replace')}")
        elapsed = time.perf_counter() - start
        rows = done.stdout.decode().splitlines()[1:]
        return elapsed, sum(int(row.split("\t")[1]) for row in rows if "\t" in row)

    python_tokens = python()[1]  # once each to warm caches, and the same tokens from both
    batch_tokens = batch()[1]
    if python_tokens != batch_tokens:
        sys.exit(f"the two disagree: {python_tokens} and {batch_tokens} tokens")
    times = {"analyze_many": [], "batch": []}
    for _ in range(args.runs):
        times["analyze_many"].append(python()[0])
        times["batch"].append(batch()[0])
    python_median = statistics.median(times["analyze_many"])
    batch_median = statistics.median(times["batch"])
    print(f"{len(paths)} texts, {megabytes:.1f} MB, {python_tokens} tokens, L = {args.lag}, "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}, {args.runs} rounds")
    print(f"analyze_many (str)                 median {python_median:.3f} s  "
          f"{megabytes / python_median:.0f} MB/s  runs {' '.join(f'{t:.3f}' for t in times['analyze_many'])}")
    print(f"lexidrift-batch --no-reports --measures  median {batch_median:.3f} s  "
          f"{megabytes / batch_median:.0f} MB/s  runs {' '.join(f'{t:.3f}' for t in times['batch'])}")
    print(f"ratio analyze_many / batch: x{python_median / batch_median:.2f} (target at most 1.1)")


if __name__ == "__main__":
    main()
