# One request at a time through the handle interface: veltra_process, veltra_explain and
# veltra_schema. Replies are returned as the plug-in writes them, or parsed by jsonlite.

group_request <- function(g, request, parse = FALSE) {
  check_grouper(g)
  reply <- .Call(C_process, g, request_json(request))
  if (isTRUE(parse)) jsonlite::parse_json(reply) else reply
}

schema <- function(g) {
  check_grouper(g)
  jsonlite::parse_json(.Call(C_schema, g))
}

explain <- function(g, request, max_events = 0) {
  check_grouper(g)
  if (!is.numeric(max_events) || length(max_events) != 1L || is.na(max_events) ||
      max_events < 0 || max_events != round(max_events)) {
    stop_veltra("max_events is a whole number, 0 or more (0: at most 200000 events)", 1L)
  }
  documents <- .Call(C_explain, g, request_json(request), as.double(max_events))
  trace <- jsonlite::parse_json(documents[[2L]])
  attr(trace, "reply") <- documents[[1L]]
  trace
}

# The JSON text of a request given as text or as a list.
request_json <- function(request) {
  if (is.character(request) && length(request) == 1L && !is.na(request)) return(request)
  if (!is.list(request)) {
    stop_veltra("the request is one JSON text, or a list such as list(Group = \"NRD\", Spell = ...)",
                1L)
  }
  as.character(jsonlite::toJSON(as_request_texts(request), auto_unbox = TRUE, null = "null",
                                digits = NA))
}

# Every value of a request as text, as the documents want their items: numbers, logicals and
# factors as the text group_frame sends for them, NA as a blank. I() keeps a vector of one value
# an array (a multi-valued item such as Diagnosis).
as_request_texts <- function(x) {
  if (is.list(x)) {
    x[] <- lapply(x, as_request_texts)
    return(x)
  }
  if (is.null(x)) return(x)
  texts <- cell_texts(x)
  if (inherits(x, "AsIs")) I(texts) else texts
}

cell_texts <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  plain <- is.null(oldClass(x)) || identical(oldClass(x), "AsIs")
  if (!plain || !typeof(x) %in% c("character", "integer", "double", "logical")) {
    stop_veltra(sprintf("a request holds a value of class %s; give items as text",
                        paste(class(x), collapse = "/")), 1L)
  }
  texts <- if (is.double(x)) {
    whole <- !is.na(x) & is.finite(x) & x == round(x) & abs(x) < 1e15
    ifelse(whole, sprintf("%.0f", x), sprintf("%.15g", x))
  } else {
    as.character(x)
  }
  texts[is.na(x)] <- ""
  unname(texts)
}
