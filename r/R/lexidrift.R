# The R functions over the compiled core: arguments are checked here, the work and the settings'
# ranges there; every refusal and failure is signalled here as a condition.

# The input modes by name, in the order of their numbers (the core's table has the same length:
# a test holds them together).
mode_names <- c("standard", "arabic", "one_per_line", "spaces", "tabs")

lexidrift_condition <- function(class, message, call = NULL, ...) {
  structure(class = c(class, "lexidrift_error", "error", "condition"),
            list(message = message, call = call, ...))
}

settings_error <- function(message, call) {
  stop(lexidrift_condition("lexidrift_settings_error", message, call))
}

# A whole number in [low, high] given as a single number, or NULL.
whole_number <- function(value, low, high) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != trunc(value) ||
      value < low || value > high) {
    return(NULL)
  }
  value
}

shown <- function(value) {
  if (is.character(value) && length(value) == 1L) value else deparse1(value)
}

read_mode <- function(mode, call) {
  if (is.character(mode) && length(mode) == 1L && !is.na(mode)) {
    number <- match(mode, mode_names) - 1L
    if (!is.na(number)) return(number)
  } else if (!is.null(whole_number(mode, 0, length(mode_names) - 1L))) {
    return(as.integer(mode))
  }
  names <- paste0(" or one of \"", paste(mode_names, collapse = "\", \""), "\", not ")
  settings_error(sub(", not ", names, .Call(C_lexidrift_mode_refused, shown(mode)), fixed = TRUE),
                 call)
}

read_lag <- function(lag, call) {
  if (is.character(lag) && length(lag) == 1L && !is.na(lag)) {
    number <- .Call(C_lexidrift_read_lag, enc2utf8(lag))
    if (number >= 1L) return(number)
  } else if (!is.null(whole_number(lag, 1, .Machine$integer.max))) {
    return(as.integer(lag))
  }
  settings_error(.Call(C_lexidrift_lag_refused, shown(lag)), call)
}

log_bases <- c("e", "10", "2")

read_log_base <- function(log_base, call) {
  if ((is.character(log_base) || is.numeric(log_base)) && length(log_base) == 1L &&
      !is.na(log_base)) {
    number <- match(as.character(log_base), log_bases)
    if (!is.na(number)) return(number - 1L)
  }
  settings_error(paste0("log_base must be \"e\", 10 or 2, not \"", shown(log_base), "\""), call)
}

# The seed as the decimal the core reads (a double is exact up to 2^53; a larger seed is given as
# a string of digits).
read_vocd_seed <- function(vocd_seed, call) {
  if (is.numeric(vocd_seed) && length(vocd_seed) == 1L && !is.na(vocd_seed) &&
      vocd_seed >= 0 && vocd_seed <= 2^53 && vocd_seed == trunc(vocd_seed)) {
    return(format(vocd_seed, scientific = FALSE))
  }
  if (is.character(vocd_seed) && length(vocd_seed) == 1L && !is.na(vocd_seed)) return(vocd_seed)
  settings_error(paste0("vocd_seed must be a whole number from 0 to 18446744073709551615, not \"",
                        shown(vocd_seed), "\""), call)
}

read_jobs <- function(jobs, call) {
  if (is.null(whole_number(jobs, 1, 4096))) {
    settings_error(paste0("jobs must be a whole number of at least 1, not \"", shown(jobs), "\""),
                   call)
  }
  as.integer(jobs)
}

# The settings of every function, checked; the ranges by the core, with its messages.
read_settings <- function(lag, mode, ignore_case, measures, mtld_threshold, hdd_draws, codepage,
                          jobs, call, log_base = "e", vocd_seed = 42) {
  if (!is.logical(ignore_case) || length(ignore_case) != 1L || is.na(ignore_case)) {
    settings_error(paste0("ignore_case must be TRUE or FALSE, not ", shown(ignore_case)), call)
  }
  if (!is.null(measures) && (!is.character(measures) || anyNA(measures))) {
    settings_error("measures must be NULL (all of them) or a character vector of their names",
                   call)
  }
  if (!is.numeric(mtld_threshold) || length(mtld_threshold) != 1L || is.na(mtld_threshold)) {
    settings_error(paste0("mtld_threshold must be a number, not ", shown(mtld_threshold)), call)
  }
  if (!is.numeric(hdd_draws) || length(hdd_draws) != 1L || is.na(hdd_draws)) {
    settings_error(paste0("hdd_draws must be a whole number of at least 1, not ",
                          shown(hdd_draws)), call)
  }
  if (!is.null(codepage) && (!is.character(codepage) || length(codepage) != 1L ||
                             is.na(codepage))) {
    settings_error(paste0("codepage must be NULL (UTF-8) or the name of a code page, not ",
                          shown(codepage)), call)
  }
  settings <- list(mode = read_mode(mode, call), lag = read_lag(lag, call),
                   ignore_case = ignore_case, codepage = as.character(codepage),
                   measures = if (is.null(measures)) NULL else enc2utf8(measures),
                   mtld_threshold = as.double(mtld_threshold),
                   hdd_draws = as.double(hdd_draws), jobs = read_jobs(jobs, call),
                   log_base = read_log_base(log_base, call),
                   vocd_seed = read_vocd_seed(vocd_seed, call))
  refused <- .Call(C_lexidrift_check_settings, settings$mode, settings$lag, ignore_case,
                   settings$codepage, settings$measures, settings$mtld_threshold,
                   settings$hdd_draws, settings$log_base, settings$vocd_seed)
  if (!is.null(refused)) settings_error(refused, call)
  settings
}

