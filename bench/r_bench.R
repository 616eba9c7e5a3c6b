# Times lexidrift_measures over a corpus held as R strings against the batch command's
# --no-reports --measures run over the same texts as files, with the same jobs, taking turns
# round after round; prints the medians and their ratio. Run by bench/r_compare.sh as
# Rscript bench/r_bench.R BATCH LIST JOBS RUNS (the package installed on R's library path).
args <- commandArgs(trailingOnly = TRUE)
batch <- args[1]
list_file <- args[2]
jobs <- as.integer(args[3])
runs <- as.integer(args[4])
library(lexidrift)

paths <- readLines(list_file)
paths <- paths[nzchar(paths)]
texts <- vapply(paths, function(p) {
  text <- readChar(p, file.size(p), useBytes = TRUE)
  Encoding(text) <- "UTF-8"
  text
}, "", USE.NAMES = FALSE)
megabytes <- sum(file.size(paths)) / 1e6
command <- c("--no-reports", "--measures", "--quiet", "--lag", "100", "--jobs", jobs,
             "--list", list_file)

in_r <- function() {
  start <- proc.time()[["elapsed"]]
  result <- lexidrift_measures(texts, lag = 100, jobs = jobs)
  list(seconds = proc.time()[["elapsed"]] - start, tokens = sum(result$tokens))
}
from_batch <- function() {
  start <- proc.time()[["elapsed"]]
  out <- system2(batch, command, stdout = TRUE, stderr = FALSE)
  seconds <- proc.time()[["elapsed"]] - start
  rows <- strsplit(out[-1], "\t", fixed = TRUE)
  list(seconds = seconds, tokens = sum(vapply(rows, function(r) as.numeric(r[2]), 0)))
}

r_tokens <- in_r()$tokens  # once each to warm caches, and the same tokens from both
batch_tokens <- from_batch()$tokens
if (r_tokens != batch_tokens) stop("the two disagree: ", r_tokens, " and ", batch_tokens, " tokens")
times <- list(r = numeric(), batch = numeric())
for (round in seq_len(runs)) {
  times$r <- c(times$r, in_r()$seconds)
  times$batch <- c(times$batch, from_batch()$seconds)
}
cat(sprintf("%d texts, %.1f MB, %.0f tokens, L = 100, jobs %d, load average %s, %d rounds\n",
            length(paths), megabytes, r_tokens, jobs,
            strsplit(readLines("/proc/loadavg"), " ")[[1]][1], runs))
show <- function(label, t) {
  cat(sprintf("%-42s median %.3f s  %.0f MB/s  runs %s\n", label, median(t),
              megabytes / median(t), paste(sprintf("%.3f", t), collapse = " ")))
}
show("lexidrift_measures (R strings)", times$r)
show("lexidrift-batch --no-reports --measures", times$batch)
cat(sprintf("ratio lexidrift_measures / batch: x%.2f (target at most 1.1)\n",
            median(times$r) / median(times$batch)))
