\name{lexidrift-package}
\alias{lexidrift-package}
\alias{lexidrift}
\docType{package}
\title{Vocabulary Richness Along Texts}
\description{
A window of \eqn{L} words slides along each text one word at a time; at every position where it
is full (a trial) the types (distinct words) and the hapax legomena (words occurring once in it)
are counted. \code{\link{lexidrift_series}} gives those series and their distributions,
\code{\link{lexidrift_measures}} the lexical-diversity measures, \code{\link{lexidrift_growth}}
the vocabulary growth curve, \code{\link{lexidrift_files}} any of them from files. The numbers are those of the batch command \code{lexidrift-batch}
(\code{--measures} and the reports), computed by the same core.

The measures and their formulas: \link{lexidrift-ttr} (the type-token ratio and its
transformations), \link{lexidrift-frequency} (measures of the frequency spectrum),
\link{lexidrift-windows} (MATTR, MHR, MSTTR, MATTR_SD), \link{lexidrift-mtld} (MTLD and its moving-average
forms) and \link{lexidrift-hdd} (HD-D and vocd-D).
}
\section{Settings}{
Every function refuses a setting out of its range with an error of class
\code{lexidrift_settings_error} (and \code{lexidrift_error}); a file that is missing or cannot
be read gives \code{lexidrift_file_error}, with the file in its \code{path} field. Nothing is
printed. An interrupt (Ctrl-C, Esc) stops the work within a fraction of a second.
}
\keyword{package}
