\name{lexidrift_growth}
\alias{lexidrift_growth}
\title{Vocabulary Growth Curves}
\description{
The vocabulary growth curve V(N) of each text: its types after each token, or after every
\code{step}-th (tokens \code{step}, 2 \code{step}, \dots; the fewer than \code{step} tokens after
the last have none), as the batch command's growth report lists them.
}
\usage{
lexidrift_growth(x, step = 1, mode = "standard", ignore_case = FALSE,
                 form = c("long", "list"), jobs = 1)
}
\arguments{
\item{x, mode, ignore_case, jobs}{as for \code{\link{lexidrift_measures}}.}
\item{step}{K: the curve holds the types after every K-th token, a whole number of at least 1.}
\item{form}{\code{"long"}: a data.frame with \code{document}, \code{tokens} (N) and
  \code{types} (V), as zipfR's \code{vgc(N = tokens, V = types)} takes a text's rows;
  \code{"list"}: a named list with an integer vector per text (\code{NULL} for an \code{NA}
  text).}
}
\value{A data.frame or a list, as \code{form} says.}
\seealso{\code{\link{lexidrift_files}} (\code{growth = K}) for files.}
\examples{
lexidrift_growth(c(a = "the cat saw the dog and the dog saw the cat"), step = 2)
}
