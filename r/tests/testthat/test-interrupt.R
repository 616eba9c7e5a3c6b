# An interrupt that arrives while long texts are measured stops the work and is signalled as R
# signals one; meanwhile jobs = 1 has started no thread, and jobs = 2 has.
test_that("an interrupt stops long texts; threads only with jobs > 1", {
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/status"))
  threads <- function(status) {
    as.integer(sub("^Threads:\\s*", "", grep("^Threads:", status, value = TRUE)))
  }
  set.seed(3)
  words <- vapply(1:5000, function(i) paste(sample(letters, 6, TRUE), collapse = ""), "")
  text <- paste(sample(words, 3e6, TRUE, prob = 1 / seq_along(words)), collapse = " ")
  texts <- rep(text, 100)  # seconds of work, far more than the waits below
  before <- threads(readLines("/proc/self/status"))
  for (jobs in c(1, 2)) {
    during <- tempfile()
    # in a subshell: R runs the command as "COMMAND &", which would wait for a bare sleep
    system(sprintf("(sleep 0.3; cat /proc/%d/status > %s; sleep 0.2; kill -INT %d)",
                   Sys.getpid(), during, Sys.getpid()), wait = FALSE)
    outcome <- tryCatch(lexidrift_measures(texts, lag = 50, jobs = jobs),
                        interrupt = function(e) "interrupted")
    expect_identical(outcome, "interrupted", label = paste("jobs =", jobs))
    if (jobs == 1) {
      expect_identical(threads(readLines(during)), before)
    } else {
      expect_gt(threads(readLines(during)), before)
    }
    unlink(during)
  }
})
