#!/usr/bin/env bash
# Checks the bash completion of lexidrift-batch: check-completion.sh COMPLETION BATCH
# Completes a few command lines as bash-completion would and compares what is offered.
set -uo pipefail
completion=$(realpath "$1")
batch=$(realpath "$2")
source /usr/share/bash-completion/bash_completion
source "$completion"
cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT
touch a.txt b.txt

failed=0
# expect "WORDS..." "OFFERED": completes the last word of WORDS and compares the sorted offers.
expect() {
  local line=$1 wanted=$2
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _lexidrift_batch "$batch" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  if [[ $got != "$wanted" ]]; then
    echo "'$line': offered '$got', not '$wanted'" >&2
    failed=1
  fi
}

expect "lexidrift-batch --su" "--summary"
expect "lexidrift-batch --mode " "0  standard text|1  Arabic text|2  one word per line|3  words separated by spaces|4  words separated by tabs"
expect "lexidrift-batch --mode 2" "2"
expect "lexidrift-batch --ansi-codepage windows-125" \
  "windows-1250|windows-1251|windows-1252|windows-1253|windows-1254|windows-1255|windows-1256|windows-1257|windows-1258"
expect "lexidrift-batch --list " "-|a.txt|b.txt"
expect "lexidrift-batch --lag " ""
expect "lexidrift-batch --format " "jsonl|tsv"
expect "lexidrift-batch --lag 5 a" "a.txt"
expect "lexidrift-batch -- --" ""
expect "lexidrift-batch --measures=MT" "MTLD|MTLD_MA_Bid|MTLD_MA_Wrap"
expect "lexidrift-batch --measures=MATTR,HD" "MATTR,HDD"
expect "lexidrift-batch --measures a" "a.txt"
# Every option --help lists is offered, with its = where --help writes one.
options=$("$batch" --help | grep -oE '^  --[a-z-]+=?' | sed 's/^ *//' | sort | paste -sd'|')
expect "lexidrift-batch --" "$options"
exit $failed
