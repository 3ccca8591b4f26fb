# zv_module(target folder deps...): a static library of every .cpp in the folder (an interface
# library for a folder without sources), with the repository root as include root so that
# includes read "engine/lib/Vector2.h".
set(ZV_MODULES "" CACHE INTERNAL "")
function(zv_module target dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  # a folder's main.cpp is a program entry, not part of its library
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(_src)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
  set(ZV_MODULES ${ZV_MODULES} "${target}=${dir}" CACHE INTERNAL "")
endfunction()
