# The R package against the batch command on a generated corpus: every measure, count, series and
# distribution identical. Run as: Rscript scripts/r-golden.R BATCH FOLDER (the package installed
# on R's library path). The measures are written with 17 significant digits and compared with the
# batch command's table by Python, whose float() reads decimals exactly.
args <- commandArgs(trailingOnly = TRUE)
batch <- args[1]
folder <- args[2]
library(lexidrift)
`%||%` <- function(a, b) if (is.null(a)) b else a

set.seed(20270103)
corpus <- file.path(folder, "corpus")
dir.create(corpus, recursive = TRUE, showWarnings = FALSE)
letters_used <- c(letters, "\u00e9", "\u00df", "\u03c3", "\u03c2", "\u0628", "\u0627")
vocabulary <- unique(vapply(1:3000, function(i) {
  word <- paste(sample(letters_used, sample(1:9, 1), replace = TRUE), collapse = "")
  if (runif(1) < 0.1) toupper(word) else word
}, ""))
zipf <- 1 / seq_along(vocabulary)
separators <- c(" ", " ", " ", " ", ", ", ". ", "\n", "\r\n", "\t", "  ", " - ")
text_of <- function(words) {
  gaps <- sample(separators, length(words), replace = TRUE)
  paste0(words, gaps, collapse = "")
}
sizes <- c(0, 1, 2, 7, 49, 50, 51, sample(100:6000, 43))
paths <- character()
for (i in seq_along(sizes)) {
  text <- text_of(sample(vocabulary, sizes[i], replace = TRUE, prob = zipf))
  path <- file.path(corpus, sprintf("text%02d.txt", i))
  bytes <- charToRaw(enc2utf8(text))
  if (i %% 10 == 3) {  # UTF-16 little-endian with its mark
    bytes <- c(as.raw(c(0xff, 0xfe)), iconv(text, "UTF-8", "UTF-16LE", toRaw = TRUE)[[1]])
  } else if (i %% 10 == 6) {  # UTF-8 with its mark
    bytes <- c(as.raw(c(0xef, 0xbb, 0xbf)), bytes)
  }
  writeBin(bytes, path)
  paths <- c(paths, path)
}
list_file <- file.path(folder, "list.txt")
writeLines(paths, list_file)

