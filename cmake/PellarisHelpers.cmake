# The layers are static libraries, so the program and each test carry only what they use. A build
# of every test under a sanitizer makes them shared instead: then ~260 test programs do not each
# carry an instrumented copy of the layers, which would take over 20 GB of disk.
option(PELLARIS_SHARED_LAYERS "Build the layer libraries as shared libraries" OFF)
if(PELLARIS_SHARED_LAYERS)
  set(PELLARIS_LAYER_KIND SHARED)
else()
  set(PELLARIS_LAYER_KIND STATIC)
endif()

# pellaris_layer(<target> LIBS <deps...> [SUBDIRS <folders...>])
# One library per source folder: every .cpp/.h beside the calling CMakeLists.txt is a member, and
# so is every one in the SUBDIRS named, whose headers are found by their bare names as well.
function(pellaris_layer target)
  cmake_parse_arguments(ARG "" "" "LIBS;SUBDIRS" ${ARGN})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_sub IN LISTS ARG_SUBDIRS)
    list(APPEND _dirs ${CMAKE_CURRENT_SOURCE_DIR}/${_sub})
  endforeach()
  set(_patterns "")
  foreach(_dir IN LISTS _dirs)
    list(APPEND _patterns ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.qrc)
  endforeach()
  file(GLOB _sources CONFIGURE_DEPENDS ${_patterns})
  if(NOT _sources)
    # A layer whose subsystem is not built yet is still a target, so the link lists above hold.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    target_include_directories(${target} INTERFACE ${_dirs})
    return()
  endif()
  add_library(${target} ${PELLARIS_LAYER_KIND} ${_sources})
  # Nothing exports by macro, and without the define a shared build reuses the cached objects.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  # Ninja reruns moc only when a header it scanned last time changes, so a header the glob newly
  # finds would link without a meta-object: when the member list changes, drop the autogen stamp.
  set(_members_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_members.txt)
  set(_old_members "")
  if(EXISTS ${_members_file})
    file(READ ${_members_file} _old_members)
  endif()
  if(NOT _old_members STREQUAL "${_sources}")
    file(WRITE ${_members_file} "${_sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  target_include_directories(${target} PUBLIC ${_dirs})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# pellaris_tests(LIBS <libs...>)
# Each tst_<name>.cpp beside the calling CMakeLists.txt becomes a Qt Test executable and a CTest test.
# A test needing something more adds it with target_link_libraries(tst_<name> ...) afterwards.
function(pellaris_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  foreach(_src IN LISTS _tests)
    get_filename_component(_name ${_src} NAME_WE)
    add_executable(${_name} ${_src} ${_support})
    target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/support
      ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS} Qt6::Test)
    set_target_properties(${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
    add_test(NAME ${_name} COMMAND ${_name})
    # A home folder per test and build: settings written under Qt's test mode land there, so runs of
    # two builds, or two tests, never read each other's.
    set(_home ${CMAKE_BINARY_DIR}/test-home/${_name})
    file(MAKE_DIRECTORY ${_home})
    # HOME goes in as a modification, so that a test which sets its own ENVIRONMENT keeps it.
    set_tests_properties(${_name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      ENVIRONMENT_MODIFICATION "HOME=set:${_home}")
  endforeach()
endfunction()

# pellaris_benchmark(<name> SOURCES <files...> LIBS <libs...>)
function(pellaris_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/bench)
endfunction()

# pellaris_late_library(<target> <pkg-config prefix> <definition>)
# For a C library that <target> loads when first needed (LateLibrary) rather than links: the
# library's headers, and <definition> naming the file the dynamic loader knows it by (its soname,
# libzip.so.4), read from the library pkg-config found, so that the version built against is loaded.
function(pellaris_late_library target prefix definition)
  list(GET ${prefix}_LINK_LIBRARIES 0 _library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_library} OUTPUT_VARIABLE _headers RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 OR NOT _headers MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "no soname found in ${_library}")
  endif()
  target_include_directories(${target} PRIVATE ${${prefix}_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE ${definition}="${CMAKE_MATCH_1}")
endfunction()
