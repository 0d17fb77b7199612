\name{group_frame}
\alias{group_frame}
\title{Group a data frame of activity as veltra group does}
\description{
Groups a data frame (or a data.table) of activity, one row per episode, in the columns that the
\command{veltra group} command reads, with the same batch engine: a \code{SpellId} column joins
the rows of a spell, numbered columns (\code{Procedure_1}, \code{Procedure_2}, ...) or
semicolon-separated cells give multi-valued items, and the result holds exactly the rows and
columns of the command's output.
}
\usage{
group_frame(g, df, method, threads = 1, carry = NULL, strict = FALSE, unsorted = FALSE)
}
\arguments{
\item{g}{an open grouper.}
\item{df}{a data frame or data.table. Columns are sent as text: character columns as they are,
  factors as their labels, whole numbers without a decimal point, other numbers with 15
  significant digits, logicals as \code{TRUE} and \code{FALSE}, and \code{NA} as a blank cell.
  Dates, lists and other classes are refused: format them as text first.}
\item{method}{the grouping method: \code{"APC"}, \code{"ACC"}, \code{"PCC"}, \code{"NCC"},
  \code{"NAC"}, \code{"EM"} or \code{"NRD"}.}
\item{threads}{grouping threads; 0: one per core.}
\item{carry}{names of columns to carry to the output without a warning (\option{--carry}).}
\item{strict}{\code{TRUE}: a warning about the columns refuses the run (\option{--strict}).}
\item{unsorted}{\code{TRUE}: the rows of one spell need not be adjacent (\option{--unsorted}).}
}
\value{
A data frame of texts (a data.table when \code{df} is one): the output rows and columns of
\command{veltra group}. Attribute \code{"rejected"}: the rejected rows, with their \code{Row} in
\code{df}, \code{Line} in the CSV text, \code{SpellId}, \code{Id} and \code{Message}. Attribute
\code{"warnings"}: every warning of the run (\code{File}, \code{Line}, \code{LastLine},
\code{Row}, \code{Message}).
}
\section{Warnings and errors}{
The first ten warnings of the run (columns that are not items, required items without a column,
rejected rows) are R warnings of class \code{"veltra_warning"} naming the line and the row of
\code{df}. A run that cannot start (an unknown method, \code{strict} refusing the columns, a
frame without columns) is an error of class \code{"veltra_error"} with the engine's message.
}
\seealso{\code{\link{grouper}}, \code{\link{group_request}}}
\examples{
data_dir <- Sys.getenv("VELTRA_DEMO_DATA", "build/data/demo/")
extract <- file.path(Sys.getenv("VELTRA_DEMO_ACTIVITY", "data/demo/activity"), "apc-extract.csv")
if (dir.exists(data_dir) && file.exists(extract)) {
  g <- grouper(data_dir)
  activity <- read.csv(extract, colClasses = "character")
  grouped <- group_frame(g, activity, "APC", carry = "Note")
  print(grouped[1:3, c("SpellId", "Id", "HRG", "Spell.HRG")])
  attr(grouped, "rejected")
  close_grouper(g)
}
}
