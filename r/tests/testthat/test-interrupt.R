# An interrupt that arrives while a long text is measured stops the work and is signalled as R
# signals one.
test_that("an interrupt stops a long text, on one thread and on several", {
  skip_on_cran()
  skip_on_os("windows")
  words <- sprintf("w%d", 1:5000)
  text <- paste(words[(seq_len(3e6) * 7919) %% 5000 + 1], collapse = " ")  # 3 million words
  for (jobs in c(1, 2)) {
    system(sprintf("sleep 0.3; kill -INT %d", Sys.getpid()), wait = FALSE)
    outcome <- tryCatch(lexidrift_measures(c(text, text, text, text), lag = 50, jobs = jobs),
                        interrupt = function(e) "interrupted")
    expect_identical(outcome, "interrupted", label = paste("jobs =", jobs))
  }
})
