\name{lexidrift-frequency}
\alias{lexidrift-frequency}
\alias{YuleK}
\alias{YuleI}
\alias{SimpsonD}
\alias{HerdanVm}
\alias{HonoreH}
\alias{SichelS}
\alias{BrunetW}
\alias{Entropy}
\title{Measures of the Frequency Spectrum}
\description{
Measures of how often each type occurs: f(t) is the frequency of type t, V(i) the number of types that occur i times. N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{YuleK}}{\code{10^4 (sum i^2 V(i) - N)/N^2} (Yule 1944).}
\item{\code{YuleI}}{\code{V^2/(sum i^2 V(i) - V)} (Yule 1944).}
\item{\code{SimpsonD}}{\code{sum V(i) i (i-1)/(N (N-1))} (Simpson 1949).}
\item{\code{HerdanVm}}{\code{sqrt(sum V(i) (i/N)^2 - 1/V)} (Herdan 1955).}
\item{\code{HonoreH}}{\code{100 ln N/(1 - V(1)/V)} (Honore 1979).}
\item{\code{SichelS}}{\code{V(2)/V} (Sichel 1975).}
\item{\code{BrunetW}}{\code{N^(V^-0.172)} (Brunet 1978).}
\item{\code{Entropy}}{\code{- sum over types of p log2 p, p = f(t)/N} (Shannon 1948).}
}
}
\references{
\itemize{
\item Yule, G. U. (1944). \emph{The Statistical Study of Literary Vocabulary}. Cambridge: Cambridge University Press.
\item Simpson, E. H. (1949). Measurement of diversity. \emph{Nature} 163, 688.
\item Herdan, G. (1955). A new derivation and interpretation of Yule's characteristic K. \emph{Zeitschrift für angewandte Mathematik und Physik} 6, 332-339.
\item Honoré, A. (1979). Some simple measures of richness of vocabulary. \emph{Association for Literary and Linguistic Computing Bulletin} 7(2), 172-177.
\item Sichel, H. S. (1975). On a distribution law for word frequencies. \emph{Journal of the American Statistical Association} 70, 542-547.
\item Brunet, E. (1978). \emph{Le vocabulaire de Jean Giraudoux: structure et évolution}. Genève: Slatkine.
\item Shannon, C. E. (1948). A mathematical theory of communication. \emph{Bell System Technical Journal} 27, 379-423 and 623-656.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("YuleK", "YuleI", "SimpsonD", "HerdanVm", "HonoreH", "SichelS", "BrunetW",
              "Entropy")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
