# The programs' BLAS, and the target BLAS::BLAS that links it.
#
# Each program runs on one thread, and so must its BLAS. A threaded OpenBLAS starts its worker threads when
# the library is loaded, one per processor the process may use; under an address-space limit they loop on
# a work buffer the limit refuses, and the run never ends. Setting the library's number of threads from
# the program comes too late for that, and OPENBLAS_NUM_THREADS (read when the library is loaded) works only
# when whoever starts the program sets it; so the build itself never links a threaded OpenBLAS. In this
# order it takes:
# - Debian's single-threaded OpenBLAS (libopenblas-serial-dev, in <multiarch lib>/openblas-serial), by its
#   own path and with its directory in the programs' run path, so that they load it whichever build the
#   system's default libblas.so.3 and libopenblas.so.0 (alternatives links) name;
# - otherwise the BLAS find_package(BLAS) takes, by the path of the file it leads to: Debian's reference
#   BLAS (libblas3, <multiarch lib>/blas) is taken from its own directory, which goes into the run path, not
#   through the alternatives link in front of it, which a later install can turn to the threaded OpenBLAS.
# A threaded OpenBLAS, and any other OpenBLAS (one behind an alternatives link, one the single-threaded
# directory hides, one elsewhere), which cannot be told from the threaded build, stop the configure with a
# line naming the package to install. The multiarch directory is the compiler's (CMAKE_LIBRARY_ARCHITECTURE),
# so that a cross build looks in the target's. The directories named in CMAKE_IGNORE_PATH are hidden from
# the choice as from every find_ command (tests/build/blas_choice_test.sh hides the single-threaded
# OpenBLAS so).
set(_blas_multiarch "/usr/lib")
if(CMAKE_LIBRARY_ARCHITECTURE)
  string(APPEND _blas_multiarch "/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(_blas_install_serial "install Debian's single-threaded OpenBLAS, libopenblas-serial-dev, and configure again")

find_library(_blas_serial NAMES openblas PATHS "${_blas_multiarch}/openblas-serial" NO_DEFAULT_PATH NO_CACHE)
if(_blas_serial AND NOT DEFINED BLA_VENDOR AND "$ENV{BLA_VENDOR}" STREQUAL "")
  add_library(BLAS::BLAS INTERFACE IMPORTED)
  set_target_properties(BLAS::BLAS PROPERTIES INTERFACE_LINK_LIBRARIES "${_blas_serial}")
  message(STATUS "BLAS: single-threaded OpenBLAS ${_blas_serial}")
else()
  find_package(BLAS)
  if(NOT BLAS_FOUND)
    message(FATAL_ERROR "BLAS: none found; ${_blas_install_serial}")
  endif()
  set(_blas_taken)
  foreach(_blas_lib IN LISTS BLAS_LIBRARIES)
    if(NOT IS_ABSOLUTE "${_blas_lib}")  # a flag or a bare name (-lpthread, m): kept as found
      list(APPEND _blas_taken "${_blas_lib}")
      continue()
    endif()
    file(REAL_PATH "${_blas_lib}" _blas_file)
    get_filename_component(_blas_dir "${_blas_file}" DIRECTORY)
    get_filename_component(_blas_dir_name "${_blas_dir}" NAME)
    get_filename_component(_blas_file_name "${_blas_file}" NAME)
    if(_blas_serial AND _blas_dir STREQUAL "${_blas_multiarch}/openblas-serial")
      set(_blas_file "${_blas_serial}")  # a vendor asked for that took the single-threaded OpenBLAS
    elseif(_blas_dir_name MATCHES "^openblas-(pthread|openmp)$" OR _blas_file_name MATCHES "^libopenblas[po][-.]")
      message(FATAL_ERROR "BLAS: ${_blas_lib} is the threaded OpenBLAS (${_blas_file}), whose worker threads "
        "can hang a run; ${_blas_install_serial}")
    elseif((_blas_dir_name MATCHES "openblas" OR _blas_file_name MATCHES "openblas")
           AND NOT _blas_file STREQUAL _blas_lib)
      message(FATAL_ERROR "BLAS: ${_blas_lib} is a link to an OpenBLAS (${_blas_file}) that the system's "
        "alternatives can turn to the threaded one, whose worker threads can hang a run; ${_blas_install_serial}")
    elseif(_blas_dir_name MATCHES "openblas" OR _blas_file_name MATCHES "openblas")
      message(FATAL_ERROR "BLAS: ${_blas_lib} is an OpenBLAS that cannot be told from the threaded one, "
        "whose worker threads can hang a run; ${_blas_install_serial}")
    elseif(_blas_dir STREQUAL "${_blas_multiarch}/blas" AND EXISTS "${_blas_dir}/libblas.so")
      set(_blas_file "${_blas_dir}/libblas.so")  # the reference BLAS by its directory's unversioned name
    endif()
    list(APPEND _blas_taken "${_blas_file}")
  endforeach()
  set_target_properties(BLAS::BLAS PROPERTIES INTERFACE_LINK_LIBRARIES "${_blas_taken}")
  if(_blas_taken STREQUAL BLAS_LIBRARIES)
    message(STATUS "BLAS: ${_blas_taken}")
  else()
    message(STATUS "BLAS: ${_blas_taken} (found as ${BLAS_LIBRARIES})")
  endif()
endif()