settings <- list(
  list(mode = 0, lag = 7, ignore_case = FALSE),
  list(mode = 0, lag = 50, ignore_case = TRUE, growth = 3),
  list(mode = 1, lag = 5, ignore_case = FALSE),
  list(mode = 3, lag = 3, ignore_case = FALSE),
  list(mode = 4, lag = 2, ignore_case = TRUE),
  list(mode = 0, lag = 20, ignore_case = FALSE, measures = "all"),
  list(mode = 0, lag = 20, ignore_case = TRUE, measures = "all", log_base = "10", vocd_seed = 7)
)
failures <- 0
fail <- function(...) {
  message("r-golden: ", ...)
  failures <<- failures + 1
}
number <- function(x) ifelse(is.na(x), "NA", sprintf("%.17g", x))
values <- 0
for (s in settings) {
  label <- sprintf("mode %d, lag %d%s", s$mode, s$lag, if (s$ignore_case) ", ignoring case" else "")
  reports <- file.path(folder, sprintf("reports-%d-%d-%d", s$mode, s$lag, length(s)) )
  expected <- file.path(folder, sprintf("batch-%d-%d-%d.tsv", s$mode, s$lag, length(s)))
  if (!is.null(s$measures)) label <- paste0(label, ", measures ", s$measures)
  measures <- if (is.null(s$measures)) "--measures" else paste0("--measures=", s$measures)
  status <- system2(batch, c("--mode", s$mode, "--lag", s$lag, if (s$ignore_case) "--ignore-case",
                             measures, if (!is.null(s$log_base)) c("--log-base", s$log_base),
                             if (!is.null(s$vocd_seed)) c("--vocd-seed", s$vocd_seed),
                             if (!is.null(s$growth)) c("--growth-step", s$growth),
                             "--jobs", "2", "--reports", reports, "--quiet",
                             "--list", list_file), stdout = expected, stderr = FALSE)
  if (status != 0) stop("the batch command failed: ", label)

  from_files <- lexidrift_files(paths, lag = s$lag, mode = s$mode, ignore_case = s$ignore_case,
                                measures = s$measures, jobs = 2, log_base = s$log_base %||% "e",
                                vocd_seed = s$vocd_seed %||% 42)
  # The same texts in memory, as R strings (the marks and UTF-16 decoded by R).
  texts <- vapply(paths, function(p) {
    bytes <- readBin(p, "raw", file.size(p))
    if (length(bytes) >= 2 && bytes[1] == as.raw(0xff) && bytes[2] == as.raw(0xfe)) {
      return(iconv(list(bytes[-(1:2)]), "UTF-16LE", "UTF-8"))
    }
    if (length(bytes) >= 3 && all(bytes[1:3] == as.raw(c(0xef, 0xbb, 0xbf)))) bytes <- bytes[-(1:3)]
    text <- rawToChar(bytes)
    Encoding(text) <- "UTF-8"
    text
  }, "", USE.NAMES = FALSE)
  in_memory <- lexidrift_measures(texts, lag = s$lag, mode = s$mode,
                                  ignore_case = s$ignore_case, measures = s$measures,
                                  log_base = s$log_base %||% "e", vocd_seed = s$vocd_seed %||% 42)
  if (!identical(in_memory[-1], from_files[-1])) fail(label, ": texts in memory differ from files")
  table <- from_files[, setdiff(names(from_files), "trials")]
  names(table)[1] <- "path"
  got <- file.path(folder, sprintf("r-%d-%d-%d.tsv", s$mode, s$lag, length(s)))
  writeLines(c(paste(names(table), collapse = "\t"),
               do.call(paste, c(lapply(table[-1], number), list(sep = "\t"))) |>
                 (\(lines) paste(table$path, lines, sep = "\t"))()), got)
  compared <- system2("/usr/bin/python3", c("-c", shQuote(paste(
    "import sys",
    "def rows(p):",
    "    lines = open(p, encoding='utf-8').read().splitlines()",
    "    return lines[0].split('\\t'), [l.split('\\t') for l in lines[1:]]",
    "(hb, b), (hr, r) = rows(sys.argv[1]), rows(sys.argv[2])",
    "assert hb == hr, (hb, hr)",
    "assert len(b) == len(r), (len(b), len(r))",
    "n = 0",
    "for x, y in zip(b, r):",
    "    assert x[0] == y[0], (x[0], y[0])",
    "    for name, u, v in zip(hb[1:], x[1:], y[1:]):",
    "        same = u == v == 'NA' or ('NA' not in (u, v) and float(u) == float(v))",
    "        assert same, (x[0], name, u, v)",
    "        n += 1",
    "print(n)", sep = "\n")), expected, got), stdout = TRUE)
  if (!is.null(attr(compared, "status"))) fail(label, ": the measures differ") else
    values <- values + as.numeric(compared)

  series <- lexidrift_files(paths, lag = s$lag, mode = s$mode, ignore_case = s$ignore_case,
                            series = TRUE, form = "list")
  for (path in paths) {
    base <- file.path(reports, sub("^/", "", substr(path, 1, nchar(path) - 4)))
    report <- function(suffix) {
      as.numeric(sub("^.*\t", "", readLines(paste0(base, "_", s$lag, suffix), warn = FALSE)))
    }
    mine <- series[[path]]
    if (!identical(as.numeric(mine$types), report("_LXTYPE.txt")) ||
        !identical(as.numeric(mine$hapaxes), report("_LXHAPX.txt")) ||
        !identical(mine$type_distribution, report("_LXTYPEDist.txt")[-(1:3)]) ||
        !identical(mine$hapax_distribution, report("_LXHAPXDist.txt")[-(1:3)])) {
      fail(label, ": the series or distributions of ", path, " differ from its reports")
    }
    values <- values + 2 * length(mine$types) + 2 * (s$lag + 1)
  }
  if (!is.null(s$growth)) {
    growth <- lexidrift_files(paths, mode = s$mode, ignore_case = s$ignore_case,
                              growth = s$growth, form = "list")
    for (path in paths) {
      base <- file.path(reports, sub("^/", "", substr(path, 1, nchar(path) - 4)))
      report <- as.numeric(readLines(paste0(base, "_", s$lag, "_LXGROWTH.txt"), warn = FALSE))
      if (!identical(as.numeric(growth[[path]]), report)) {
        fail(label, ": the growth curve of ", path, " differs from its report")
      }
      values <- values + length(report)
    }
  }
  trials <- vapply(paths, function(p) length(series[[p]]$types), 0, USE.NAMES = FALSE)
  if (!identical(from_files$trials, trials)) fail(label, ": trials differ from the series")
}
if (failures > 0) quit(status = 1)
cat(sprintf("r-golden: %d texts, %d settings: %.0f values identical to the batch command's\n",
            length(paths), length(settings), values))
