\name{schema}
\alias{schema}
\title{The schema of a grouper's methods}
\description{
The schema document of the grouper: every grouping method with the items it reads and writes and
the properties of each field, as \command{veltra schema} writes it.
}
\usage{
schema(g)
}
\arguments{
\item{g}{an open grouper.}
}
\value{The schema document as a list (parsed by \pkg{jsonlite}).}
\seealso{\code{\link{grouper}}}
\examples{
data_dir <- Sys.getenv("VELTRA_DEMO_DATA", "build/data/demo/")
if (dir.exists(data_dir)) {
  g <- grouper(data_dir)
  str(schema(g), max.level = 2)
  close_grouper(g)
}
}
