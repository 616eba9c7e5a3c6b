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
\alias{OrlovZ}
\alias{MicheaM}
\alias{Evenness}
\alias{JarvisEvenness}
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
\item{\code{OrlovZ}}{\code{Z solving V = Z/ln(p Z) N/(N - Z) ln(N/Z), p = max f(t)/N, on the side where V grows with Z; NA without such a root} (Orlov 1983). Where other tools differ: one tool solves the same equation to an absolute tolerance of 1 (6727.557 where this gives 6727.55691807652).}
\item{\code{MicheaM}}{\code{V/V(2); NA when V(2) = 0} (Michea 1969).}
\item{\code{Evenness}}{\code{Entropy/log2 V (the same in any base); NA when V = 1} (Pielou 1966). Where other tools differ: the normalised entropy of other tools.}
\item{\code{JarvisEvenness}}{\code{sample standard deviation (n - 1) of f(t) over the V types; NA when V < 2} (Jarvis 2013).}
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
\item Orlov, Ju. K. (1983). Ein Modell der Häufigkeitsstruktur des Vokabulars. In H. Guiter and M. V. Arapov (eds.), \emph{Studies on Zipf's Law}, 154-233. Bochum: Brockmeyer.
\item Michéa, R. (1969). Répétition et variété dans l'emploi des mots. \emph{Bulletin de la Société de Linguistique de Paris} 64, 1-24.
\item Pielou, E. C. (1966). The measurement of diversity in different types of biological collections. \emph{Journal of Theoretical Biology} 13, 131-144.
\item Jarvis, S. (2013). Capturing the diversity in lexical diversity. \emph{Language Learning} 63(s1), 87-106.
}
}
\seealso{\code{\link{lexidrift_measures}}, \code{\link{lexidrift_measure_names}}}
\examples{
measures <- c("YuleK", "YuleI", "SimpsonD", "HerdanVm", "HonoreH", "SichelS", "BrunetW",
              "Entropy", "OrlovZ", "MicheaM", "Evenness", "JarvisEvenness")
lexidrift_measures("a b a c b a d e a b", lag = 4, measures = measures)
}
\keyword{misc}
