# Wild Magic 5 ships no CMake package: headers in include/libwildmagic, two libraries.
find_path(WILDMAGIC_INCLUDE_DIR Wm5Math.h PATH_SUFFIXES libwildmagic REQUIRED)
find_library(WILDMAGIC_MATHEMATICS_LIBRARY Wm5Mathematics REQUIRED)
find_library(WILDMAGIC_CORE_LIBRARY Wm5Core REQUIRED)
if(NOT TARGET WildMagic::WildMagic)
  add_library(WildMagic::WildMagic INTERFACE IMPORTED)
  # -isystem: the library's headers are not ours to keep warning-free.
  set_target_properties(WildMagic::WildMagic PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${WILDMAGIC_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${WILDMAGIC_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${WILDMAGIC_MATHEMATICS_LIBRARY};${WILDMAGIC_CORE_LIBRARY}")
endif()
