# Installation and packages. `cmake --install build --prefix P` puts the plug-in library, its two
# headers, a CMake package (find_package(Veltra) gives the target Veltra::plugin), veltra.pc, the
# veltra command, the batch library with veltra/batch.h, the Python package (in
# lib/python3/dist-packages), LICENSE, CHANGELOG.md and docs/protocol.md under P. `cpack` in a Linux build
# folder makes veltra_<version>_amd64.deb of the same files under /usr; in the Windows build
# folder it makes veltra-<version>-windows-x86_64.zip with the DLL, veltra_1718.def and the
# import library veltra_1718.lib that MSVC links, the Windows host, the headers and LICENSE.
# The version is the one of project() in the top-level CMakeLists.txt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The release number reaches the library (veltra_version) and the command (--version) through
# these definitions only.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/plugin/handle_exports.cpp PROPERTIES
  COMPILE_DEFINITIONS VELTRA_VERSION="${PROJECT_VERSION}")

set(VELTRA_HEADERS ${CMAKE_SOURCE_DIR}/include/veltra/plugin.h
                   ${CMAKE_SOURCE_DIR}/include/veltra/veltra.h)
set(VELTRA_DOCUMENTS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
                     ${CMAKE_SOURCE_DIR}/docs/protocol.md)

set_target_properties(veltra_plugin PROPERTIES EXPORT_NAME plugin)
target_include_directories(veltra_plugin INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

if(WIN32)
  # One flat folder, as Windows programs ship. MinGW's own import library stays out: it lists
  # GetVersion, which a host would then take instead of kernel32's.
  install(TARGETS veltra_host RUNTIME DESTINATION .)
  install(FILES $<TARGET_FILE:veltra_plugin> ${VELTRA_DEF} ${VELTRA_IMPORT_LIBRARY}
                ${VELTRA_DOCUMENTS} DESTINATION .)
  install(FILES ${VELTRA_HEADERS} DESTINATION include/veltra)
else()
  install(TARGETS veltra_plugin EXPORT VeltraTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${VELTRA_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/veltra)
  install(FILES ${VELTRA_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(VELTRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Veltra)
  install(EXPORT VeltraTargets NAMESPACE Veltra:: DESTINATION ${VELTRA_CMAKE_DIR})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VeltraConfig.cmake.in
    ${CMAKE_BINARY_DIR}/VeltraConfig.cmake INSTALL_DESTINATION ${VELTRA_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/VeltraConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/VeltraConfig.cmake ${CMAKE_BINARY_DIR}/VeltraConfigVersion.cmake
    DESTINATION ${VELTRA_CMAKE_DIR})

  # veltra.pc finds its prefix from its own place, so the installed tree can move.
  file(RELATIVE_PATH VELTRA_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/veltra.pc.in ${CMAKE_BINARY_DIR}/veltra.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/veltra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  if(TARGET veltra_batch_shared)
    # The batch library beside the plug-in, its header, and the Python package where Debian's
    # python3 finds it (under the prefix: lib/python3/dist-packages), told where the libraries are.
    install(TARGETS veltra_batch_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/include/veltra/batch.h
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/veltra)
    set(VELTRA_PYTHON_DIR lib/python3/dist-packages)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/veltra DESTINATION ${VELTRA_PYTHON_DIR}
            FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
    file(RELATIVE_PATH VELTRA_LIBRARY_FROM_PACKAGE /root/${VELTRA_PYTHON_DIR}/veltra
         /root/${CMAKE_INSTALL_LIBDIR})
    file(WRITE ${CMAKE_BINARY_DIR}/python/_installed.py
         "\"\"\"Written at installation: the library folder, from this package's folder.\"\"\"\n\n"
         "LIBRARY_FROM_PACKAGE = \"${VELTRA_LIBRARY_FROM_PACKAGE}\"\n")
    install(FILES ${CMAKE_BINARY_DIR}/python/_installed.py DESTINATION ${VELTRA_PYTHON_DIR}/veltra)
  endif()

  if(TARGET veltra)
    install(TARGETS veltra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Installed, the command finds the plug-in in the library folder beside its own.
    file(RELATIVE_PATH VELTRA_PLUGIN_FROM_TOOL /root/${CMAKE_INSTALL_BINDIR}
         /root/${CMAKE_INSTALL_LIBDIR})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/batch/plugin_loader.cpp
      DIRECTORY ${CMAKE_SOURCE_DIR}/tools
      PROPERTIES COMPILE_DEFINITIONS VELTRA_INSTALLED_PLUGIN_FOLDER="${VELTRA_PLUGIN_FROM_TOOL}")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/cli/main.cpp
      DIRECTORY ${CMAKE_SOURCE_DIR}/tools
      PROPERTIES COMPILE_DEFINITIONS VELTRA_VERSION="${PROJECT_VERSION}")
  endif()
endif()

set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VENDOR "Veltra")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Veltra casemix grouper: the plug-in library, its C headers and the veltra command")
set(CPACK_PACKAGE_CONTACT "Veltra developers <developers@veltra.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME veltra-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://veltra.invalid/")
  # What the toolchain of Debian 12 links against, and the HTTP library of `veltra serve`.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0), libcpp-httplib0.11")
  # The Python package needs these; the library and the command do not.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-dask, python3-distributed")
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Groups hospital activity records into Healthcare Resource Groups.\n"
    "The plug-in library with its handle interface, the C headers, a CMake package,\n"
    "veltra.pc, the veltra command, the batch library and the Python package\n"
    "(Grouper, pandas frames, Dask clusters).")
endif()
include(CPack)
