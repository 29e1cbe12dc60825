# What `cmake --install` puts where (GNUInstallDirs), the CMake package and the pkg-config
# file applications find the library by, and the Debian packages CPack makes of it.
#
# Components, one Debian package each:
#   runtime      libvexabsp.so.4 and its plug-ins: the simulated reader (Plemar.dll in
#                <libdir>/vexa/system) and the stand-in external engine (Pellix.dll in
#                <libdir>/vexa)
#   x11          the X11 presenter module (<libdir>/vexa/vexa_presenter_x11.so), which
#                alone needs the X client libraries
#   development  the headers, the libvexabsp.so link, the CMake package, vexabsp.pc, the docs
#   tool         the vexa command-line tool
include(CMakePackageConfigHelpers)

install(TARGETS vexabsp EXPORT vexabspTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vexa DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development FILES_MATCHING PATTERN "*.h")

# The plug-ins, under the names the library loads them by.
install(FILES $<TARGET_FILE:vexa_sim_reader> DESTINATION ${VEXA_INSTALL_SYSTEM_DIR} RENAME Plemar.dll
  COMPONENT runtime)
install(FILES $<TARGET_FILE:vexa_standin_engine> DESTINATION ${VEXA_INSTALL_LIBRARY_DIR} RENAME Pellix.dll
  COMPONENT runtime)
if(TARGET vexa_presenter_x11)
  install(TARGETS vexa_presenter_x11 LIBRARY DESTINATION ${VEXA_INSTALL_LIBRARY_DIR} COMPONENT x11)
endif()

if(TARGET vexa)
  # The tool finds the library beside it in any prefix, and nothing of the build tree.
  set_target_properties(vexa PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS vexa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

# find_package(vexabsp 4.8810 CONFIG REQUIRED): the target vexabsp::vexabsp; any 4.x at or
# above the version asked for will do.
install(EXPORT vexabspTargets NAMESPACE vexabsp:: DESTINATION ${VEXA_INSTALL_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vexabspConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vexabspConfig.cmake INSTALL_DESTINATION ${VEXA_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vexabspConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vexabspConfig.cmake ${PROJECT_BINARY_DIR}/vexabspConfigVersion.cmake
  DESTINATION ${VEXA_INSTALL_CMAKE_DIR} COMPONENT development)

# pkg-config --cflags --libs vexabsp; the prefix is found from the file's own place, so an
# installed tree can be moved.
set(vexa_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH VEXA_PC_PREFIX_FROM_PCDIR "/root/${vexa_pc_dir}" "/root")
string(REGEX REPLACE "/$" "" VEXA_PC_PREFIX_FROM_PCDIR "${VEXA_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vexabsp.pc.in ${PROJECT_BINARY_DIR}/vexabsp.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexabsp.pc DESTINATION ${vexa_pc_dir} COMPONENT development)

# Debian packages: cpack -G DEB in the release build (cmake --workflow --preset release).
set(CPACK_PACKAGE_NAME "vexabsp")
set(CPACK_PACKAGE_VENDOR "vexabsp")
set(CPACK_PACKAGE_CONTACT "vexabsp maintainers <vexabsp@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fingerprint biometric service-provider library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
if(TARGET vexa_presenter_x11)
  list(APPEND CPACK_COMPONENTS_ALL x11)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # a shlibs file for libvexabsp.so.4
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The tool needs libvexabsp.so.4 of the runtime package (a dependency of its own below):
# dpkg-shlibdeps finds it in the build tree, at packaging time only.
get_target_property(vexa_library_build_dir vexabsp BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${vexa_library_build_dir}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libvexabsp${PROJECT_VERSION_MAJOR}")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Fingerprint capture, verification and identification\n libvexabsp with the simulated reader and the stand-in identification engine.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "libvexabsp${PROJECT_VERSION_MAJOR}-x11")

set(CPACK_DEBIAN_X11_PACKAGE_NAME "libvexabsp${PROJECT_VERSION_MAJOR}-x11")
set(CPACK_COMPONENT_X11_DESCRIPTION "X11 windows for the vexabsp dialogs\n The module that shows the library's dialogs on X (VEXA_DISPLAY=x11).")
set(CPACK_COMPONENT_X11_DEPENDS runtime)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libvexabsp-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Development files of vexabsp\n Headers, the CMake package (vexabsp::vexabsp), vexabsp.pc and the documentation.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME "vexabsp-tools")
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION "utils")
set(CPACK_COMPONENT_TOOL_DESCRIPTION "The vexa command-line tool\n Synthesises, extracts, matches and evaluates prints; vexa demo runs the library end to end.")
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
include(CPack)
