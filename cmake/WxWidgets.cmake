# wxWidgets 3.2 has no CMake target in CMake 3.25: its variables are wrapped in
# one INTERFACE target. Only the GUI's sources include wx headers.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl aui propgrid html core base)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
if(NOT TARGET qv_wx)
  add_library(qv_wx INTERFACE)
  # -isystem: wx's headers are not ours to keep warning-free.
  target_include_directories(qv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qv_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(qv_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(qv_wx INTERFACE ${wxWidgets_LIBRARIES} OpenGL::GL)
endif()

# The wx headers nearly every GUI source parses, precompiled once per target.
set(QV_WX_PCH_HEADERS
  <wx/wx.h> <wx/aui/aui.h> <wx/glcanvas.h>
  <algorithm> <cstdint> <functional> <map> <memory> <string> <utility> <vector>)

# qv_wx_pch(<target> [<header>...]): a precompiled header of wx and the
# standard headers, plus the target's own. Test programs pass
# QV_WX_PCH_HEADERS to qv_batch_program's HEADERS instead.
function(qv_wx_pch target)
  target_precompile_headers(${target} PRIVATE ${QV_WX_PCH_HEADERS} ${ARGN})
endfunction()

# qv_display_program(<target>): every run of the test program, its listing
# included, gets an X display (the one in DISPLAY, else a private Xvfb).
function(qv_display_program target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-display)
endfunction()
