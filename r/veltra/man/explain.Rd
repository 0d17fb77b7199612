\name{explain}
\alias{explain}
\title{The trace of one grouping}
\description{
Groups one request as \code{\link{group_request}} does and returns the trace of that grouping:
every step that decided the reply, with the reference entries (file and line) it used and the
values it saw (\file{docs/protocol.md}, "The trace document").
}
\usage{
explain(g, request, max_events = 0)
}
\arguments{
\item{g}{an open grouper.}
\item{request}{the request, as JSON text or as a list (see \code{\link{group_request}}).}
\item{max_events}{the most events kept; 0: 200000. A longer trace ends with a
  \code{"Truncated"} event.}
}
\value{The trace document as a list; its attribute \code{"reply"} is the reply text, byte for
byte that of \code{group_request}.}
\seealso{\code{\link{group_request}}}
\examples{
data_dir <- Sys.getenv("VELTRA_DEMO_DATA", "build/data/demo/")
if (dir.exists(data_dir)) {
  g <- grouper(data_dir)
  request <- list(Group = "NRD", Spell = list(Id = "R1", Episodes = list(
    list(Id = "1", RenalMod = "HD", RenalSite = "HOSP", RenalAccess = "AVF", HBV = "NEG",
         HCV = "NEG", HIV = "NEG", Age = 63))))
  trace <- explain(g, request)
  names(trace$Trace)
  attr(trace, "reply")
  close_grouper(g)
}
}
