# One library per layer. A layer is a static library of every source file in
# its folder (a new file joins its layer with no edit here), linked to the
# layers whose functions it calls and to nothing else.
#
# The link direction holds by construction: each layer also has a link
# check, a shared library made of the whole layer and the layers it names,
# in which every symbol must resolve. A layer that calls into a layer above
# it, or into one it does not name, fails the build at its check. The fuzz
# build has none: clang's sanitizer runtimes live in its executables, so its
# shared libraries cannot resolve every symbol on their own.

# qiv_layer(target folder [LINKS layer-or-library...])
function(qiv_layer target folder)
  cmake_parse_arguments(LAYER "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${folder}: no sources for the layer ${target}")
  endif()
  add_library(${target} STATIC ${sources})
  target_compile_options(${target} PRIVATE ${QIV_WARNINGS})
  target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  qiv_link_check(${target})
endfunction()

set(QIV_LINK_CHECK_DIR ${CMAKE_BINARY_DIR}/link-checks)
set(QIV_LINK_CHECK_SOURCE ${QIV_LINK_CHECK_DIR}/link_check.cpp)
file(CONFIGURE OUTPUT ${QIV_LINK_CHECK_SOURCE}
     CONTENT "// A layer's link check: the layer's own objects come from its archive.\n")

# The link check of a static library: <target>_link_check.
function(qiv_link_check target)
  if(QIV_BUILD_FUZZ)
    return()
  endif()
  set(check ${target}_link_check)
  add_library(${check} SHARED ${QIV_LINK_CHECK_SOURCE})
  target_link_libraries(${check} PRIVATE -Wl,--whole-archive ${target} -Wl,--no-whole-archive)
  if(NOT WIN32)
    target_link_options(${check} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${check} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QIV_LINK_CHECK_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${QIV_LINK_CHECK_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${QIV_LINK_CHECK_DIR})
endfunction()
