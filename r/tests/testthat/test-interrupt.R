# An interrupt that arrives while long texts are measured stops the work and is signalled as R
# signals one.
test_that("an interrupt stops long texts, on one thread and on several", {
  skip_on_cran()
  skip_on_os("windows")
  set.seed(3)
  words <- vapply(1:5000, function(i) paste(sample(letters, 6, TRUE), collapse = ""), "")
  text <- paste(sample(words, 3e6, TRUE, prob = 1 / seq_along(words)), collapse = " ")
  texts <- rep(text, 100)  # seconds of work, far more than the wait for the signal
  for (jobs in c(1, 2)) {
    # in a subshell: R runs the command as "COMMAND &", which would wait for a bare sleep
    system(sprintf("(sleep 0.5; kill -INT %d)", Sys.getpid()), wait = FALSE)
    outcome <- tryCatch(lexidrift_measures(texts, lag = 50, jobs = jobs),
                        interrupt = function(e) "interrupted")
    expect_identical(outcome, "interrupted", label = paste("jobs =", jobs))
  }
})
