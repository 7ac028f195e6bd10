# Compiles resources/launcher.rc into the Windows launcher. Included from the
# launcher's own CMakeLists.txt, for Windows builds only.
enable_language(RC)
set(LAUNCHER_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
target_sources(launcher PRIVATE ${LAUNCHER_RESOURCE_DIR}/launcher.rc)
# windres finds the icon and the manifest beside the script; the build has to
# know that they are inputs too.
set_source_files_properties(${LAUNCHER_RESOURCE_DIR}/launcher.rc PROPERTIES
  OBJECT_DEPENDS "${LAUNCHER_RESOURCE_DIR}/launcher.ico;${LAUNCHER_RESOURCE_DIR}/launcher.manifest")