# An interrupt the compiled code has seen: told as R tells one, then back to the top level.
signal_interrupt <- function() {
  signalCondition(structure(class = c("interrupt", "condition"), list()))
  invokeRestart("abort")
}

# The texts of `x`: a character vector of texts, or a list of character vectors of words (NULL
# for NA), with their names.
read_texts <- function(x, call) {
  if (inherits(x, "tokens") && is.list(x) && !is.null(attr(x, "types")) &&
      all(vapply(x, is.numeric, logical(1)))) {
    # quanteda's tokens: word ids into its types; id 0 is a padding left by a removal
    types <- attr(x, "types")
    x <- lapply(unclass(x), function(ids) types[ids[ids != 0]])
  }
  if (is.list(x)) {
    words <- lapply(x, function(tokens) {
      if (is.null(tokens) || identical(tokens, NA)) return(NULL)
      if (!is.character(tokens)) {
        stop(lexidrift_condition("lexidrift_input_error", paste0(
          "a list of tokens holds character vectors, not ", class(tokens)[1L]), call))
      }
      if (anyNA(tokens)) {
        stop(lexidrift_condition("lexidrift_input_error", "a token must not be NA", call))
      }
      as.vector(tokens)
    })
    return(list(texts = words, names = names(x), kind = 2L))
  }
  if (inherits(x, "corpus")) x <- structure(as.character(unclass(x)), names = names(x))
  if (!is.character(x)) {
    stop(lexidrift_condition("lexidrift_input_error", paste0(
      "x must be a character vector, a list of character vectors (tokens), or a corpus or ",
      "tokens object, not ", class(x)[1L]), call))
  }
  list(texts = as.vector(x), names = names(x), kind = 0L)
}

document_names <- function(names, count) {
  if (is.null(names)) return(sprintf("text%d", seq_len(count)))  # none for no text
  names[is.na(names)] <- ""
  names
}

# The compiled analysis of texts or files, with its failures signalled.
analyze <- function(values, kind, settings, measures, series, call, growth_step = 0) {
  result <- .Call(C_lexidrift_analyze, values, kind, settings$mode, settings$lag,
                  settings$ignore_case, settings$codepage, settings$measures, measures,
                  settings$mtld_threshold, settings$hdd_draws, series, settings$jobs,
                  settings$log_base, settings$vocd_seed, as.double(growth_step))
  if (isTRUE(result$interrupted)) signal_interrupt()
  if (!is.null(result$error)) {
    class <- if (result$error == "settings") "lexidrift_settings_error" else "lexidrift_file_error"
    path <- if (kind == 1L) values[result$index] else NULL
    stop(lexidrift_condition(class, result$message, call, path = path))
  }
  result
}

measures_frame <- function(document, result) {
  frame <- data.frame(document = document, tokens = result$tokens, types = result$types,
                      trials = result$trials, stringsAsFactors = FALSE)
  for (name in names(result$measures)) frame[[name]] <- result$measures[[name]]
  frame
}

series_result <- function(document, result, lag, form) {
  series <- result$series
  names(series) <- document
  if (form == "list") return(series)
  lengths <- vapply(series, function(s) length(s$types), numeric(1))
  positions <- lapply(lengths, function(n) if (n > 0) seq(lag, length.out = n) else integer())
  counts <- lapply(series, function(s) {
    if (is.null(s)) integer() else seq_along(s$type_distribution) - 1L
  })
  list(
    series = data.frame(
      document = rep(document, lengths),
      position = unlist(positions, use.names = FALSE),
      types = unlist(lapply(series, `[[`, "types"), use.names = FALSE),
      hapaxes = unlist(lapply(series, `[[`, "hapaxes"), use.names = FALSE),
      stringsAsFactors = FALSE),
    distributions = data.frame(
      document = rep(document, lengths(counts)),
      count = unlist(counts, use.names = FALSE),
      type_trials = unlist(lapply(series, `[[`, "type_distribution"), use.names = FALSE),
      hapax_trials = unlist(lapply(series, `[[`, "hapax_distribution"), use.names = FALSE),
      stringsAsFactors = FALSE))
}

