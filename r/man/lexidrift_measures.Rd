\name{lexidrift_measures}
\alias{lexidrift_measures}
\title{Lexical-Diversity Measures of Texts}
\description{
The measures of the batch command's \code{--measures} table, one row per text.
}
\usage{
lexidrift_measures(x, lag = 100, mode = "standard", ignore_case = FALSE,
                   measures = NULL, mtld_threshold = 0.72, hdd_draws = 42, jobs = 1,
                   log_base = "e", vocd_seed = 42)
}
\arguments{
\item{x}{the texts: a character vector (each element a text; its names become \code{document}),
  a list of character vectors (tokens: each element one word as given, \code{mode} then does not
  apply), or a quanteda \code{corpus} or \code{tokens} object (recognised by its class; quanteda
  is not needed). An \code{NA} text (or a \code{NULL} element of a list) gives a row of
  \code{NA}.}
\item{lag}{\eqn{L}, the window's length in words: a whole number of at least 1, or a string read
  as the batch command's \code{--lag} reads it.}
\item{mode}{how a text is cut into words, by name or number (see \code{\link{lexidrift_modes}}):
  \code{"standard"} (0, runs of letters within a line), \code{"arabic"} (1),
  \code{"one_per_line"} (2), \code{"spaces"} (3), \code{"tabs"} (4).}
\item{ignore_case}{words compare by Unicode case folding.}
\item{measures}{\code{NULL} for the columns the batch command's \code{--measures} prints
  without names, \code{"all"} for every column, or the names of those to compute (any case), as
  \code{--measures=NAMES} takes them; their columns alone are returned, in the table's order.}
\item{mtld_threshold}{the TTR that ends an MTLD factor: above 0 and below 1, at most 9 decimals.}
\item{hdd_draws}{the draws of HD-D, a whole number of at least 1.}
\item{log_base}{the base of the logarithms of the log-based measures (\code{SummerS},
  \code{DugastU}, \code{MaasA2}, \code{HonoreH}): \code{"e"}, \code{10} or \code{2}; their
  columns are then named with it (\code{MaasA2_log10}), as the batch command's
  \code{--log-base} names them.}
\item{vocd_seed}{the seed of vocd-D's random samples, drawn afresh for each text: a whole number
  (a string of digits for one above 2^53).}
\item{jobs}{texts measured at once, each on a thread of its own (and a long text read, and its
  MTLD walked backwards, on a second one); 1 uses R's thread alone and starts no thread. The
  result does not depend on it.}
}
\value{A data.frame: \code{document}, \code{tokens} (N), \code{types} (V), \code{trials} (the
  full windows, N - L + 1 or 0), then the measures in the batch command's column order
  (\code{\link{lexidrift_measure_names}}), \code{NA} where a formula divides by zero, takes the
  logarithm of a value <= 0 or has nothing to average. Counts are doubles (texts may hold more
  than 2^31 words).}
\seealso{\code{\link{lexidrift_series}}, \code{\link{lexidrift_files}}, \link{lexidrift-ttr}}
\examples{
texts <- c(first = "The cat sat on the mat, and the dog sat on the log.",
           second = "A rose is a rose is a rose.")
lexidrift_measures(texts, lag = 5, measures = c("TTR", "MATTR", "MTLD", "HDD"))
lexidrift_measures(list(a = c("to", "be", "or", "not", "to", "be")), lag = 2)[, 1:6]
}
