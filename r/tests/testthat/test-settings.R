test_that("every setting out of range is refused with its message", {
  refusals <- list(
    list(quote(lexidrift_measures("a", lag = 0)),
         "lag must be a whole number of at least 1, not \"0\""),
    list(quote(lexidrift_measures("a", lag = 2.5)),
         "lag must be a whole number of at least 1, not \"2.5\""),
    list(quote(lexidrift_measures("a", lag = "x")),
         "lag must be a whole number of at least 1, not \"x\""),
    list(quote(lexidrift_measures("a", mode = 5)),
         paste0("mode must be 0, 1, 2, 3 or 4 or one of \"standard\", \"arabic\", ",
                "\"one_per_line\", \"spaces\", \"tabs\", not \"5\"")),
    list(quote(lexidrift_measures("a", mode = "words")),
         paste0("mode must be 0, 1, 2, 3 or 4 or one of \"standard\", \"arabic\", ",
                "\"one_per_line\", \"spaces\", \"tabs\", not \"words\"")),
    list(quote(lexidrift_measures("a", ignore_case = NA)),
         "ignore_case must be TRUE or FALSE, not NA"),
    list(quote(lexidrift_measures("a", measures = c("TTR", "Foo", "bar"))),
         "measures names no measure \"Foo\", \"bar\"; the measures are TTR, RTTR,"),
    list(quote(lexidrift_measures("a", mtld_threshold = 1)),
         paste0("mtld_threshold must be a decimal above 0 and below 1 with at most 9 ",
                "decimals, not \"1\"")),
    list(quote(lexidrift_measures("a", mtld_threshold = 0.1234567891)),
         "not \"0.1234567891\""),
    list(quote(lexidrift_measures("a", hdd_draws = 0)),
         "hdd_draws must be a whole number of at least 1, not \"0\""),
    list(quote(lexidrift_measures("a", hdd_draws = 1.5)),
         "hdd_draws must be a whole number of at least 1, not \"1.5\""),
    list(quote(lexidrift_measures("a", jobs = 0)),
         "jobs must be a whole number of at least 1, not \"0\""),
    list(quote(lexidrift_measures("a", log_base = 3)),
         "log_base must be \"e\", 10 or 2, not \"3\""),
    list(quote(lexidrift_measures("a", vocd_seed = -1)),
         "vocd_seed must be a whole number from 0 to 18446744073709551615, not \"-1\""),
    list(quote(lexidrift_files("a", vocd_seed = "18446744073709551616")),
         paste0("vocd_seed must be a whole number from 0 to 18446744073709551615, not ",
                "\"18446744073709551616\"")),
    list(quote(lexidrift_series("a", lag = -1)),
         "lag must be a whole number of at least 1, not \"-1\""),
    list(quote(lexidrift_files("a", codepage = "no-such-page")),
         "codepage: unknown code page \"no-such-page\""),
    list(quote(lexidrift_files("a", series = "yes")), "series must be TRUE or FALSE")
  )
  for (refusal in refusals) {
    expect_error(eval(refusal[[1]]), refusal[[2]], fixed = TRUE,
                 class = "lexidrift_settings_error", label = deparse1(refusal[[1]]))
  }
})

test_that("the lag size is read from a text as the batch command reads it", {
  expect_identical(lexidrift_measures("a b c", lag = "$2")$trials, 2)
  expect_identical(lexidrift_measures("a b c", lag = " +2")$trials, 2)
})

test_that("modes are taken by name and by number, as the core's table lists them", {
  modes <- lexidrift_modes()
  expect_identical(modes$number, 0:4)
  for (i in seq_len(nrow(modes))) {
    expect_identical(lexidrift_measures("a\tb c", mode = modes$name[i]),
                     lexidrift_measures("a\tb c", mode = modes$number[i]))
  }
})

test_that("a missing file is an error naming it, and nothing is printed", {
  missing <- file.path(tempdir(), "no such file.txt")
  expect_silent(e <- tryCatch(lexidrift_files(missing), error = identity))
  expect_s3_class(e, "lexidrift_file_error")
  expect_identical(e$path, missing)
  expect_identical(conditionMessage(e), paste0(
    "The file \"", missing, "\" does not exist! The procedure will be terminated."))
  expect_error(lexidrift_files(tempdir()), class = "lexidrift_file_error")
})

test_that("every measure has its formula on a help page", {
  pages <- tools::Rd_db("lexidrift")
  text <- paste(vapply(pages, function(page) paste(as.character(page), collapse = ""), ""),
                collapse = "")
  text <- gsub("[[:space:]]+", " ", text)
  table <- lexidrift_measure_names(details = TRUE)
  for (i in seq_len(nrow(table))) {
    expect_true(grepl(table$formula[i], text, fixed = TRUE), label = table$name[i])
    expect_true(grepl(table$source[i], text, fixed = TRUE), label = table$name[i])
  }
})

test_that("a log base names the log-based columns and changes only them", {
  text <- "a b a c b a d e a b f"
  e <- lexidrift_measures(text, lag = 3, measures = c("TTR", "MaasA2", "HerdanC"))
  ten <- lexidrift_measures(text, lag = 3, measures = c("TTR", "MaasA2", "HerdanC"),
                            log_base = 10)
  expect_identical(names(ten)[5:7], c("TTR", "HerdanC", "MaasA2_log10"))
  expect_identical(ten[c("TTR", "HerdanC")], e[c("TTR", "HerdanC")])
  # (log10 N - log10 V)/(log10 N)^2 is ln 10 times (ln N - ln V)/(ln N)^2
  expect_equal(ten$MaasA2_log10, e$MaasA2 * log(10), tolerance = 1e-12)
  expect_identical(names(lexidrift_measures(text, measures = "MaasA2", log_base = "2"))[5],
                   "MaasA2_log2")
})

test_that("vocd-D depends on its seed alone, not on the other texts", {
  words <- strsplit(paste(rep("the cat and the dog and a bird saw the other cat", 10),
                          collapse = " "), " ")[[1]]
  alone <- lexidrift_measures(list(words), measures = "vocdD", vocd_seed = 7)$vocdD
  expect_false(is.na(alone))
  expect_identical(lexidrift_measures(list(words[1:60], words), measures = "vocdD",
                                      vocd_seed = "7", jobs = 2)$vocdD[2], alone)
})
