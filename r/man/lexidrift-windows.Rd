\name{lexidrift-windows}
\alias{lexidrift-windows}
\alias{MATTR}
\alias{MHR}
\alias{MSTTR}
\alias{MATTR_SD}
\title{Measures of Windows and Segments}
\description{
Measures over windows or segments of L tokens (L is \code{lag}); all three are NA when N < L. N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{MATTR}}{\code{mean types/L of the N - L + 1 windows of L tokens} (Covington and McFall 2010). Where other tools differ: for N < L some tools give the whole-text TTR or V/L, here NA.}
\item{\code{MHR}}{\code{mean hapaxes/L of the same windows (moving hapax ratio)}.}
\item{\code{MSTTR}}{\code{mean TTR of the floor(N/L) segments of L tokens; the tokens after the last full segment are left out} (Johnson 1944). Where other tools differ: one tool drops the last segment even when it is full; one spreads the rest over the segments.}
\item{\code{MATTR_SD}}{\code{sample standard deviation (n - 1) of types/L over the N - L + 1 windows; NA with fewer than 2} (Covington and McFall 2010). Where other tools differ: MATTR's spread as koRpus reports it; another tool bootstraps disjoint windows instead.}
}
}
\references{
\itemize{
\item Covington, M. A. and McFall, J. D. (2010). Cutting the Gordian knot: the moving-average type-token ratio (MATTR). \emph{Journal of Quantitative Linguistics} 17(2), 94-100.
\item Johnson, W. (1944). Studies in language behavior: I. A program of research. \emph{Psychological Monographs} 56(2), 1-15.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("MATTR", "MHR", "MSTTR", "MATTR_SD")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
