# Small texts whose counts and measures are worked out by hand.
cases <- list(
  list(name = "four words, L = 2", text = "a b a c", lag = 2, mode = "standard",
       ignore_case = FALSE, tokens = 4, types = 3, trials = 3, TTR = 3 / 4, MATTR = 1,
       MHR = 1, MSTTR = 1, type_series = c(2L, 2L, 2L), hapax_series = c(2L, 2L, 2L)),
  list(name = "a repeated word, L = 3", text = "the cat sat on the mat the end", lag = 3,
       mode = "standard", ignore_case = FALSE, tokens = 8, types = 6, trials = 6, TTR = 6 / 8,
       MATTR = 17 / 18, MHR = 16 / 18, MSTTR = 1, type_series = c(3L, 3L, 3L, 3L, 2L, 3L),
       hapax_series = c(3L, 3L, 3L, 3L, 1L, 3L)),
  list(name = "shorter than the window", text = "one two", lag = 3, mode = "standard",
       ignore_case = FALSE, tokens = 2, types = 2, trials = 0, TTR = 1, MATTR = NA_real_,
       MHR = NA_real_, MSTTR = NA_real_, type_series = integer(), hapax_series = integer()),
  list(name = "empty", text = "", lag = 1, mode = "standard", ignore_case = FALSE, tokens = 0,
       types = 0, trials = 0, TTR = NA_real_, MATTR = NA_real_, MHR = NA_real_,
       MSTTR = NA_real_, type_series = integer(), hapax_series = integer()),
  list(name = "case folded: Strasse as one type", text = "Stra\u00dfe STRASSE strasse",
       lag = 2, mode = "standard", ignore_case = TRUE, tokens = 3, types = 1, trials = 2,
       TTR = 1 / 3, MATTR = 1 / 2, MHR = 0, MSTTR = 1 / 2, type_series = c(1L, 1L),
       hapax_series = c(0L, 0L)),
  list(name = "exact case: three types", text = "Stra\u00dfe STRASSE strasse", lag = 2,
       mode = 0, ignore_case = FALSE, tokens = 3, types = 3, trials = 2, TTR = 1,
       MATTR = 1, MHR = 1, MSTTR = 1, type_series = c(2L, 2L), hapax_series = c(2L, 2L)),
  # in this mode a line's last word carries the line break: the second "a-b" is another type
  list(name = "spaces mode keeps the hyphen", text = "a-b c a-b", lag = 2, mode = "spaces",
       ignore_case = FALSE, tokens = 3, types = 3, trials = 2, TTR = 1, MATTR = 1,
       MHR = 1, MSTTR = 1, type_series = c(2L, 2L), hapax_series = c(2L, 2L)),
  list(name = "standard mode cuts at the hyphen", text = "a-b c a-b", lag = 2,
       mode = "standard", ignore_case = FALSE, tokens = 5, types = 3, trials = 4, TTR = 3 / 5,
       MATTR = 1, MHR = 1, MSTTR = 1, type_series = c(2L, 2L, 2L, 2L),
       hapax_series = c(2L, 2L, 2L, 2L))
)

test_that("the measures and series of small texts are those worked out by hand", {
  for (case in cases) {
    m <- lexidrift_measures(c(t = case$text), lag = case$lag, mode = case$mode,
                            ignore_case = case$ignore_case)
    for (column in c("tokens", "types", "trials", "TTR", "MATTR", "MHR", "MSTTR")) {
      expect_identical(m[[column]], case[[column]], label = paste(case$name, column))
    }
    s <- lexidrift_series(c(t = case$text), lag = case$lag, mode = case$mode,
                          ignore_case = case$ignore_case, form = "list")$t
    expect_identical(s$types, case$type_series, label = paste(case$name, "type series"))
    expect_identical(s$hapaxes, case$hapax_series, label = paste(case$name, "hapax series"))
    distribution <- tabulate(case$type_series + 1L, nbins = case$lag + 1L)
    expect_identical(s$type_distribution, as.double(distribution),
                     label = paste(case$name, "type distribution"))
  }
})

test_that("the columns are document, counts, then the measures in the table's order", {
  table <- lexidrift_measure_names(details = TRUE)
  expect_identical(names(lexidrift_measures("a b c")),
                   c("document", "tokens", "types", "trials", table$name[table$default]))
  expect_identical(names(lexidrift_measures("a b c", measures = "all")),
                   c("document", "tokens", "types", "trials", lexidrift_measure_names()))
  chosen <- lexidrift_measures("a b a", lag = 2, measures = c("hdd", "TTR", "mattr"))
  expect_identical(names(chosen), c("document", "tokens", "types", "trials", "TTR", "MATTR",
                                    "HDD"))
  expect_identical(chosen$TTR, 2 / 3)
})

test_that("a character vector, a token list, a corpus, tokens objects and files agree", {
  texts <- c(first = "the cat sat on the mat", second = "a rose is a rose")
  words <- strsplit(texts, " ")
  from_text <- lexidrift_measures(texts, lag = 2)
  expect_identical(from_text$document, c("first", "second"))
  expect_identical(lexidrift_measures(words, lag = 2), from_text)
  corpus <- structure(texts, class = c("corpus", "character"))
  expect_identical(lexidrift_measures(corpus, lag = 2), from_text)
  # quanteda's tokens: word ids into the types, 0 where a token was removed
  types <- unique(unlist(words))
  tokens <- structure(lapply(words, function(w) c(match(w, types), 0L)), types = types,
                      class = "tokens")
  expect_identical(lexidrift_measures(tokens, lag = 2), from_text)
  paths <- file.path(tempdir(), c("first.txt", "second.txt"))
  on.exit(unlink(paths))
  writeLines(texts[1], paths[1])
  writeLines(texts[2], paths[2])
  from_files <- lexidrift_files(paths, lag = 2)
  expect_identical(from_files$document, paths)
  expect_identical(from_files[-1], from_text[-1])
  expect_identical(lexidrift_files(paths, lag = 2, series = TRUE)$series$types,
                   lexidrift_series(texts, lag = 2)$series$types)
})

