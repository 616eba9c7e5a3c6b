\name{lexidrift-mtld}
\alias{lexidrift-mtld}
\alias{MTLD}
\alias{MTLD_MA_Bid}
\alias{MTLD_MA_Wrap}
\title{MTLD and Its Moving-Average Forms}
\description{
The measures of textual lexical diversity: how many tokens it takes, on average, for the running TTR to fall to \code{mtld_threshold} (0.72 by default, compared as the decimal it is written as, so 18 types in 25 tokens are not below 0.72). The threshold applies to all three columns. N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{MTLD}}{\code{forward, a factor ends at the token where its running TTR is <= the threshold, and counting restarts; a rest adds (1 - its TTR)/(1 - threshold); N/factors, the mean of forward and backward; NA with 0 factors} (McCarthy and Jarvis 2010). Where other tools differ: some tools end a factor at TTR < threshold after at least 10 tokens and always count the last token as a partial factor; one returns the mean factor length; for a text of all-different words one returns N, one NaN.}
\item{\code{MTLD_MA_Bid}}{\code{from every start, the first length >= 10 with TTR < threshold; starts whose factor never completes are left out; the mean of the forward mean and the backward one} (McCarthy and Jarvis 2010). Where other tools differ: pooling the factors of both directions instead differs by up to 1.6e-4.}
\item{\code{MTLD_MA_Wrap}}{\code{the same forward only, a factor running on once into a copy of the text}. Where other tools differ: the copy: the text followed by itself.}
}
}
\references{
\itemize{
\item McCarthy, P. M. and Jarvis, S. (2010). MTLD, vocd-D, and HD-D: a validation study of sophisticated approaches to lexical diversity assessment. \emph{Behavior Research Methods} 42(2), 381-392.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("MTLD", "MTLD_MA_Bid", "MTLD_MA_Wrap")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
