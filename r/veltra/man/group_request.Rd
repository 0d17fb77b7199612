\name{group_request}
\alias{group_request}
\title{Group one request document}
\description{
Groups one grouping request (the JSON document of \file{docs/protocol.md}: \code{Group}, the
method, and \code{Spell} with its \code{Episodes}) and returns the reply exactly as the plug-in
writes it.
}
\usage{
group_request(g, request, parse = FALSE)
}
\arguments{
\item{g}{an open grouper.}
\item{request}{the request as one JSON text, or as a list that \pkg{jsonlite} writes as one.
  Every value of a list is sent as text, as \code{\link{group_frame}} sends cells: numbers as
  they read, factors as their labels, \code{NA} as \code{""}. A vector of more than one value is
  an array; wrap a single code in \code{I()} (or \code{list()}) to send it as an array of one.}
\item{parse}{\code{TRUE}: the reply parsed by \code{jsonlite::parse_json}.}
}
\value{
The reply as one character string, or as a list when \code{parse = TRUE}. A request that is not
JSON gets the reply \code{"\{\}"}, as from any host.
}
\seealso{\code{\link{explain}}, \code{\link{group_frame}}}
\examples{
data_dir <- Sys.getenv("VELTRA_DEMO_DATA", "build/data/demo/")
if (dir.exists(data_dir)) {
  g <- grouper(data_dir)
  request <- list(Group = "NRD", Spell = list(Id = "R1", Episodes = list(
    list(Id = "1", RenalMod = "HD", RenalSite = "HOSP", RenalAccess = "AVF", HBV = "NEG",
         HCV = "NEG", HIV = "NEG", Age = 63))))
  cat(group_request(g, request), "\n")
  str(group_request(g, request, parse = TRUE), max.level = 1)
  close_grouper(g)
}
}
