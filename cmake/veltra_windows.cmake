# The Windows build's extras: the host, the test hosts of the handle checks and of two sets on
# 8 threads, and what an MSVC host links against: veltra_1718.def (the C exports only) and the
# import library veltra_1718.lib made from it. Included from the top-level CMakeLists.txt when
# WIN32.
add_executable(veltra_host ${CMAKE_SOURCE_DIR}/tools/windows/veltra_host.cpp)
target_include_directories(veltra_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
set_target_properties(veltra_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(veltra_host PRIVATE -static -static-libgcc -static-libstdc++)

add_executable(handle_checks ${CMAKE_SOURCE_DIR}/tests/plugin/handle_checks_host.cpp
                             ${CMAKE_SOURCE_DIR}/tests/plugin/handle_checks.cpp)
target_include_directories(handle_checks PRIVATE ${CMAKE_SOURCE_DIR}/include
                                                 ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(handle_checks PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(handle_checks PRIVATE -static -static-libgcc -static-libstdc++)

add_executable(handle_threads_host ${CMAKE_SOURCE_DIR}/tests/plugin/handle_threads_host.cpp)
target_include_directories(handle_threads_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
set_target_properties(handle_threads_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(handle_threads_host PRIVATE veltra_plugin)
target_link_options(handle_threads_host PRIVATE -static -static-libgcc -static-libstdc++)

# The linker lists every export; the C++ names of IProcessor (GCC's mangling, of no use to MSVC)
# are left out of the .def. llvm-dlltool writes the import library in the form MSVC's own tools
# write; MinGW's dlltool, when it is missing, writes one that MSVC also links.
find_program(VELTRA_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15
                                  ${VELTRA_MINGW_PREFIX}-dlltool REQUIRED)
set(VELTRA_DEF ${CMAKE_BINARY_DIR}/veltra_1718.def)
set(VELTRA_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/veltra_1718.lib)
target_link_options(veltra_plugin PRIVATE -Wl,--output-def,${CMAKE_BINARY_DIR}/veltra_1718-all.def)
add_custom_command(TARGET veltra_plugin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DALL=${CMAKE_BINARY_DIR}/veltra_1718-all.def -DDEF=${VELTRA_DEF}
          -DLIB=${VELTRA_IMPORT_LIBRARY} -DDLLTOOL=${VELTRA_DLLTOOL}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_import_library.cmake
  BYPRODUCTS ${VELTRA_DEF} ${VELTRA_IMPORT_LIBRARY}
  VERBATIM)
