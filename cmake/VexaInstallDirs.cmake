# Where things are installed (GNUInstallDirs), and the plug-in folders as the library
# looks for them: beside itself, at the same place relative to the library as they are
# installed. So the defaults follow the install prefix, an installed library finds its own
# plug-ins with no variable set, and nothing of the build tree is compiled in.
include(GNUInstallDirs)

# The library folder (the driver-control library, the external engine, optional modules
# such as the X11 presenter) and the system folder (reader drivers), relative to the folder
# holding libvexabsp.so. The build tree mirrors them beside the built library.
set(VEXA_LIBRARY_SUBDIR "vexa")
set(VEXA_SYSTEM_SUBDIR "vexa/system")
set(VEXA_INSTALL_LIBRARY_DIR "${CMAKE_INSTALL_LIBDIR}/${VEXA_LIBRARY_SUBDIR}")
set(VEXA_INSTALL_SYSTEM_DIR "${CMAKE_INSTALL_LIBDIR}/${VEXA_SYSTEM_SUBDIR}")
set(VEXA_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/vexabsp")
