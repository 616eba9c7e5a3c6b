\name{lexidrift_files}
\alias{lexidrift_files}
\title{Measures and Series of Text Files}
\description{
\code{\link{lexidrift_measures}} or \code{\link{lexidrift_series}} of files, read and decoded as
the batch command reads them: by a UTF-8 or UTF-16 byte-order mark, and otherwise as UTF-8
(ill-formed bytes as U+FFFD) or the code page \code{codepage} names.
}
\usage{
lexidrift_files(paths, lag = 100, mode = "standard", ignore_case = FALSE,
                codepage = NULL, measures = NULL, mtld_threshold = 0.72,
                hdd_draws = 42, series = FALSE, form = c("long", "list"), jobs = 1,
                log_base = "e", vocd_seed = 42, growth = NULL)
}
\arguments{
\item{paths}{the files, a character vector; they name the rows (\code{document}).}
\item{codepage}{\code{NULL} for UTF-8, or the name of a legacy code page such as
  \code{"windows-1252"}, for files without a byte-order mark.}
\item{series}{\code{FALSE}: the measures' data.frame; \code{TRUE}: the series and distributions,
  as \code{\link{lexidrift_series}} returns them.}
\item{growth}{\code{NULL}, or K: the files' vocabulary growth curves, every K-th token's, as
  \code{\link{lexidrift_growth}} returns them (\code{series} must then be \code{FALSE}).}
\item{lag, mode, ignore_case, measures, mtld_threshold, hdd_draws, form, jobs, log_base,
  vocd_seed}{as for
  \code{\link{lexidrift_measures}} and \code{\link{lexidrift_series}}.}
}
\value{As \code{\link{lexidrift_measures}}, \code{\link{lexidrift_series}} or
  \code{\link{lexidrift_growth}}. A file that does
  not exist or cannot be read is an error of class \code{lexidrift_file_error} with the batch
  command's message.}
\examples{
path <- tempfile(fileext = ".txt")
writeBin(c(as.raw(c(0xff, 0xfe)), iconv("Ein Hund, ein Haus, ein Baum.", "UTF-8", "UTF-16LE",
                                        toRaw = TRUE)[[1]]), path)
lexidrift_files(path, lag = 2, ignore_case = TRUE, measures = c("TTR", "MATTR"))
unlink(path)
}
