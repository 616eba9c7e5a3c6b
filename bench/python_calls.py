"""What one analyze() call costs on a short text against that text's share of one
analyze_many() call over many such texts (jobs=1, the same thread's work), taking turns round
after round on one pinned core; prints the medians and their ratio. Run by
bench/python_calls.sh."""

import argparse
import os
import statistics
import time

import lexidrift


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", required=True, help="the corpus' list of paths, one a line")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    with open(args.list, encoding="utf-8") as listed:
        paths = [line.rstrip("\n") for line in listed if line.strip()]
    texts = []
    for path in paths:
        with open(path, encoding="utf-8") as text:
            texts.append(text.read())
    words = sum(len(text.split()) for text in texts) / len(texts)

    def calls():
        start = time.perf_counter()
        for text in texts:
            lexidrift.analyze(text)
        return (time.perf_counter() - start) / len(texts)

    def many():
        start = time.perf_counter()
        lexidrift.analyze_many(texts, jobs=1)
        return (time.perf_counter() - start) / len(texts)

    calls(), many()  # warm
    times = {"analyze": [], "analyze_many": []}
    for _ in range(args.runs):
        times["analyze"].append(calls())
        times["analyze_many"].append(many())
    ratios = [a / b for a, b in zip(times["analyze"], times["analyze_many"])]
    print(f"{len(texts)} texts of about {words:.0f} words, all measures, L = 100, "
          f"CPUs {sorted(os.sched_getaffinity(0))}, {args.runs} rounds")
    for name, values in times.items():
        print(f"{name:13} median {statistics.median(values) * 1e6:7.1f} us a text  "
              f"runs {' '.join(f'{v * 1e6:.1f}' for v in values)}")
    print(f"analyze / share in analyze_many: median {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()
