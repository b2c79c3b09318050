# The Windows cross build's compression libraries. Debian has a MinGW build
# of zlib alone, so libbz2, liblzma and libzstd are cross-built here, static,
# with the build's own toolchain, from Debian's source packages (bzip2,
# xz-utils, libzstd). The first configure of a build folder fetches them with
# apt-get into windows-libraries/ under it, through a deb-src list of its own
# made from the Debian archives that the system's lists name (the system's
# lists and caches are left alone), and builds each library alone; later
# ones find them there. Where the sources cannot be had, the build goes on
# without those formats and says why; a library that does not build from
# them stops the configure, pointing to its log. Included by
# CMakeLists.txt before it looks for the libraries, which it then finds here
# first.

set(qorvalen_libraries_folder ${PROJECT_BINARY_DIR}/windows-libraries)
set(qorvalen_libraries_prefix ${qorvalen_libraries_folder}/prefix)
set(qorvalen_library_packages bzip2 xz-utils libzstd)

# qorvalen_fetch_sources(REASON PACKAGE...): fetches and unpacks Debian's
# source packages into windows-libraries/sources, once; sets REASON to why
# they cannot be had, or to "".
function(qorvalen_fetch_sources reason)
  set(${reason} "" PARENT_SCOPE)
  set(sources ${qorvalen_libraries_folder}/sources)
  set(apt ${qorvalen_libraries_folder}/apt)
  if(EXISTS ${sources}/fetched)
    return()
  endif()
  find_program(QORVALEN_APT_GET apt-get DOC "apt-get, which fetches the sources of the Windows build's libraries")
  if(NOT QORVALEN_APT_GET)
    set(${reason} "no apt-get" PARENT_SCOPE)
    return()
  endif()
  # One deb-src line for each of Debian's own archives that the system's
  # lists name, in either of their forms.
  execute_process(COMMAND ${QORVALEN_APT_GET} indextargets --format "deb-src $(REPO_URI) $(RELEASE) $(COMPONENT)"
                          "Created-By: Packages" "Origin: Debian"
                  OUTPUT_VARIABLE entries RESULT_VARIABLE status ERROR_QUIET)
  string(REPLACE "\n" ";" entries "${entries}")
  list(REMOVE_ITEM entries "")
  list(REMOVE_DUPLICATES entries)
  if(NOT status EQUAL 0 OR NOT entries)
    set(${reason} "the system's apt lists name no Debian archive" PARENT_SCOPE)
    return()
  endif()
  list(JOIN entries "\n" source_list)
  file(REMOVE_RECURSE ${apt} ${sources})
  file(MAKE_DIRECTORY ${apt}/lists/partial ${apt}/cache ${sources})
  file(WRITE ${apt}/sources.list "${source_list}\n")
  # The downloads run as the user who configures: apt's own download user
  # may not write into the build folder.
  set(options -q -o Dir::Etc::SourceList=${apt}/sources.list -o Dir::Etc::SourceParts=-
              -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache -o APT::Sandbox::User=root)
  execute_process(COMMAND ${QORVALEN_APT_GET} ${options} update
                  OUTPUT_FILE ${apt}/update.log ERROR_FILE ${apt}/update.log RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(${reason} "apt-get update failed, as ${apt}/update.log shows" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${QORVALEN_APT_GET} ${options} source --only-source ${ARGN}
                  WORKING_DIRECTORY ${sources}
                  OUTPUT_FILE ${apt}/source.log ERROR_FILE ${apt}/source.log RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(${reason} "apt-get source failed, as ${apt}/source.log shows" PARENT_SCOPE)
    return()
  endif()
  file(TOUCH ${sources}/fetched)
endfunction()

# qorvalen_run_step(LOG STATUS COMMAND...): runs one step of a library's
# build, its output added to LOG; sets STATUS to its exit status.
function(qorvalen_run_step log status)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  file(APPEND ${log} "${output}")
  set(${status} ${result} PARENT_SCOPE)
endfunction()

# qorvalen_build_library(PACKAGE CMAKE_FOLDER TARGET INSTALL_OPTION CMAKE_OPTION...):
# configures the CMake project in CMAKE_FOLDER (of the unpacked PACKAGE, or
# the project's own), builds TARGET alone and installs it into the prefix,
# once.
function(qorvalen_build_library package folder target install_option)
  set(build ${qorvalen_libraries_folder}/${package}-build)
  set(log ${qorvalen_libraries_folder}/${package}.log)
  if(EXISTS ${build}/installed)
    return()
  endif()
  file(REMOVE_RECURSE ${build})
  file(WRITE ${log} "")
  # The parallel build of CMAKE_BUILD_PARALLEL_LEVEL where it is set, else
  # one job for each processor.
  set(jobs "")
  if(NOT DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    cmake_host_system_information(RESULT processors QUERY NUMBER_OF_LOGICAL_CORES)
    set(jobs -j ${processors})
  endif()
  qorvalen_run_step(${log} status ${CMAKE_COMMAND} -S ${folder} -B ${build} -G ${CMAKE_GENERATOR}
                    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
                    -DCMAKE_INSTALL_PREFIX=${qorvalen_libraries_prefix} ${ARGN})
  if(status EQUAL 0)
    qorvalen_run_step(${log} status ${CMAKE_COMMAND} --build ${build} --target ${target} ${jobs})
  endif()
  if(status EQUAL 0)
    qorvalen_run_step(${log} status ${CMAKE_COMMAND} --install ${build} ${install_option})
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Windows libraries: ${package} did not build, as ${log} shows")
  endif()
  file(TOUCH ${build}/installed)
endfunction()

qorvalen_fetch_sources(reason ${qorvalen_library_packages})
if(reason)
  message(STATUS "Windows libraries: the sources of bzip2, xz-utils and libzstd cannot be had (${reason}): "
                 "their formats are not read")
  return()
endif()
# Each package's unpacked folder, named by the package and its version.
set(built "")
foreach(package IN LISTS qorvalen_library_packages)
  file(GLOB unpacked LIST_DIRECTORIES true ${qorvalen_libraries_folder}/sources/${package}-*)
  foreach(path IN LISTS unpacked)
    if(IS_DIRECTORY ${path})
      set(${package}_SOURCE ${path})
      get_filename_component(name ${path} NAME)
      list(APPEND built ${name})
    endif()
  endforeach()
endforeach()
qorvalen_build_library(bzip2 ${PROJECT_SOURCE_DIR}/cmake/bzip2 bz2 ""
                       -DBZIP2_SOURCE_DIR=${bzip2_SOURCE})
qorvalen_build_library(xz-utils ${xz-utils_SOURCE} liblzma "--component;liblzma_Development"
                       -DBUILD_SHARED_LIBS=OFF)
qorvalen_build_library(libzstd ${libzstd_SOURCE}/build/cmake libzstd_static ""
                       -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF)
list(JOIN built ", " built)
message(STATUS "Windows libraries: built from Debian's sources: ${built}")
# The formats of those libraries, which the Windows build's tests expect its
# program to read.
set(QORVALEN_WINDOWS_LIBRARY_FORMATS bzip2 xz zstd)
# The find calls search the prefix first; pkg-config finds libzstd.pc there
# through CMAKE_PREFIX_PATH, as the environment's PKG_CONFIG_LIBDIR is set
# anew by the toolchain file for every check that CMake compiles.
list(PREPEND CMAKE_FIND_ROOT_PATH ${qorvalen_libraries_prefix})
list(PREPEND CMAKE_PREFIX_PATH ${qorvalen_libraries_prefix})