test_that("a token is one word whatever it holds, and an empty one counts", {
  tokens <- list(c("new york", "new", "", "york!", "a\nb", "new york"), character(), NULL,
                 c("Stra\u00dfe", "STRASSE"))
  m <- lexidrift_measures(tokens, lag = 2, mode = "spaces")  # no mode applies to tokens
  expect_identical(m$tokens, c(6, 0, NA, 2))
  expect_identical(m$types, c(5, 0, NA, 2))
  expect_identical(m$document, c("text1", "text2", "text3", "text4"))
  expect_identical(lexidrift_measures(tokens[4], lag = 2, ignore_case = TRUE)$types, 1)
  expect_identical(lexidrift_series(tokens[1], lag = 2, form = "list")[[1]]$types,
                   c(2L, 2L, 2L, 2L, 2L))
  expect_error(lexidrift_measures(list(c("a", NA))), "a token must not be NA", fixed = TRUE,
               class = "lexidrift_input_error")
  expect_error(lexidrift_measures(list(1:3)), class = "lexidrift_input_error")
})

test_that("no text gives no row", {
  expect_identical(nrow(lexidrift_measures(character())), 0L)
  expect_identical(names(lexidrift_measures(list(), measures = "TTR")),
                   c("document", "tokens", "types", "trials", "TTR"))
  expect_identical(nrow(lexidrift_series(character())$series), 0L)
  expect_identical(nrow(lexidrift_growth(character())), 0L)
  expect_identical(nrow(lexidrift_files(character())), 0L)
})

test_that("NA texts give rows of NA and no series; names are kept, missing ones made", {
  m <- lexidrift_measures(c(a = "x y", b = NA, c = "z"), lag = 1)
  expect_identical(m$document, c("a", "b", "c"))
  expect_identical(m$tokens, c(2, NA, 1))
  expect_true(all(is.na(unlist(m[2, -1]))))
  s <- lexidrift_series(c(a = "x y", b = NA), lag = 1)
  expect_identical(unique(s$series$document), "a")
  expect_null(lexidrift_series(c(a = "x y", b = NA), lag = 1, form = "list")$b)
  expect_identical(lexidrift_measures(c("x", "y"), lag = 1)$document, c("text1", "text2"))
})

test_that("texts in other encodings are measured as their characters", {
  latin1 <- iconv("caf\u00e9 caf\u00e9 th\u00e9", "UTF-8", "latin1")
  expect_identical(Encoding(latin1), "latin1")
  expect_identical(lexidrift_measures(latin1, lag = 1)$types, 2)
})

test_that("files are decoded by their byte-order marks and the code page", {
  path <- tempfile(fileext = ".txt")
  on.exit(unlink(path))
  writeBin(c(as.raw(c(0xfe, 0xff)), iconv("\u00e9t\u00e9 \u00e9t\u00e9", "UTF-8", "UTF-16BE",
                                        toRaw = TRUE)[[1]]), path)
  expect_identical(lexidrift_files(path, lag = 1)[c("tokens", "types")],
                   data.frame(tokens = 2, types = 1))
  writeBin(charToRaw("caf\xe9s cafes"), path)
  # windows-1252: "caf\u00e9s cafes", two words; as UTF-8 the byte is U+FFFD, which is no letter
  expect_identical(lexidrift_files(path, lag = 1, codepage = "windows-1252")$tokens, 2)
  expect_identical(lexidrift_files(path, lag = 1)$tokens, 3)
})

test_that("nothing is printed, on one thread or on several", {
  expect_silent(lexidrift_measures(c("a b", "c d c"), lag = 2))
  expect_silent(lexidrift_series(c("a b", "c d c"), lag = 2, jobs = 2))
})

test_that("four jobs give what one gives", {
  set.seed(1)
  words <- c("the", "of", "and", "a", "to", "in", "is", "it", "that", "was", "he", "for")
  texts <- vapply(1:40, function(i) paste(sample(words, 300 + i, replace = TRUE,
                                                 prob = 1 / seq_along(words)), collapse = " "),
                  "")
  expect_identical(lexidrift_measures(texts, lag = 20, jobs = 4),
                   lexidrift_measures(texts, lag = 20, jobs = 1))
  expect_identical(lexidrift_series(texts, lag = 20, jobs = 4),
                   lexidrift_series(texts, lag = 20))
})

test_that("the growth curve counts the types after every K-th token", {
  texts <- c(a = "a b a c", b = NA, c = "x")
  expect_identical(lexidrift_growth(texts, form = "list"),
                   list(a = c(1L, 2L, 2L, 3L), b = NULL, c = 1L))
  expect_identical(lexidrift_growth(texts, step = 3),
                   data.frame(document = "a", tokens = 3, types = 2L))
  expect_identical(lexidrift_growth(list(c("A", "a")), ignore_case = TRUE, form = "list")[[1]],
                   c(1L, 1L))
  path <- tempfile(fileext = ".txt")
  on.exit(unlink(path))
  writeLines(texts[["a"]], path)
  expect_identical(lexidrift_files(path, growth = 2, form = "list")[[1]], c(2L, 3L))
  expect_error(lexidrift_growth("a", step = 0), "step must be a whole number of at least 1",
               class = "lexidrift_settings_error")
  expect_error(lexidrift_files(path, series = TRUE, growth = 1), class = "lexidrift_settings_error")
})
