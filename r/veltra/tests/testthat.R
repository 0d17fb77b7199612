library(testthat)
library(veltra)

test_check("veltra")
