\name{lexidrift_measure_names}
\alias{lexidrift_measure_names}
\alias{lexidrift_modes}
\title{The Measures and the Input Modes}
\description{
The measures' column names in the batch command's order, with their formulas and sources; the
input modes with their names and numbers.
}
\usage{
lexidrift_measure_names(details = FALSE)
lexidrift_modes()
}
\arguments{
\item{details}{\code{TRUE} for a data.frame with \code{name}, \code{formula}, \code{source} and
  \code{default} (whether \code{lexidrift_measures(measures = NULL)} gives it).}
}
\value{A character vector, or a data.frame; \code{lexidrift_modes()} a data.frame with
  \code{name}, \code{number} and \code{description}.}
\seealso{\link{lexidrift-ttr}, \link{lexidrift-frequency}, \link{lexidrift-windows},
  \link{lexidrift-mtld}, \link{lexidrift-hdd}}
\examples{
lexidrift_measure_names()
lexidrift_modes()$name
}