lexidrift_measures <- function(x, lag = 100, mode = "standard", ignore_case = FALSE,
                               measures = NULL, mtld_threshold = 0.72, hdd_draws = 42,
                               jobs = 1, log_base = "e", vocd_seed = 42) {
  call <- match.call()
  texts <- read_texts(x, call)
  settings <- read_settings(lag, mode, ignore_case, measures, mtld_threshold, hdd_draws, NULL,
                            jobs, call, log_base, vocd_seed)
  result <- analyze(texts$texts, texts$kind, settings, TRUE, FALSE, call)
  measures_frame(document_names(texts$names, length(texts$texts)), result)
}

lexidrift_series <- function(x, lag = 100, mode = "standard", ignore_case = FALSE,
                             form = c("long", "list"), jobs = 1) {
  call <- match.call()
  form <- match.arg(form)
  texts <- read_texts(x, call)
  settings <- read_settings(lag, mode, ignore_case, NULL, 0.72, 42, NULL, jobs, call)
  result <- analyze(texts$texts, texts$kind, settings, FALSE, TRUE, call)
  series_result(document_names(texts$names, length(texts$texts)), result, settings$lag, form)
}

lexidrift_files <- function(paths, lag = 100, mode = "standard", ignore_case = FALSE,
                            codepage = NULL, measures = NULL, mtld_threshold = 0.72,
                            hdd_draws = 42, series = FALSE, form = c("long", "list"),
                            jobs = 1, log_base = "e", vocd_seed = 42, growth = NULL) {
  call <- match.call()
  form <- match.arg(form)
  if (!is.character(paths) || anyNA(paths)) {
    stop(lexidrift_condition("lexidrift_input_error",
                             "paths must be a character vector of file names, with no NA", call))
  }
  if (!is.logical(series) || length(series) != 1L || is.na(series)) {
    settings_error(paste0("series must be TRUE or FALSE, not ", shown(series)), call)
  }
  settings <- read_settings(lag, mode, ignore_case, measures, mtld_threshold, hdd_draws,
                            codepage, jobs, call, log_base, vocd_seed)
  document <- as.vector(paths)
  if (!is.null(growth)) {
    if (series) settings_error("series and growth cannot both be asked for", call)
    step <- read_growth_step(growth, call)
    result <- analyze(document, 1L, settings, FALSE, FALSE, call, growth_step = step)
    return(growth_result(document, result, step, form))
  }
  result <- analyze(document, 1L, settings, !series, series, call)
  if (series) series_result(document, result, settings$lag, form)
  else measures_frame(document, result)
}

read_growth_step <- function(step, call) {
  if (is.null(whole_number(step, 1, 2^53))) {
    settings_error(paste0("step must be a whole number of at least 1, not \"", shown(step), "\""),
                   call)
  }
  as.double(step)
}

growth_result <- function(document, result, step, form) {
  growth <- result$growth
  names(growth) <- document
  if (form == "list") return(growth)
  lengths <- vapply(growth, length, numeric(1))
  data.frame(document = rep(document, lengths),
             tokens = unlist(lapply(lengths, function(n) step * seq_len(n)), use.names = FALSE),
             types = unlist(growth, use.names = FALSE), stringsAsFactors = FALSE)
}

lexidrift_growth <- function(x, step = 1, mode = "standard", ignore_case = FALSE,
                             form = c("long", "list"), jobs = 1) {
  call <- match.call()
  form <- match.arg(form)
  texts <- read_texts(x, call)
  step <- read_growth_step(step, call)
  settings <- read_settings(1, mode, ignore_case, NULL, 0.72, 42, NULL, jobs, call)
  result <- analyze(texts$texts, texts$kind, settings, FALSE, FALSE, call, growth_step = step)
  growth_result(document_names(texts$names, length(texts$texts)), result, step, form)
}

lexidrift_measure_names <- function(details = FALSE) {
  table <- .Call(C_lexidrift_measure_table)
  if (!isTRUE(details)) return(table$name)
  data.frame(table, stringsAsFactors = FALSE)
}

lexidrift_modes <- function() {
  table <- .Call(C_lexidrift_mode_table)
  data.frame(name = mode_names, number = table$number, description = table$description,
             stringsAsFactors = FALSE)
}
