library(testthat)
library(lexidrift)

test_check("lexidrift")
