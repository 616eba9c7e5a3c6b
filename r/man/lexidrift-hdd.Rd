\name{lexidrift-hdd}
\alias{lexidrift-hdd}
\alias{HDD}
\alias{vocdD}
\title{HD-D and vocd-D: Measures of Random Samples}
\description{
HD-D, the hypergeometric distribution's D: the mean contribution of each type to the expected types of a random draw of \code{hdd_draws} tokens (42 by default); and vocd-D, fitted to the TTRs of random samples. N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{HDD}}{\code{sum over types of (1 - C(N - f(t), n)/C(N, n))/n for n draws; NA when N < n} (McCarthy and Jarvis 2007). Where other tools differ: the ratio is 0 when N - f(t) < n; one tool sums over frequency classes instead of types (0.0973 instead of 0.8527 on one prose sample).}
\item{\code{vocdD}}{\code{D fitted by least squares to TTR = D/n (sqrt(1 + 2n/D) - 1), the mean TTR of 100 random samples of n tokens drawn without replacement, n = 35..50; the mean of three fits; NA when N < 50 or no sample repeats a type} (McKee, Malvern and Richards 2000). Where other tools differ: the samples are drawn from a fixed seed afresh for each text, so a text's value does not depend on the others or on jobs; a tool that draws with another generator differs by the samples' spread.}
}
}
\references{
\itemize{
\item McCarthy, P. M. and Jarvis, S. (2007). vocd: a theoretical and empirical evaluation. \emph{Language Testing} 24(4), 459-488.
\item McKee, G., Malvern, D. and Richards, B. (2000). Measuring vocabulary diversity using dedicated software. \emph{Literary and Linguistic Computing} 15(3), 323-337.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
text <- paste(rep(c("a", "b", "a", "c", "d", "a", "e", "b", "f", "g"), 6), collapse = " ")
lexidrift_measures(text, lag = 4, measures = c("HDD", "vocdD"))
}
\keyword{misc}
