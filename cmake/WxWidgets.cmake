# wxWidgets 3.2 has no CMake target in CMake 3.25: its variables are wrapped in
# one INTERFACE target. Only the GUI's sources include wx headers.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl aui propgrid core base)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
if(NOT TARGET qv_wx)
  add_library(qv_wx INTERFACE)
  # -isystem: wx's headers are not ours to keep warning-free.
  target_include_directories(qv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qv_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(qv_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(qv_wx INTERFACE ${wxWidgets_LIBRARIES} OpenGL::GL)
endif()
