#!/usr/bin/env bash
# The same numbers on every platform: runs the Linux build and the Windows build (under wine64)
# of the batch command on the same texts, with every input mode and a few lag sizes, case folded
# or not, with --growth and with an ANSI code page, and checks that every report is the same byte
# for byte and that the --measures=all tables are equal.
# The texts: the suite's fixtures (tests/data, samples) and a generated corpus (UTF-8 with and
# without its mark, UTF-16 both ways, a Central European code page; LF, CR LF and CR; words of
# several scripts, numbers, punctuation and tabs; empty and one-word texts; a text whose series
# outgrow the reports' memory buffer).
# Usage: scripts/windows-golden.sh LINUX_BATCH WINDOWS_BATCH_EXE
set -euo pipefail
source "$(dirname "$0")/common.sh"
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all
# The prefix's one wine server goes first, before the folder holding it.
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w || true; rm -rf "$work"' EXIT

mkdir "$work/texts"
cp "$root"/tests/data/*.txt "$root"/samples/*.txt "$work/texts/"
mkdir "$work/cp1250"
/usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
folder = f"{work}/texts"
random.seed(20270103)
words = ("the of and a in to is was he for it with as his on be at by I had not are but from "
         "or have an they which one you were all her she there would their we him been has when "
         "příliš žluťoučký kůň úpěl ďábelské ódy Łódź źdźbło ταχίστη αλώπηξ βαφής ψημένη γη "
         "съешь же ещё этих мягких булок 日本語 テキスト 中文 한국어 שלום مرحبا بالعالم "
         "café naïve façade coöperate 2027 3.14 1,000 e-mail self-made don't O'Neil").split()
weights = [1.0 / (rank + 1) for rank in range(len(words))]
punct = [" ", " ", " ", " ", ", ", ". ", "; ", " - ", "\t", "  ", "! ", "? ", " (", ") ", "\"", "'"]
def text(tokens):
    out = []
    for _ in range(tokens):
        out.append(random.choices(words, weights)[0])
        out.append(random.choice(punct))
        if random.random() < 0.04: out.append(random.choice(["\n", "\r\n", "\r", "\n\n"]))
    return "".join(out)
encodings = [("utf8", "utf-8", b""), ("utf8bom", "utf-8", b"\xef\xbb\xbf"),
             ("utf16le", "utf-16-le", b"\xff\xfe"), ("utf16be", "utf-16-be", b"\xfe\xff")]
for i, tokens in enumerate([0, 1, 2, 7, 50, 333, 1000, 4096, 20000, 60000]):
    name, codec, mark = encodings[i % len(encodings)]
    with open(f"{folder}/gen{i:02d}-{name}.txt", "wb") as f:
        f.write(mark + text(tokens).encode(codec))
# One word a line and tab-separated, for the modes that read them so.
with open(f"{folder}/lines.txt", "wb") as f:
    f.write("\r\n".join(random.choices(words, weights, k=5000)).encode())
with open(f"{folder}/tabs.txt", "wb") as f:
    f.write("\t".join(random.choices(words, weights, k=5000)).encode())
# Series past the reports' 1 MiB memory buffer: they go through temporaries.
with open(f"{folder}/long.txt", "wb") as f:
    f.write(" ".join(f"w{int(random.paretovariate(1.1))}" for _ in range(400000)).encode())
# No byte-order mark: read through the ANSI code page.
latin2 = [w for w in words if all(c.isascii() or c in "říšžťčůúěďóŁóźą" for c in w)]
with open(f"{work}/cp1250/cp1250.txt", "wb") as f:
    f.write(" ".join(random.choices(latin2, k=3000)).encode("cp1250"))
PY

# One wine server for every run (left to itself, it ends a moment after each program, and the next
# one can start just as it goes), and the prefix made before the first run, so that wine's words
# on making it, and its background programs, hold none of the runs' output.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# Each run in copies of its own, by relative paths (so that the tables' paths are the same).
failures=0
run() {
  local label=$1 folder=$2
  shift 2
  rm -rf "$work/linux" "$work/windows"
  cp -r "$work/$folder" "$work/linux"
  cp -r "$work/$folder" "$work/windows"
  local names=()
  while IFS= read -r name; do names+=("$name"); done < <(cd "$work/$folder" && ls | LC_ALL=C sort)
  (cd "$work/linux" && "$linux" "$@" "${names[@]}" >../linux.out 2>../linux.err) || true
  (cd "$work/windows" && "$wine" "$windows" "$@" "${names[@]}" >../windows.out 2>../windows.err) ||
    true
  if ! diff -r "$work/linux" "$work/windows" >"$work/diff" ||
    ! cmp -s "$work/linux.out" "$work/windows.out" ||
    ! cmp -s "$work/linux.err" "$work/windows.err"; then
    echo "windows-golden: $label: the Windows build differs" >&2
    head -n 5 "$work/diff" >&2
    diff "$work/linux.out" "$work/windows.out" | head -n 6 >&2 || true
    diff "$work/linux.err" "$work/windows.err" | head -n 4 >&2 || true
    failures=$((failures + 1))
  fi
}
checks=0
for mode in 0 1 2 3 4; do
  for lag in 1 7 100; do
    run "mode $mode, L $lag" texts --mode "$mode" --lag "$lag" --measures=all --jobs 2
    checks=$((checks + 1))
  done
done
run "folded, growth" texts --lag 25 --ignore-case --growth --measures=all
run "windows-1250" cp1250 --lag 10 --ansi-codepage windows-1250 --measures=all
checks=$((checks + 2))
texts=$(ls "$work/texts" | wc -l)
if [ "$failures" -ne 0 ]; then
  echo "windows-golden: $failures of $checks runs differ" >&2
  exit 1
fi
echo "windows-golden: $checks runs over $texts texts: every report and table the same"
