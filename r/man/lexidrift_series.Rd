\name{lexidrift_series}
\alias{lexidrift_series}
\title{Types and Hapaxes of Every Window}
\description{
For each text, the types and hapax legomena of every full window of \eqn{L} words (the series
reports of the batch command), and how many windows had 0, 1, \dots, L of each (the
distribution reports).
}
\usage{
lexidrift_series(x, lag = 100, mode = "standard", ignore_case = FALSE,
                 form = c("long", "list"), jobs = 1)
}
\arguments{
\item{x, lag, mode, ignore_case, jobs}{as for \code{\link{lexidrift_measures}}.}
\item{form}{\code{"long"}: data.frames for plotting (one row a window); \code{"list"}: one list
  per text of integer vectors.}
}
\value{With \code{form = "long"} a list of two data.frames: \code{series}, with
  \code{document}, \code{position} (the position of the window's last word, from L to N),
  \code{types} and \code{hapaxes}; and \code{distributions}, with \code{document},
  \code{count} (0 to L), \code{type_trials} and \code{hapax_trials} (how many windows had that
  many types and hapaxes; all 0 for a text with no full window, as in the reports). With
  \code{form = "list"} a named list with an element per text (\code{NULL} for an \code{NA}
  text): \code{types}, \code{hapaxes}, \code{type_distribution} and
  \code{hapax_distribution}.}
\examples{
s <- lexidrift_series(c(poem = "so much depends upon a red wheel barrow glazed with rain water
beside the white chickens"), lag = 4)
head(s$series)
s$distributions[s$distributions$type_trials > 0, ]
}
