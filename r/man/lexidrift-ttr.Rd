\name{lexidrift-ttr}
\alias{lexidrift-ttr}
\alias{TTR}
\alias{RTTR}
\alias{CTTR}
\alias{HerdanC}
\alias{SummerS}
\alias{DugastU}
\alias{MaasA2}
\title{The Type-Token Ratio and Its Transformations}
\description{
Measures of the text's tokens N and types V alone. N is the tokens, V the types, ln the natural logarithm; each value is computed exactly as its source defines it, and is NA where the formula divides by zero, takes the logarithm of a value <= 0 or has nothing to average.
}
\section{Measures}{
\describe{
\item{\code{TTR}}{\code{V/N}.}
\item{\code{RTTR}}{\code{V/sqrt(N)} (Guiraud 1954).}
\item{\code{CTTR}}{\code{V/sqrt(2N)} (Carroll 1964).}
\item{\code{HerdanC}}{\code{ln V/ln N} (Herdan 1960).}
\item{\code{SummerS}}{\code{ln ln V/ln ln N} (Somers 1966).}
\item{\code{DugastU}}{\code{(ln N)^2/(ln N - ln V)} (Dugast 1979).}
\item{\code{MaasA2}}{\code{(ln N - ln V)/(ln N)^2} (Maas 1972). Where other tools differ: tools that use log10 give this value x ln 10 (about 2.30 x).}
}
}
\references{
\itemize{
\item Guiraud, P. (1954). \emph{Les caractères statistiques du vocabulaire}. Paris: Presses Universitaires de France.
\item Carroll, J. B. (1964). \emph{Language and Thought}. Englewood Cliffs: Prentice-Hall.
\item Herdan, G. (1960). \emph{Type-Token Mathematics}. The Hague: Mouton.
\item Somers, H. H. (1966). Statistical methods in literary analysis. In J. Leed (ed.), \emph{The Computer and Literary Style}. Kent: Kent State University Press.
\item Dugast, D. (1979). \emph{Vocabulaire et stylistique}. Genève: Slatkine.
\item Maas, H.-D. (1972). Über den Zusammenhang zwischen Wortschatzumfang und Länge eines Textes. \emph{Zeitschrift für Literaturwissenschaft und Linguistik} 2(8), 73-96.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("TTR", "RTTR", "CTTR", "HerdanC", "SummerS", "DugastU", "MaasA2")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
