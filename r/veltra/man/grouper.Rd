\name{grouper}
\alias{grouper}
\alias{close_grouper}
\title{Open and close a grouper on a folder of reference data}
\description{
A grouper is one prepared set of reference data: the seven enciphered reference files of one
folder, read once. Several groupers may be open at once, on the same folder or on others (this
year's tables beside last year's). A grouper is closed by \code{close_grouper()}, or by the
garbage collector once nothing refers to it.
}
\usage{
grouper(data_dir, key = NULL, library = NULL)
close_grouper(g)
}
\arguments{
\item{data_dir}{the folder of the reference files (\file{Lists.csv.enc} and the six others).}
\item{key}{the key that deciphers them, as text or a raw vector. \code{NULL}: the key setting of
  the process (the file that \env{VELTRA_REFERENCE_DATA_KEY_FILE} names, else
  \env{VELTRA_REFERENCE_DATA_KEY}, else the shipped key). The key is never kept, shown or
  written, and no message holds it.}
\item{library}{the path of \file{libveltra_1718.so}, or of its folder. \code{NULL}: the
  \env{VELTRA_LIBRARY} environment variable, else the library folder of the Veltra installation
  the package was installed with, else the system's library path. A library given by argument
  or environment is the only one tried; when none loads, the error names every place tried.}
\item{g}{a grouper.}
}
\value{
\code{grouper()}: an object of class \code{"veltra_grouper"} (an external pointer).
\code{close_grouper()}: invisibly, \code{TRUE} when the grouper was open, \code{FALSE} when it
was already closed. Any later use of a closed grouper is an error.
}
\section{Errors}{
Errors are conditions of class \code{"veltra_error"} whose \code{code} is the library's status:
3 the folder does not exist, 4 a reference file is missing or unreadable, 5 the key is wrong, 2
the grouper is closed, and the others of \file{veltra/veltra.h}.
}
\seealso{\code{\link{group_frame}}, \code{\link{group_request}}, \code{\link{schema}}}
\examples{
# The demo reference data, enciphered by scripts/demo into build/data/demo/ of a source tree.
data_dir <- Sys.getenv("VELTRA_DEMO_DATA", "build/data/demo/")
if (dir.exists(data_dir)) {
  g <- grouper(data_dir)
  print(g)
  close_grouper(g)
  print(g)
  try(grouper(file.path(tempdir(), "no such folder")))
}
}
