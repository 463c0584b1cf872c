# The library package of the Linux build: `cmake --install build --prefix P`
# puts into P
#   lib/libqivstandin.so             the stand-in for the platform
#   lib/libqivxml-ids.a              the component's identifiers (IID_IQivXml2, CLSID_CQivXml, ...)
#   lib/qivxml/QivXml.so, QivXml.tlb the component and its type library, side by side as
#                                    registration names them
#   lib/qivxml/qivxml, bin/qivxml    the host (bin/ holds a link to it: the host finds the
#                                    module beside itself)
#   include/qivxml/                  QivXml.h, the interface, the toolkit and the platform
#                                    headers a client compiles against
#   lib/cmake/QivXml/                find_package(QivXml): QivXml::Interface, QivXml::StandIn
#   lib/pkgconfig/qivxml.pc          the same for pkg-config
# Installed binaries find their libraries relative to themselves ($ORIGIN),
# so the prefix can move.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QIV_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/qivxml)
set(QIV_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/qivxml)
set(QIV_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QivXml)

# The identifiers as a library of their own, for clients.
add_library(qiv_interface_ids STATIC ${CMAKE_SOURCE_DIR}/object/qiv_xml_guids.cpp)
set_target_properties(qiv_interface_ids PROPERTIES OUTPUT_NAME qivxml-ids)
target_include_directories(qiv_interface_ids PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qiv_interface_ids PRIVATE qiv_comkit qiv_standin)
target_compile_options(qiv_interface_ids PRIVATE ${QIV_WARNINGS})

# From lib/qivxml/ the stand-in is one folder up; from lib/, beside.
file(RELATIVE_PATH QIV_MODULE_TO_LIB /${QIV_INSTALL_MODULE_DIR} /${CMAKE_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" QIV_MODULE_TO_LIB "${QIV_MODULE_TO_LIB}")
set_target_properties(QivXml qivxml PROPERTIES INSTALL_RPATH "$ORIGIN/${QIV_MODULE_TO_LIB}")
set_target_properties(qiv_standin PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS qiv_standin qiv_interface_ids LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS QivXml LIBRARY DESTINATION ${QIV_INSTALL_MODULE_DIR})
install(TARGETS qivxml RUNTIME DESTINATION ${QIV_INSTALL_MODULE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/QivXml.tlb DESTINATION ${QIV_INSTALL_MODULE_DIR})
file(RELATIVE_PATH QIV_BIN_TO_MODULE /${CMAKE_INSTALL_BINDIR} /${QIV_INSTALL_MODULE_DIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${QIV_BIN_TO_MODULE}/qivxml\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qivxml\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qivxml -> ${QIV_BIN_TO_MODULE}/qivxml\")")

# Headers: the platform's (runtime/include), the toolkit's, the interface
# and the two platform-view headers it includes, in the folders they name.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime/include/ DESTINATION ${QIV_INSTALL_INCLUDE_DIR})
# The child lookup and the element values are private contracts between the
# object and our document component: clients get no declaration of them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/comkit/include/comkit DESTINATION ${QIV_INSTALL_INCLUDE_DIR}
        PATTERN child_lookup.h EXCLUDE PATTERN element_value.h EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/object/qiv_xml_interface.h DESTINATION ${QIV_INSTALL_INCLUDE_DIR}/object)
install(FILES ${CMAKE_SOURCE_DIR}/platform/interface_id.h ${CMAKE_SOURCE_DIR}/platform/platform.h
        DESTINATION ${QIV_INSTALL_INCLUDE_DIR}/platform)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/QivXml.h DESTINATION ${QIV_INSTALL_INCLUDE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/QivXmlConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/QivXmlConfig.cmake INSTALL_DESTINATION ${QIV_INSTALL_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_LIBDIR QIV_INSTALL_INCLUDE_DIR QIV_INSTALL_MODULE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QivXmlConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/QivXmlConfig.cmake ${CMAKE_BINARY_DIR}/package/QivXmlConfigVersion.cmake
        DESTINATION ${QIV_INSTALL_CMAKE_DIR})

file(RELATIVE_PATH QIV_PKGCONFIG_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QIV_PKGCONFIG_TO_PREFIX "${QIV_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/qivxml.pc.in ${CMAKE_BINARY_DIR}/package/qivxml.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/qivxml.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
