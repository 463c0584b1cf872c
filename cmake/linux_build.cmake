# Native Linux build: the stand-in platform, the system's layers on top of
# it, the component module, the host, and the tests.

add_subdirectory(runtime)

set(QIV_PLATFORM_LIBRARIES qiv_standin)
include(${CMAKE_CURRENT_LIST_DIR}/system_layers.cmake)

# The in-process server module, named as the registration code expects.
add_library(QivXml MODULE ${CMAKE_SOURCE_DIR}/server/module_exports.map)
set_target_properties(QivXml PROPERTIES PREFIX "" SUFFIX ".so" LINKER_LANGUAGE CXX)
target_link_libraries(QivXml PRIVATE -Wl,--whole-archive ${QIV_COMPONENT_LAYERS} -Wl,--no-whole-archive)
target_link_options(QivXml PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/server/module_exports.map)
# In the fuzz build clang's sanitizer runtimes live in the executables, so
# the module cannot resolve every symbol on its own there.
if(NOT QIV_BUILD_FUZZ)
  target_link_options(QivXml PRIVATE -Wl,--no-undefined)
endif()
add_dependencies(QivXml qivxml_typelib)

add_subdirectory(host)
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)

if(QIV_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
if(QIV_BUILD_BENCH)
  add_subdirectory(bench)
endif()
if(QIV_BUILD_FUZZ)
  add_subdirectory(fuzz)
endif()
