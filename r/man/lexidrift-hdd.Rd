\name{lexidrift-hdd}
\alias{lexidrift-hdd}
\alias{HDD}
\title{HD-D}
\description{
The hypergeometric distribution's D: the mean contribution of each type to the expected types of a random draw of \code{hdd_draws} tokens (42 by default). N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{HDD}}{\code{sum over types of (1 - C(N - f(t), n)/C(N, n))/n for n draws; NA when N < n} (McCarthy and Jarvis 2007). Where other tools differ: the ratio is 0 when N - f(t) < n; one tool sums over frequency classes instead of types (0.0973 instead of 0.8527 on one prose sample).}
}
}
\references{
\itemize{
\item McCarthy, P. M. and Jarvis, S. (2007). vocd: a theoretical and empirical evaluation. \emph{Language Testing} 24(4), 459-488.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("HDD")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
